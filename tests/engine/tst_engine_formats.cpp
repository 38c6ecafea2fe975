// The output's sample formats, captured with SDL's disk driver: what
// nothing changes arrives bit for bit in a format at least as wide as the
// song; a reduction to 16 bits is dithered; songs of odd rates and channel
// counts play or are refused, and nothing hangs. Each case names the output
// format it wants.
#include "EngineHarness.h"
#include "engine/Gains.h"

#include <QDataStream>

using namespace enginetest;

Q_DECLARE_METATYPE(orlix::OutputChoice)

namespace {

// Signed little-endian integers of `bytes` bytes each, as flac and sox
// write raw audio, scaled to the top of 32 bits.
std::vector<std::int32_t> rawToTop32(const QByteArray& raw, int bytes)
{
    std::vector<std::int32_t> out;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.constData());
    for (qsizetype at = 0; at + bytes <= raw.size(); at += bytes) {
        std::uint32_t v = 0;
        for (int b = 0; b < bytes; ++b)
            v |= std::uint32_t(p[at + b]) << (8 * (4 - bytes + b));
        out.push_back(static_cast<std::int32_t>(v));
    }
    return out;
}

template <class T> std::vector<T> capture(const QString& file)
{
    const QByteArray raw = orlixtest::readFile(file);
    std::vector<T> out(static_cast<std::size_t>(raw.size()) / sizeof(T));
    std::memcpy(out.data(), raw.constData(), out.size() * sizeof(T));
    return out;
}

// The captured samples from the first one that is not silence.
template <class T> std::vector<T> fromFirstSound(std::vector<T> v)
{
    const auto first = std::find_if(v.begin(), v.end(), [](T s) { return s != T(0); });
    v.erase(v.begin(), v.begin() + ((first - v.begin()) & ~std::ptrdiff_t(1)));
    return v;
}

} // namespace

class EngineFormatsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    Messages messages;

    QString capturePath() const
    {
        return dir.filePath(QString(QTest::currentTestFunction()) + "-" + QTest::currentDataTag() + ".raw");
    }

    // Noise in every bit of the song's width, so that a lost bit shows.
    QString makeFlac(const QString& name, int bits, double seconds = 1.5)
    {
        const QString wav = dir.filePath(name + ".wav"), flac = dir.filePath(name + ".flac");
        if (!orlixtest::run("sox", {"-R", "-n", "-r", "44100", "-c", "2", "-b", QString::number(bits), wav, "synth",
                                    QString::number(seconds), "whitenoise", "gain", "-3"})
            || !orlixtest::run("flac", {"-s", "-f", "-o", flac, wav}))
            return {};
        return flac;
    }

    // Plays the song to its end; false if it did not end.
    static bool playToEnd(const QString& song, int pcm = 100)
    {
        TXaudioPlayer player;
        Spies spies(&player);
        if (pcm != 100)
            player.SetOutputVolume(50, static_cast<quint8>(pcm), 100);
        player.InputOpen(song.toLocal8Bit());
        player.Play();
        return QTest::qWaitFor([&] { return spies.states().contains(3); }, 20000);
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Nothing changes the sound (equalizer and ReplayGain off, levels at
    // 100, balance centred, the song at the output's rate): every sample
    // arrives as the file holds it, in any format as wide as the song.
    void bitExact_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<orlix::OutputChoice>("format");
        QTest::newRow("flac 16 in s32") << 16 << orlix::OutputChoice::S32;
        QTest::newRow("flac 24 in s32") << 24 << orlix::OutputChoice::S32;
        QTest::newRow("flac 24 in f32") << 24 << orlix::OutputChoice::F32;
        QTest::newRow("flac 16 in s16") << 16 << orlix::OutputChoice::S16;
    }
    void bitExact()
    {
        QFETCH(int, bits);
        QFETCH(orlix::OutputChoice, format);
        const QString song = makeFlac(QStringLiteral("exact%1").arg(bits), bits);
        QVERIFY(!song.isEmpty());
        const QString raw = dir.filePath(QStringLiteral("exact%1.pcm").arg(bits));
        QVERIFY(orlixtest::run("flac", {"-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                                        "-o", raw, song}));
        const std::vector<std::int32_t> ref = rawToTop32(orlixtest::readFile(raw), bits / 8);
        QVERIFY(ref.size() > 44100 * 2);

        const QString out = capturePath();
        routeOutput(format, out);
        QVERIFY(playToEnd(song));
        std::vector<std::int32_t> got;
        if (format == orlix::OutputChoice::S32) {
            got = fromFirstSound(capture<std::int32_t>(out));
        } else if (format == orlix::OutputChoice::F32) {
            for (float f : fromFirstSound(capture<float>(out)))
                got.push_back(static_cast<std::int32_t>(std::lrint(double(f) * 2147483648.0)));
        } else {
            for (std::int16_t s : fromFirstSound(capture<std::int16_t>(out)))
                got.push_back(std::int32_t(s) * 65536);
        }
        QVERIFY(got.size() >= ref.size());
        std::size_t differ = 0, first = 0;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            if (got[i] != ref[i] && differ++ == 0)
                first = i;
        }
        QVERIFY2(differ == 0, qPrintable(QStringLiteral("%1 samples differ, the first at %2: %3 for %4")
                                             .arg(differ).arg(first).arg(got[first]).arg(ref[first])));
        QVERIFY(std::all_of(got.begin() + static_cast<long>(ref.size()), got.end(), [](std::int32_t s) { return s == 0; }));
    }

    // Reduced to 16 bits, a 24-bit song (or one whose level was changed) is
    // dithered: the error against plain rounding is spread over a step each
    // side and averages out, instead of every sample being rounded alike.
    void ditheredTo16_data()
    {
        QTest::addColumn<int>("bits");
        QTest::addColumn<int>("pcm");
        QTest::newRow("24 bits") << 24 << 100;
        QTest::newRow("16 bits at a lower level") << 16 << 90;
    }
    void ditheredTo16()
    {
        QFETCH(int, bits);
        QFETCH(int, pcm);
        const QString song = makeFlac(QStringLiteral("dither%1").arg(bits), bits, 1.0);
        QVERIFY(!song.isEmpty());
        const QString raw = dir.filePath(QStringLiteral("dither%1.pcm").arg(bits));
        QVERIFY(orlixtest::run("flac", {"-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed",
                                        "-o", raw, song}));
        const std::vector<std::int32_t> ref = rawToTop32(orlixtest::readFile(raw), bits / 8);
        // The player's own gain for the level, as it applies it.
        const double gain = orlix::outputGains(50, pcm, 100, false).left / double(orlix::kUnityGain);

        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        QVERIFY(playToEnd(song, pcm));
        const std::vector<std::int16_t> got = fromFirstSound(capture<std::int16_t>(out));
        QVERIFY(got.size() >= ref.size());
        std::size_t off = 0, worse = 0;
        double sum = 0;
        for (std::size_t i = 0; i < ref.size(); ++i) {
            const double exact = ref[i] / 65536.0 * gain;
            const double e = got[i] - exact;
            sum += e;
            off += got[i] != static_cast<std::int16_t>(std::lrint(exact));
            worse += std::abs(e) > 1.5 + 1e-6;
        }
        QCOMPARE(worse, std::size_t(0));
        // Plain rounding would differ nowhere; TPDF dither moves about a
        // third of the samples off the nearest step.
        QVERIFY2(off > ref.size() / 5, qPrintable(QString::number(off)));
        QVERIFY2(std::abs(sum / ref.size()) < 0.02, qPrintable(QString::number(sum / ref.size())));
    }

    // Songs from the edges of what files hold: played at the output's rate
    // for their own length, mixed to stereo, or refused with a reason.
    void oddSongs_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::newRow("8 kHz") << 8000 << 2;
        QTest::newRow("384 kHz") << 384000 << 2;
        QTest::newRow("64 channels") << 44100 << 64;
    }
    void oddSongs()
    {
        QFETCH(int, rate);
        QFETCH(int, channels);
        const QString song = orlixtest::makeWav(dir.path(), QStringLiteral("odd%1x%2").arg(rate).arg(channels), 1.0,
                                                {"sine", "440"}, rate, channels);
        QVERIFY(!song.isEmpty());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out, false);
        QVERIFY(playToEnd(song));
        const Pcm cap = withoutSilence(readCapture(out));
        const double seconds = cap.size() / 2 / 44100.0;
        QVERIFY2(std::abs(seconds - 1.0) < 0.02, qPrintable(QString::number(seconds)));
        QVERIFY(toneLevel(cap, 0, 440) > 0.3 * peak(cap, 0));
        QVERIFY(peak(cap, 1) > 0);
    }

    // A WAV that says it has no channels is refused, and the player stays
    // usable.
    void noChannels()
    {
        QByteArray wav;
        QDataStream s(&wav, QIODevice::WriteOnly);
        s.setByteOrder(QDataStream::LittleEndian);
        s.writeRawData("RIFF", 4);
        s << quint32(36 + 4000);
        s.writeRawData("WAVEfmt ", 8);
        s << quint32(16) << quint16(1) << quint16(0) << quint32(44100) << quint32(0) << quint16(0) << quint16(16);
        s.writeRawData("data", 4);
        s << quint32(4000);
        wav.append(4000, '\1');
        const QString song = dir.filePath("nochannels.wav");
        QFile f(song);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
        f.close();
        routeOutput(orlix::OutputChoice::S16, {});
        TXaudioPlayer player;
        Spies spies(&player);
        QSignalSpy refused(&player, &TXaudioPlayer::OnNotifyInputError);
        player.InputOpen(song.toLocal8Bit());
        player.Play();
        QTRY_COMPARE(refused.size(), 1);
        QVERIFY(!refused.first().at(1).toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(EngineFormatsTest)
#include "tst_engine_formats.moc"
