// Every format through the real windows and the real engine, heard through
// SDL's disk driver: each at its pitch and length, one after another across
// formats and rates without a gap, and a file that is not audio refused
// with its reason on show.
#include "SoundStart.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TSkinLabel.h"

#include <QFile>

#include <random>
#include <QtTest>

using namespace enginetest;

class TstPlayerFormats : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    bool start(const QStringList& songs, const QString& capture)
    {
        return startWithSongs(QDir(dir.path()), songs, capture);
    }
    static void waitForEnd() { QTRY_COMPARE_WITH_TIMEOUT(Form2->infotext->text(), QString("End"), 30000); }

    // A tone from sox as WAV, then through the encoder the format needs.
    QString make(const QString& name, const QString& format, double hz, int rate, double seconds = 1.0)
    {
        const QString wav = orlixtest::makeWav(dir.path(), name + "-src", seconds, {"sine", QString::number(hz)}, rate, 2);
        if (wav.isEmpty())
            return {};
        const QString out = dir.filePath(name + "." + format);
        bool ok = false;
        if (format == "flac")
            ok = orlixtest::run("flac", {"-s", "-f", "-o", out, wav});
        else if (format == "ogg")
            ok = orlixtest::run("oggenc", {"-Q", "-q", "5", "-o", out, wav});
        else if (format == "opus")
            ok = orlixtest::run("opusenc", {"--quiet", wav, out});
        else if (format == "wav")
            ok = orlixtest::run("sox", {wav, "-b", "24", out});
        else if (format == "m4a")
            ok = orlixtest::run("ffmpeg", {"-v", "quiet", "-y", "-i", wav, "-c:a", "alac", out});
        else if (format == "mp3")
            ok = orlixtest::run("lame", {"--quiet", "-b", "192", wav, out});
        return ok ? out : QString();
    }

    // Rising zero crossings a second on the left channel.
    static double pitch(const Pcm& p)
    {
        int crossings = 0;
        std::size_t first = 0, last = 0;
        bool armed = false;
        for (std::size_t i = 0; i < p.size() / 2; ++i) {
            if (p[i * 2] < -1000)
                armed = true;
            else if (armed && p[i * 2] >= 0) {
                armed = false;
                if (crossings++ == 0)
                    first = i;
                last = i;
            }
        }
        return crossings > 1 ? (crossings - 1) * 44100.0 / double(last - first) : 0;
    }

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void cleanup() { DestroyWindowSet(); }

    void eachFormatIsHeard_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("rate");
        QTest::addColumn<double>("hz");
        QTest::addColumn<QString>("shown");
        QTest::newRow("flac") << "flac" << 44100 << 550.0 << "FLAC - ";
        QTest::newRow("vorbis") << "ogg" << 44100 << 660.0 << "OGG VORBIS - ";
        QTest::newRow("opus at 48 kHz") << "opus" << 48000 << 770.0 << "OPUS - ";
        QTest::newRow("wav 24-bit at 96 kHz") << "wav" << 96000 << 880.0 << "WAV - ";
        QTest::newRow("alac in mp4") << "m4a" << 48000 << 990.0 << "ALAC - ";
    }
    // Heard for its whole length at its own pitch, whatever its rate, with
    // its format on the stream line.
    void eachFormatIsHeard()
    {
        QFETCH(QString, format);
        QFETCH(int, rate);
        QFETCH(double, hz);
        QFETCH(QString, shown);
        const QString song = make(QTest::currentDataTag(), format, hz, rate);
        QVERIFY(!song.isEmpty());
        const QString out = dir.filePath("heard.raw");
        if (!start({song}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        QTRY_VERIFY_WITH_TIMEOUT(QString::fromLatin1(Form2->scrol2->caption()).startsWith(shown), 5000);
        QVERIFY2(Form2->scrol2->caption().contains(QByteArray::number(rate) + " HZ STEREO"),
                 Form2->scrol2->caption().constData());
        waitForEnd();
        DestroyWindowSet();
        const Pcm heard = withoutSilence(readCapture(out));
        QVERIFY2(std::abs(long(heard.size() / 2) - 44100) < 441, qPrintable(QString::number(heard.size() / 2)));
        QVERIFY2(std::abs(pitch(heard) - hz) < hz * 0.005, qPrintable(QString::number(pitch(heard))));
    }

    // Songs of four formats at three rates one after another: nothing lost
    // at the joins and no silence between them.
    void formatsFollowEachOtherWithoutAGap()
    {
        const QStringList songs{make("j1", "flac", 440, 44100), make("j2", "opus", 440, 48000),
                                make("j3", "wav", 440, 96000), make("j4", "mp3", 440, 44100)};
        for (const QString& s : songs)
            QVERIFY(!s.isEmpty());
        const QString out = dir.filePath("joined.raw");
        if (!start(songs, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        waitForEnd();
        DestroyWindowSet();
        const Pcm all = readCapture(out);
        std::size_t first = 0, last = all.size() / 2;
        while (first < last && all[first * 2] == 0 && all[first * 2 + 1] == 0)
            ++first;
        while (last > first && all[(last - 1) * 2] == 0 && all[(last - 1) * 2 + 1] == 0)
            --last;
        // No run of silence longer than a tone's own crossing between the
        // first sound and the last.
        std::size_t run = 0, longest = 0, where = 0;
        for (std::size_t i = first; i < last; ++i) {
            run = (all[i * 2] == 0 && all[i * 2 + 1] == 0) ? run + 1 : 0;
            if (run > longest)
                longest = run, where = i - first;
        }
        QVERIFY2(longest < 8, qPrintable(QString("%1 frames at %2").arg(longest).arg(where)));
        // The mp3's encoder delay and padding are taken off by its header;
        // every song is a second long.
        QVERIFY2(std::abs(long(last - first) - 4 * 44100) < 100, qPrintable(QString::number(last - first)));
    }

    void replayGainIsHeard_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<int>("mode");
        QTest::addColumn<double>("preamp");
        QTest::addColumn<bool>("noClip");
        QTest::addColumn<double>("changeDb");
        const QStringList both{"REPLAYGAIN_TRACK_GAIN=-6.00 dB", "REPLAYGAIN_TRACK_PEAK=0.5",
                               "REPLAYGAIN_ALBUM_GAIN=-3.00 dB", "REPLAYGAIN_ALBUM_PEAK=0.5"};
        QTest::newRow("off") << both << 0 << 0.0 << true << 0.0;
        QTest::newRow("track") << both << 1 << 0.0 << true << -6.0;
        QTest::newRow("album") << both << 2 << 0.0 << true << -3.0;
        QTest::newRow("track with preamp") << both << 1 << 3.0 << true << -3.0;
        QTest::newRow("album mode, track gain only") << QStringList{"REPLAYGAIN_TRACK_GAIN=-4.00 dB"} << 2 << 0.0
                                                     << true << -4.0;
        // The tone's peak is half of full scale: +12 dB would clip.
        const QStringList loud{"REPLAYGAIN_TRACK_GAIN=+12.00 dB", "REPLAYGAIN_TRACK_PEAK=0.5"};
        QTest::newRow("boost held at the peak") << loud << 1 << 0.0 << true << 6.02;
        QTest::newRow("no tags") << QStringList{} << 1 << 6.0 << true << 0.0;
    }
    // The song plays at the level its tags and the setting call for.
    void replayGainIsHeard()
    {
        QFETCH(QStringList, tags);
        QFETCH(int, mode);
        QFETCH(double, preamp);
        QFETCH(bool, noClip);
        QFETCH(double, changeDb);
        const QString song = make(QString("rg-%1").arg(QTest::currentDataTag()).replace(' ', '-'), "flac", 500, 44100);
        QVERIFY(!song.isEmpty());
        QStringList args{"--remove-all-tags"};
        for (const QString& t : tags)
            args << "--set-tag=" + t;
        QVERIFY(orlixtest::run("metaflac", args << song));
        const QString out = dir.filePath("gain.raw");
        if (!start({song}, out))
            QSKIP("the engine has no output");
        orlix::GainSetting g;
        g.mode = orlix::GainMode(mode);
        g.preampDb = preamp;
        g.preventClipping = noClip;
        Form2->core->volume()->setReplayGain(g);
        // Played once its facts are read, as a song added a while ago is:
        // the gain comes with them (before, the song starts at its own level).
        QTRY_VERIFY_WITH_TIMEOUT(Form2->core->songRead(), 10000);
        Form2->ImgBtn5Click();
        waitForEnd();
        DestroyWindowSet();
        const Pcm heard = withoutSilence(readCapture(out));
        // makeWav's tone is at -6 dB: a peak of half full scale.
        const double level = db(rms(heard, 0) / (32768 * 0.5 / std::sqrt(2.0)));
        QVERIFY2(std::abs(level - changeDb) < 0.3, qPrintable(QString::number(level)));
    }

    // A file that is no audio: nothing of the song before stays on show,
    // and the caption says why.
    void notAudioSaysWhy()
    {
        const QString song = make("before", "flac", 440, 44100, 3.0);
        const QString junk = dir.filePath("junk.flac");
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        QByteArray noise(100000, '\0');
        std::mt19937 random(11);
        for (char& byte : noise)
            byte = char(random() & 0x7F);
        j.write(noise);
        j.close();
        if (!start({song, junk}, dir.filePath("refused.raw")))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form2->scrol2->caption().startsWith("FLAC - "), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(Form2->total->caption() != "Total length : 00:00:00", 5000);
        Form2->core->transport()->OpenAndPlay(1);
        QTRY_COMPARE_WITH_TIMEOUT(Form2->scrol1->caption(), QByteArray("CANNOT PLAY - NOT AN AUDIO FILE: junk.flac"), 5000);
        QCOMPARE(Form2->scrol2->caption(), QByteArray());
        QCOMPARE(Form2->total->caption(), QByteArray("Total length : 00:00:00"));
        QCOMPARE(Form2->curent->caption(), QByteArray("Current position : 00:00:00"));
        QCOMPARE(Form2->infotext->text(), QString("Stopped"));
    }
};

QTEST_MAIN(TstPlayerFormats)
#include "tst_player_formats.moc"
