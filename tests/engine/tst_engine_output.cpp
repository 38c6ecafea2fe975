// What the engine plays, captured with SDL's disk driver and compared with
// what mpg123 decodes from the same file.
#include "EngineHarness.h"

#include <QRegularExpression>

using namespace enginetest;

class EngineOutputTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString cbr, vbr, vbrNoXing, mono, mpeg2;
    Messages messages;

    QString capturePath() const { return dir.filePath(QString(QTest::currentTestFunction()) + ".raw"); }

    // SDL's output threads of this process (Linux: by their names).
    static int audioThreads()
    {
        int n = 0;
        const QDir tasks("/proc/self/task");
        for (const QString& t : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(t + "/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("SDLAudio"))
                ++n;
        }
        return n;
    }

    // Where the first frame at or after `from` starts, walking the frames of
    // an MPEG 1 Layer III file from its first byte.
    static qsizetype frameStartFrom(const QByteArray& mp3, qsizetype from)
    {
        static constexpr int kKbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static constexpr int kHz[] = {44100, 48000, 32000};
        qsizetype at = 0;
        while (at < from && at + 4 <= mp3.size()) {
            const auto b = [&](int i) { return static_cast<quint8>(mp3[at + i]); };
            const int rate = (b(2) >> 2) & 3, kbps = b(2) >> 4;
            if (b(0) != 0xFF || (b(1) & 0xFE) != 0xFA || rate == 3 || kbps == 0 || kbps == 15)
                return -1;
            at += 144000 * kKbps[kbps] / kHz[rate] + ((b(2) >> 1) & 1);
        }
        return at;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        const QStringList twoTones{"sine", "440", "sine", "660"};
        cbr = orlixtest::makeMp3(dir.path(), "cbr", 1.5, {"-b", "128"}, twoTones);
        vbr = orlixtest::makeMp3(dir.path(), "vbr", 2.5, {"-V", "2"}, {"sine", "300-3000"});
        vbrNoXing = orlixtest::makeMp3(dir.path(), "vbr_noxing", 2.5, {"-V", "2", "-t"}, {"sine", "300-3000"});
        mono = orlixtest::makeMp3(dir.path(), "mono", 1.5, {"-b", "64"}, {"sine", "523"}, 44100, 1);
        mpeg2 = orlixtest::makeMp3(dir.path(), "mpeg2", 1.5, {"-b", "64"}, {"sine", "440"}, 22050, 1);
        for (const QString& f : {cbr, vbr, vbrNoXing, mono, mpeg2})
            QVERIFY2(!f.isEmpty(), "sox and lame make the fixtures");
    }

    // Played from start to end: the capture holds exactly mpg123's samples,
    // framed by silence, and the end is reported once, after the last one.
    void playsWhatMpg123Decodes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("monoRef");
        QTest::newRow("cbr 128") << cbr << false;
        QTest::newRow("vbr with Xing") << vbr << false;
        QTest::newRow("vbr without Xing") << vbrNoXing << false;
        QTest::newRow("mono") << mono << true;
    }
    void playsWhatMpg123Decodes()
    {
        QFETCH(QString, file);
        QFETCH(bool, monoRef);
        Pcm ref = samples(orlixtest::decodeWithMpg123(file));
        QVERIFY(!ref.empty());
        if (monoRef)
            ref = monoToStereo(ref);
        const std::size_t refFrames = ref.size() / 2;

        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        std::size_t capturedAtEnd = 0;
        {
            TXaudioPlayer player;
            Spies spies(&player);
            connect(&player, &TXaudioPlayer::OnNotifyPlayerState, this, [&](orlix::EngineState s) {
                if (s == orlix::EngineState::Ended)
                    capturedAtEnd = static_cast<std::size_t>(QFileInfo(out).size()) / 4;
            });
            player.InputOpen(file.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QTest::qWait(150); // a second end report would come within this
            QCOMPARE(spies.states(), QList<int>({1, 3}));
            QCOMPARE(spies.duration.size(), 1);
            QCOMPARE(spies.duration.first().at(0).toUInt(), quint32(refFrames / 44100));
            QCOMPARE(spies.stream.size(), 1);
            QCOMPARE(spies.position.last().at(0).toUInt(), 400u);
        }
        const Pcm cap = readCapture(out);
        const long at = findFrames(cap, ref, refFrames / 2);
        QVERIFY2(at >= 0, "the middle of the file is in the capture");
        const long start = at - static_cast<long>(refFrames / 2);
        QVERIFY(start >= 0);
        QVERIFY(std::equal(ref.begin(), ref.end(), cap.begin() + start * 2));
        QVERIFY(allZero(cap, 0, static_cast<std::size_t>(start)));
        QVERIFY(allZero(cap, static_cast<std::size_t>(start) + refFrames, cap.size() / 2));
        // By the time the end was reported, the last sample had been written.
        QVERIFY(capturedAtEnd >= static_cast<std::size_t>(start) + refFrames);
    }

    // Another rate and one channel: played at the output's rate on both
    // sides, as long as the file, as loud as mpg123's decode.
    void resamplesOtherRates()
    {
        const Pcm ref = samples(orlixtest::decodeWithMpg123(mpeg2)); // mono, 22050 Hz
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(mpeg2.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QCOMPARE(spies.stream.size(), 1);
            QCOMPARE(spies.stream.first().at(0).toInt(), 2);     // MPEG 2
            QCOMPARE(spies.stream.first().at(3).toInt(), 22050); // Hz
        }
        const Pcm cap = withoutSilence(readCapture(out));
        const double seconds = cap.size() / 2 / 44100.0;
        QVERIFY2(std::abs(seconds - ref.size() / 22050.0) < 0.02, qPrintable(QString::number(seconds)));
        QCOMPARE(peak(cap, 0), peak(cap, 1));
        double refSq = 0;
        for (auto s : ref)
            refSq += double(s) * s;
        const double refRms = std::sqrt(refSq / ref.size());
        QVERIFY(std::abs(db(rms(cap, 0) / refRms)) < 0.5);
        QVERIFY(toneLevel(cap, 0, 440) > 0.3 * peak(cap, 0));
    }

    // Pause holds the output and the place; resuming continues with the
    // next sample: nothing lost, nothing repeated.
    void pauseResumesWhereItStopped()
    {
        const Pcm ref = samples(orlixtest::decodeWithMpg123(cbr));
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(cbr.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 120, 10000);
            player.Pause();
            QTRY_COMPARE_WITH_TIMEOUT(spies.lastState(), 2, 5000);
            const auto reports = spies.position.size();
            QTest::qWait(300);
            QCOMPARE(spies.position.size(), reports); // the place stands still
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QCOMPARE(spies.states(), QList<int>({1, 2, 1, 3}));
        }
        const Pcm full = readCapture(out);
        const Pcm cap = withoutSilence(full);
        QCOMPARE(cap.size(), ref.size());
        QVERIFY(cap == ref);
        // ...and the silence of the pause really is in the middle.
        QVERIFY(full.size() > ref.size() + 2 * 44100 / 4);
    }

    // Paused for a while, the output device closes (its thread would only
    // hand silence on) and Play opens it again: the song goes on where it
    // stood, nothing lost or repeated. The disk driver starts its file
    // again on each opening, so the two captures are put together.
    void longPauseClosesTheOutput()
    {
        if (!QDir("/proc/self/task").exists())
            QSKIP("threads are counted through /proc");
        const Pcm ref = samples(orlixtest::decodeWithMpg123(cbr));
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        Pcm all;
        {
            TXaudioPlayer player;
            Spies spies(&player);
            QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 1, 1000); // SDL names its thread from inside it
            player.InputOpen(cbr.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 120, 10000);
            player.Pause();
            QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 0, 5000);
            all = readCapture(out);
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QCOMPARE(spies.states(), QList<int>({1, 2, 1, 3}));
            QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 0, 5000); // also after the end
        }
        const Pcm after = readCapture(out);
        all.insert(all.end(), after.begin(), after.end());
        const Pcm cap = withoutSilence(all);
        QCOMPARE(cap.size(), ref.size());
        QVERIFY(cap == ref);
    }

    // Play while the device will not open again (the sound server away):
    // nothing plays and the place stands; once the device opens, the song
    // plays whole from its start.
    void outputThatWillNotOpenIsTriedAgain()
    {
        if (!QDir("/proc/self/task").exists())
            QSKIP("threads are counted through /proc");
        const Pcm ref = samples(orlixtest::decodeWithMpg123(cbr));
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 1, 1000); // SDL names its thread from inside it
            player.InputOpen(cbr.toLocal8Bit());
            QTRY_COMPARE_WITH_TIMEOUT(audioThreads(), 0, 5000);
            routeOutput(orlix::OutputChoice::S16, dir.filePath("missing/out.raw")); // a folder that is not there
            player.Play();
            QTest::qWait(1500);
            QCOMPARE(audioThreads(), 0);
            QVERIFY(spies.position.isEmpty() || spies.position.last().at(0).toUInt() == 0);
            QVERIFY(!spies.states().contains(3));
            routeOutput(orlix::OutputChoice::S16, out);
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QTest::qWait(600); // the last block onto the disk
        }
        const Pcm cap = withoutSilence(readCapture(out));
        QCOMPARE(cap.size(), ref.size());
        QVERIFY(cap == ref);
    }

    // Without a handler the message is a notification, queued so that the
    // one of the engine's start reaches whoever connects after making it
    // (the window set, which shows it in a box); the text is exact.
    void startMessageIsANotification()
    {
        EngineLog log;
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        TXaudioPlayer::setMessageHandler({});
        {
            TXaudioPlayer player;
            QSignalSpy shown(&player, &TXaudioPlayer::OnNotifyMessage);
            QTRY_COMPARE(shown.size(), 1);
            QCOMPARE(shown.first().at(0).toString(), QString("Cannot Start Xaudio Player"));
        }
        TXaudioPlayer::setMessageHandler([this](const QString& t) { messages.texts << t; });
        routeOutput(orlix::OutputChoice::S16, {});
    }

    // Made while no sound output opens (no such driver): the box is shown,
    // the log says why in SDL's words, and the engine takes the song. Play
    // stays stopped and reports why, logged once however often it is tried;
    // once a driver is there, Play uses it and the song plays whole.
    void noOutputAtStartPlaysOnceOneOpens()
    {
        const Pcm ref = samples(orlixtest::decodeWithMpg123(cbr));
        const QString out = capturePath();
        EngineLog log;
        qputenv("SDL_AUDIODRIVER", "no-such-driver");
        {
            TXaudioPlayer player;
            Spies spies(&player);
            QSignalSpy outputErrors(&player, &TXaudioPlayer::OnNotifyOutputError);
            QCOMPARE(messages.texts, QStringList{"Cannot Start Xaudio Player"});
            QCOMPARE(log.matching("cannot open the sound output: ").size(), 1);
            QVERIFY2(log.lines.first().contains("no-such-driver"), qPrintable(log.lines.first()));
            QCOMPARE(player.outputDeviceCount(), 0);
            QVERIFY(player.peakSource() == nullptr);
            player.InputOpen(cbr.toLocal8Bit());
            QTRY_COMPARE(spies.duration.size(), 1);
            for (int i = 1; i <= 2; ++i) {
                player.Play();
                QTRY_COMPARE(outputErrors.size(), i);
                QVERIFY(outputErrors.last().at(0).toString().contains("no-such-driver"));
            }
            QVERIFY(spies.state.isEmpty());
            QCOMPARE(log.matching("cannot open the sound output").size(), 1);

            routeOutput(orlix::OutputChoice::S16, out, false); // SDL reads the driver's name again as it comes up
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QCOMPARE(spies.states(), QList<int>({1, 3}));
            QCOMPARE(outputErrors.size(), 2);
            QVERIFY(player.outputDeviceCount() >= 1);
            QVERIFY(player.peakSource() != nullptr);
            QTest::qWait(300); // the last block onto the disk
        }
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(log.matching("the sound output has opened").size(), 1);
        const Pcm cap = withoutSilence(readCapture(out));
        QCOMPARE(cap.size(), ref.size());
        QVERIFY(cap == ref);
    }

    // A stretch longer than the decoder's search limit, damaged after the
    // song was opened (the file rewritten in place): the error is logged
    // with libmpg123's reason and the place, and the song goes on behind
    // it to its own end instead of ending there as if it had finished;
    // that it came short of its length is logged too.
    void decodeErrorMidSongIsLoggedAndPlaysOn()
    {
        const QString song = orlixtest::makeMp3(dir.path(), "overwritten", 10.5, {"-b", "128"}, {"sine", "200-2000"});
        QVERIFY(!song.isEmpty());
        const Pcm ref = samples(orlixtest::decodeWithMpg123(song));
        const std::size_t refFrames = ref.size() / 2;
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out, false);
        EngineLog log;
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(song.toLocal8Bit());
            QTRY_COMPARE(spies.duration.size(), 1);
            QFile f(song);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() * 4 / 10));
            f.write(QByteArray(48 * 1024, '\0'));
            f.close();
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QTest::qWait(300);
        }
        const QStringList errors = log.matching("decode error at");
        QCOMPARE(errors.size(), 1);
        QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(song) + ": decode error at 0:0[34]\\.")
                     .match(errors.first()).hasMatch()
                     && errors.first().contains("Failed to find valid MPEG data within limit on resync")
                     && errors.first().contains("searching on"),
                 qPrintable(errors.first()));
        QCOMPARE(log.matching("the stream goes on at").size(), 1);
        QCOMPARE(log.matching(song + ": the stream ends after 7.").size(), 1);
        // The song's last seconds are heard, in step with its end, and the
        // damaged stretch is not. (Past the damage libmpg123's filter state
        // runs a step apart, which moves a sample by one now and then: a
        // short stretch is compared.)
        const Pcm cap = withoutSilence(readCapture(out));
        const std::size_t capFrames = cap.size() / 2, back = 3 * 44100 / 2;
        const long at = findFrames(cap, ref, refFrames - back, 400);
        QVERIFY2(at >= 0, qPrintable(QString("%1 of %2 frames").arg(capFrames).arg(refFrames)));
        QVERIFY2(std::abs(static_cast<long>(capFrames) - at - static_cast<long>(back)) <= 2 * 1152,
                 qPrintable(QString::number(capFrames - static_cast<std::size_t>(at))));
        QVERIFY(capFrames + 44100 * 2 < refFrames);
    }

    // A seek while playing: the audio runs on from the new place without a
    // gap and without a repeat, exactly as decoded there.
    void seekWhilePlayingLeavesNoGap()
    {
        const Pcm ref = samples(orlixtest::decodeWithMpg123(vbr));
        const std::size_t refFrames = ref.size() / 2;
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(vbr.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 60, 5000);
            player.InputSeek(300, 400);
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
        }
        const Pcm cap = readCapture(out);
        const std::size_t target = static_cast<std::size_t>(300ull * refFrames / 400);
        const long first = findFrames(cap, ref, 0, 1024);
        const long at = findFrames(cap, ref, target, 1024);
        QVERIFY(first >= 0 && at > first);
        QVERIFY(allZero(cap, 0, static_cast<std::size_t>(first)));
        // Before the jump: the start of the file; after it: the rest from
        // the seek point, right behind.
        QVERIFY(std::equal(cap.begin() + first * 2, cap.begin() + at * 2, ref.begin()));
        QVERIFY(std::equal(ref.begin() + static_cast<long>(target * 2), ref.end(), cap.begin() + at * 2));
        QVERIFY(at - first > 44100 / 4);
    }

    // A fast drag while playing sends a seek every few milliseconds: the
    // output keeps sounding (from the places passed) instead of falling
    // silent until the drag stops.
    void dragWhilePlayingKeepsSounding()
    {
        const QString file = orlixtest::makeMp3(dir.path(), "long", 8.0, {"-b", "128"}, {"sine", "440"});
        QVERIFY(!file.isEmpty());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(file.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() >= 10, 5000);
            for (quint32 step = 0; step < 400; ++step) {
                player.InputSeek(40 + step / 4, 400);
                QTest::qWait(4);
            }
            player.Stop();
            QTRY_COMPARE_WITH_TIMEOUT(spies.lastState(), 0, 5000);
        }
        const Pcm cap = readCapture(out);
        std::size_t first = 0;
        while (first * 2 < cap.size() && cap[first * 2] == 0)
            ++first;
        // Silent device-sized blocks in a second well inside the drag, which
        // starts shortly after the first audio and lasts about 1.6 s.
        const std::size_t block = 4096, from = first + 44100 / 2, to = from + 44100;
        QVERIFY(cap.size() / 2 >= to);
        int silent = 0, blocks = 0;
        for (std::size_t b = from; b + block <= to; b += block, ++blocks)
            silent += allZero(cap, b, b + block) ? 1 : 0;
        QVERIFY2(silent <= blocks / 4, qPrintable(QString("%1 of %2 blocks silent").arg(silent).arg(blocks)));
    }

    // A seek while stopped moves the place; Stop then goes back to the
    // start (reporting place 0 but no second stopped state), and Play plays
    // the whole file from its first sample.
    void stopWhileStoppedRewinds()
    {
        const Pcm ref = samples(orlixtest::decodeWithMpg123(cbr));
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(cbr.toLocal8Bit());
            player.InputSeek(300, 400);
            QTRY_VERIFY(!spies.position.isEmpty() && spies.position.last().at(0).toUInt() == 300u);
            player.Stop();
            QTRY_COMPARE(spies.position.last().at(0).toUInt(), 0u);
            QCOMPARE(spies.timecode.last().at(2).toInt(), 0);
            QVERIFY(spies.state.isEmpty());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QCOMPARE(spies.states(), QList<int>({1, 3}));
        }
        const Pcm cap = withoutSilence(readCapture(out));
        QCOMPARE(cap.size(), ref.size());
        QVERIFY(cap == ref);
    }

    // 800 bytes of junk at 40 % (a damaged download): the decoder finds the
    // stream again behind them and plays to the end, also when the junk
    // decodes as a stray frame at another rate; the length counts the whole.
    void damagedStretchPlaysThrough_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::newRow("plain junk") << 2024u;
        QTest::newRow("a stray 32 kHz frame") << 1u;
        QTest::newRow("stray 12 and 24 kHz frames") << 99u;
    }
    void damagedStretchPlaysThrough()
    {
        QFETCH(quint32, seed);
        const QString clean = orlixtest::makeMp3(dir.path(), "clean", 10.5, {"-b", "128"}, {"sine", "200-2000"});
        QVERIFY(!clean.isEmpty());
        QByteArray bytes = orlixtest::readFile(clean);
        quint32 x = seed;
        QByteArray junk(800, 0);
        for (char& c : junk) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        // Between two frames: junk that cuts into a frame makes libmpg123 lose
        // a varying stretch of the stream behind it, depending on the audio.
        const qsizetype cut = frameStartFrom(bytes, bytes.size() * 4 / 10);
        QVERIFY(cut > 0);
        bytes.insert(cut, junk);
        const QString damaged = dir.filePath("damaged.mp3");
        QFile f(damaged);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();

        const Pcm ref = samples(orlixtest::decodeWithMpg123(clean));
        const std::size_t refFrames = ref.size() / 2;
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(damaged.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            // The end is reported once the last block is handed on; let the
            // disk driver write it out before the output closes.
            QTest::qWait(600);
            QCOMPARE(spies.duration.first().at(0).toUInt(), 10u);
            QCOMPARE(spies.position.last().at(0).toUInt(), 400u);
        }
        const Pcm cap = withoutSilence(readCapture(out));
        const std::size_t capFrames = cap.size() / 2;
        // At most a few frames around the damage are lost...
        QVERIFY2(capFrames + 4 * 1152 >= refFrames && capFrames <= refFrames,
                 qPrintable(QString("%1 of %2 frames").arg(capFrames).arg(refFrames)));
        // ...and the end is the file's own, in step. (Its last frames may
        // be trimmed a little differently: libmpg123 counted the stray
        // frames in the length that its gapless trimming ends at.)
        const std::size_t back = 3 * 44100 / 2;
        const long at = findFrames(cap, ref, refFrames - back, 44100);
        QVERIFY(at >= 0);
        QVERIFY2(std::abs(static_cast<long>(capFrames - static_cast<std::size_t>(at)) - static_cast<long>(back)) <= 2 * 1152,
                 qPrintable(QString::number(capFrames - static_cast<std::size_t>(at))));
    }

    // A seek lands on the sample asked for (VBR files too); a burst of seeks
    // is settled by the last one.
    void seekLandsWhereAsked_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("cbr") << cbr;
        QTest::newRow("vbr with Xing") << vbr;
        QTest::newRow("vbr without Xing") << vbrNoXing;
    }
    void seekLandsWhereAsked()
    {
        QFETCH(QString, file);
        const Pcm ref = samples(orlixtest::decodeWithMpg123(file));
        const std::size_t refFrames = ref.size() / 2;
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(file.toLocal8Bit());
            for (quint32 i = 0; i < 100; i += 3)
                player.InputSeek(i, 400);
            player.InputSeek(240, 400);
            // The timecode follows the seek: 60 % of the way in.
            const double at = 0.6 * refFrames / 44100.0;
            const int wantSeconds = int(at), wantHundredths = int((at - wantSeconds) * 100);
            QTRY_VERIFY_WITH_TIMEOUT(!spies.timecode.isEmpty() && spies.timecode.last().at(2).toInt() == wantSeconds
                                         && std::abs(spies.timecode.last().at(3).toInt() - wantHundredths) <= 1,
                                     5000);
            QVERIFY(spies.state.isEmpty()); // a seek reports no state
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
        }
        const std::size_t target = static_cast<std::size_t>(240ull * refFrames / 400);
        const Pcm cap = readCapture(out);
        const long at = findFrames(cap, ref, target, 1024);
        QVERIFY2(at >= 0, "the audio after the seek point is in the capture");
        QVERIFY(allZero(cap, 0, static_cast<std::size_t>(at)));
        QVERIFY(std::equal(ref.begin() + static_cast<long>(target * 2), ref.end(), cap.begin() + at * 2));
    }
};

QTEST_GUILESS_MAIN(EngineOutputTest)
#include "tst_engine_output.moc"
