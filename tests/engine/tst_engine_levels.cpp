// Volume, balance, mute, the equalizer and the peak tap, measured on what
// the engine plays.
#include "EngineHarness.h"
#include "engine/PeakTap.h"

using namespace enginetest;

namespace {
struct Volume {
    int balance = 255, pcm = 255, master = 255;
    bool mute = false, unmute = false;
};
} // namespace
Q_DECLARE_METATYPE(Volume)

class EngineLevelsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString tones, monoTones, longTones;
    Pcm ref, monoRef, longRef;
    Messages messages;

    QString capturePath() const { return dir.filePath(QString(QTest::currentTestFunction()) + ".raw"); }

    // Plays a file to its end with the given set-up; returns what was heard.
    Pcm play(const QString& file, bool paced, const std::function<void(TXaudioPlayer&)>& setUp)
    {
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out, paced);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            setUp(player);
            player.InputOpen(file.toLocal8Bit());
            player.Play();
            if (!QTest::qWaitFor([&] { return spies.states().contains(3); }, 15000))
                return {};
        }
        return withoutSilence(readCapture(out));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // 200 Hz (equalizer band 0) and 5 kHz (band 7) in both channels.
        const QStringList synth{"sine", "200", "synth", "1", "sine", "mix", "5000"};
        tones = orlixtest::makeMp3(dir.path(), "tones", 1.0, {"-b", "192"}, synth, 44100, 2, -9);
        monoTones = orlixtest::makeMp3(dir.path(), "mono", 1.0, {"-b", "96"}, synth, 44100, 1, -9);
        longTones = orlixtest::makeMp3(dir.path(), "long", 2.5, {"-b", "192"}, synth, 44100, 2, -9);
        QVERIFY(!tones.isEmpty() && !monoTones.isEmpty() && !longTones.isEmpty());
        longRef = samples(orlixtest::decodeWithMpg123(longTones));
        ref = samples(orlixtest::decodeWithMpg123(tones));
        monoRef = monoToStereo(samples(orlixtest::decodeWithMpg123(monoTones)));
        QVERIFY(!ref.empty() && !monoRef.empty());
    }

    // Master and PCM in series on the level curve (0.5 dB a step), balance
    // fading the other side to silence, mute silencing without losing the
    // levels. Expected dB per channel; a value below -200 means silence.
    void volume_data()
    {
        QTest::addColumn<Volume>("volume");
        QTest::addColumn<double>("leftDb");
        QTest::addColumn<double>("rightDb");
        QTest::newRow("unity") << Volume{} << 0.0 << 0.0;
        QTest::newRow("master 50") << Volume{255, 255, 50} << -25.0 << -25.0;
        QTest::newRow("pcm 80, master 90") << Volume{255, 80, 90} << -15.0 << -15.0;
        QTest::newRow("master 0") << Volume{255, 255, 0} << -999.0 << -999.0;
        QTest::newRow("balance 0") << Volume{0, 255, 255} << 0.0 << -999.0;
        QTest::newRow("balance 100") << Volume{100, 255, 255} << -999.0 << 0.0;
        QTest::newRow("balance 25") << Volume{25, 255, 255} << 0.0 << db(0.5);
        QTest::newRow("balance 75, master 70") << Volume{75, 255, 70} << -15.0 + db(0.5) << -15.0;
        QTest::newRow("muted") << Volume{255, 255, 255, true} << -999.0 << -999.0;
        QTest::newRow("muted at 50, unmuted") << Volume{255, 255, 50, true, true} << -25.0 << -25.0;
    }
    void volume()
    {
        QFETCH(Volume, volume);
        QFETCH(double, leftDb);
        QFETCH(double, rightDb);
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out, false);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.SetOutputVolume(quint8(volume.balance), quint8(volume.pcm), quint8(volume.master));
            if (volume.mute)
                player.OutputMute();
            if (volume.unmute)
                player.OutputUnmute();
            player.InputOpen(tones.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
        }
        const Pcm cap = readCapture(out);
        QVERIFY(!cap.empty());
        const double want[2] = {leftDb, rightDb};
        for (int ch = 0; ch < 2; ++ch) {
            const int got = peak(cap, ch);
            if (want[ch] < -200) {
                QCOMPARE(got, 0);
                continue;
            }
            const double measured = db(double(got) / peak(ref, ch));
            QVERIFY2(std::abs(measured - want[ch]) < 0.05,
                     qPrintable(QString("channel %1: %2 dB, want %3 dB").arg(ch).arg(measured).arg(want[ch])));
        }
    }

    // Band values: 50 flat, 0 is -12 dB, 100 is +12 dB (a boost with room
    // for it is heard whole, the other bands untouched); the left block is the left channel (and a mono
    // input's only one); null is no equalizer at all.
    void equalizer_data()
    {
        QTest::addColumn<bool>("mono");
        QTest::addColumn<bool>("off");
        QTest::addColumn<QList<int>>("bands"); // 64 values
        QTest::addColumn<QList<double>>("wantDb"); // left low, left high, right low, right high
        const QList<int> flat(64, 50);
        auto with = [&](std::initializer_list<std::pair<int, int>> set) {
            QList<int> b = flat;
            for (auto [i, v] : set)
                b[i] = v;
            return b;
        };
        QTest::newRow("off") << false << true << flat << QList<double>{0, 0, 0, 0};
        QTest::newRow("flat") << false << false << flat << QList<double>{0, 0, 0, 0};
        QTest::newRow("low band cut") << false << false << with({{0, 0}, {32, 0}}) << QList<double>{-12, 0, -12, 0};
        QTest::newRow("high band at 25") << false << false << with({{7, 25}, {39, 25}}) << QList<double>{0, -6, 0, -6};
        QTest::newRow("low band boosted") << false << false << with({{0, 100}, {32, 100}})
                                          << QList<double>{12, 0, 12, 0};
        QTest::newRow("left block only") << false << false << with({{0, 0}}) << QList<double>{-12, 0, 0, 0};
        QTest::newRow("mono uses the left block") << true << false << with({{0, 0}, {39, 0}})
                                                  << QList<double>{-12, 0, -12, 0};
    }
    void equalizer()
    {
        QFETCH(bool, mono);
        QFETCH(bool, off);
        QFETCH(QList<int>, bands);
        QFETCH(QList<double>, wantDb);
        orlix::XA_EqualizerInfo eq{};
        for (int i = 0; i < 32; ++i) {
            eq.left[i] = std::uint8_t(bands[i]);
            eq.right[i] = std::uint8_t(bands[32 + i]);
        }
        const Pcm cap = play(mono ? monoTones : tones, true, [&](TXaudioPlayer& p) {
            if (off) {
                p.SetCodecEqualizer(&eq); // on, then off again
                p.SetCodecEqualizer(nullptr);
            } else {
                orlix::XA_EqualizerInfo scratch = eq;
                p.SetCodecEqualizer(&scratch);
                std::memset(&scratch, 0, sizeof scratch); // the engine kept its own copy
            }
        });
        const Pcm& r = mono ? monoRef : ref;
        QCOMPARE(cap.size(), r.size());
        if (off) {
            QVERIFY(cap == r);
            return;
        }
        // Measure away from the edges of the file.
        const Pcm mid(cap.begin() + 8820, cap.end() - 8820), refMid(r.begin() + 8820, r.end() - 8820);
        int i = 0;
        for (int ch = 0; ch < 2; ++ch) {
            for (double hz : {200.0, 5000.0}) {
                const double measured = db(toneLevel(mid, ch, hz) / toneLevel(refMid, ch, hz));
                QVERIFY2(std::abs(measured - wantDb[i]) < 1.0,
                         qPrintable(QString("channel %1 at %2 Hz: %3 dB, want %4").arg(ch).arg(hz).arg(measured).arg(wantDb[i])));
                ++i;
            }
        }
    }

    // Raising sliders makes the music louder, through libmpg123's own
    // equalizer (MP3) and through the engine's (WAV). Where the boost would
    // clip, the headroom follows the music's peak: louder than flat all the
    // same, and (past the first blocks for MP3, whose decoder clips
    // before its peak is seen) no sample at full scale.
    // Output: 44.1 kHz, 16-bit stereo.
    void equalizerBoosts_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("toneDb"); // each of the two tones
        QTest::addColumn<double>("wantDb"); // louder than flat by; 0: at least 3 dB, never clipped
        for (const char* f : {"mp3", "wav"}) {
            QTest::addRow("%s, quiet, low band +12 dB", f) << QString(f) << -30.0 << 12.0;
            QTest::addRow("%s, loud, all bands +12 dB", f) << QString(f) << -9.0 << 0.0;
        }
    }
    void equalizerBoosts()
    {
        QFETCH(QString, format);
        QFETCH(double, toneDb);
        QFETCH(double, wantDb);
        const QStringList synth{"sine", "200", "synth", "1", "sine", "mix", "5000"};
        const QString name = QString("boost-%1%2").arg(format).arg(-toneDb);
        const QString song = format == "mp3" ? orlixtest::makeMp3(dir.path(), name, 1.5, {"-b", "192"}, synth, 44100, 2, toneDb)
                                             : orlixtest::makeWav(dir.path(), name, 1.5, synth, 44100, 2, toneDb);
        QVERIFY(!song.isEmpty());
        orlix::XA_EqualizerInfo eq;
        std::memset(&eq, wantDb > 0 ? 50 : 100, sizeof eq);
        if (wantDb > 0)
            eq.left[0] = eq.left[1] = eq.right[0] = eq.right[1] = 100; // 200 Hz
        const Pcm flat = play(song, false, [](TXaudioPlayer&) {});
        const Pcm boosted = play(song, false, [&](TXaudioPlayer& p) { p.SetCodecEqualizer(&eq); });
        QVERIFY(flat.size() > 44100 && boosted.size() > 44100);
        // Past the first fifth of a second, away from the ends.
        const Pcm f(flat.begin() + 8820 * 2, flat.end() - 4410 * 2), b(boosted.begin() + 8820 * 2, boosted.end() - 4410 * 2);
        for (int ch = 0; ch < 2; ++ch) {
            const double louder = db(toneLevel(b, ch, 200) / toneLevel(f, ch, 200));
            if (wantDb > 0) {
                QVERIFY2(std::abs(louder - wantDb) < 1.0, qPrintable(QString("%1 dB louder").arg(louder)));
                const double other = db(toneLevel(b, ch, 5000) / toneLevel(f, ch, 5000));
                QVERIFY2(std::abs(other) < 1.0, qPrintable(QString("the 5 kHz tone moved %1 dB").arg(other)));
            } else {
                QVERIFY2(louder >= 3.0, qPrintable(QString("%1 dB louder").arg(louder)));
                const Pcm& whole = format == "wav" ? boosted : b;
                const auto railed = std::count_if(whole.begin(), whole.end(), [](std::int16_t s) { return s >= 32767 || s <= -32767; });
                QVERIFY2(railed == 0, qPrintable(QString("%1 samples at full scale").arg(railed)));
            }
        }
    }

    // A change while playing is heard within about a device block, not a
    // whole ring later, and the audio runs on without a seam.
    void equalizerWhilePlaying()
    {
        orlix::XA_EqualizerInfo flat, cut;
        std::memset(&flat, 50, sizeof flat);
        cut = flat;
        cut.left[0] = cut.right[0] = 0; // 200 Hz down 12 dB
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        double commandAt = 0;
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(longTones.toLocal8Bit());
            player.Play();
            // Flat is the same as off, sample for sample: toggling it proves
            // the seams, and then the cut shows the delay.
            for (int step : {40, 60, 80}) {
                QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toInt() >= step, 5000);
                player.SetCodecEqualizer(step == 60 ? nullptr : &flat);
            }
            QTRY_VERIFY_WITH_TIMEOUT(spies.position.last().at(0).toInt() >= 200, 5000);
            // Positions are reported to the nearest step: take one step less.
            commandAt = (spies.position.last().at(0).toInt() - 1) / 400.0 * longRef.size() / 2;
            player.SetCodecEqualizer(&cut);
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
        }
        const Pcm cap = withoutSilence(readCapture(out));
        QCOMPARE(cap.size(), longRef.size());
        // Up to the cut, exactly the reference.
        const std::size_t cutFrame = static_cast<std::size_t>(commandAt);
        QVERIFY(std::equal(longRef.begin(), longRef.begin() + static_cast<long>(cutFrame * 2), cap.begin()));
        // The first 50 ms window where the low tone is 12 dB down.
        const std::size_t window = 2205;
        std::size_t heardAt = 0;
        for (std::size_t f = cutFrame; f + window <= cap.size() / 2; f += window / 4) {
            const Pcm a(cap.begin() + static_cast<long>(f * 2), cap.begin() + static_cast<long>((f + window) * 2));
            const Pcm b(longRef.begin() + static_cast<long>(f * 2), longRef.begin() + static_cast<long>((f + window) * 2));
            if (db(toneLevel(a, 0, 200) / toneLevel(b, 0, 200)) < -10) {
                heardAt = f;
                break;
            }
        }
        QVERIFY(heardAt > 0);
        const double delay = (heardAt - cutFrame) / 44100.0;
        qInfo("equalizer heard %.3f s after the command", delay);
        QVERIFY2(delay < 0.3, qPrintable(QString("heard %1 s after the command").arg(delay)));
    }

    // The meters must not run ahead of the sound: the reader takes the
    // newest stretch that has been heard, one device buffer after it was
    // handed over, not the one just written.
    void peakTapWaitsForTheSound()
    {
        orlix::PeakTap tap;
        tap.setLatencyNs(100'000'000);
        const std::int64_t now = orlix::PeakTap::nowNs();
        tap.record(1000, 1100, now - 300'000'000);
        tap.record(2000, 2100, now - 150'000'000);
        tap.record(3000, 3100, now - 50'000'000); // handed over, not yet heard
        tap.record(4000, 4100, now);
        std::int32_t p[2] = {};
        tap.readPeaks(p, 2);
        QCOMPARE(p[0], 2000);
        QCOMPARE(p[1], 2100);
        std::int32_t one = -1;
        tap.readPeaks(&one, 1); // a reader of fewer channels gets the left
        QCOMPARE(one, 2000);
    }

    // The tap shows the peaks of what is heard, after volume, balance and
    // mute, on the 16-bit scale; silence once stopped.
    void peakTap()
    {
        routeOutput(orlix::OutputChoice::S16, {});
        TXaudioPlayer player;
        Spies spies(&player);
        const orlix::PeakSource* tap = player.peakSource();
        QVERIFY(tap);
        std::int32_t p[2] = {-1, -1};
        tap->readPeaks(p, 2);
        QCOMPARE(p[0], 0);
        QCOMPARE(p[1], 0);
        const int full = peak(ref, 0);
        auto near = [](int got, int want) { return std::abs(got - want) <= want / 20 + 1; };
        auto readNear = [&](int l, int r) {
            return QTest::qWaitFor([&] {
                tap->readPeaks(p, 2);
                return near(p[0], l) && near(p[1], r);
            }, 3000);
        };
        player.InputOpen(tones.toLocal8Bit());
        player.Play();
        QVERIFY2(readNear(full, full), qPrintable(QString("%1 %2, want %3").arg(p[0]).arg(p[1]).arg(full)));
        player.SetOutputVolume(0, 255, 255);
        QVERIFY2(readNear(full, 0), qPrintable(QString("%1 %2").arg(p[0]).arg(p[1])));
        player.SetOutputVolume(50, 255, 50);
        const int quieter = int(full * std::pow(10.0, -25.0 / 20));
        QVERIFY2(readNear(quieter, quieter), qPrintable(QString("%1 %2, want %3").arg(p[0]).arg(p[1]).arg(quieter)));
        player.OutputMute();
        QVERIFY(readNear(0, 0));
        player.OutputUnmute();
        QVERIFY(readNear(quieter, quieter));
        player.Stop();
        QVERIFY(readNear(0, 0));
    }
};

QTEST_GUILESS_MAIN(EngineLevelsTest)
#include "tst_engine_levels.moc"
