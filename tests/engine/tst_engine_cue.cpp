// The tracks of a cue sheet played in order, each from its own start to the
// next one's INDEX 01 (its pregap heard at the end of the track before),
// give the image's decode sample for sample: with the sheet beside the
// image and with the sheet inside it. Captured with SDL's disk driver.
#include "EngineHarness.h"

#include <QFile>

using namespace enginetest;

class EngineCueTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString image, held;
    Pcm imageRef;

    QString capturePath() const { return dir.filePath(QString(QTest::currentTestFunction()) + ".raw"); }
    static QByteArray track(const QString& file, int n) { return "cue:" + QFile::encodeName(file) + "#" + QByteArray::number(n); }

    // Plays the entries in order as the transport does: each end opens the
    // next one, named for the join before that.
    Pcm playInOrder(const QList<QByteArray>& entries, QList<qint64>* lengthsMs)
    {
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);   // at the pace of sound, as the joins are in use
        {
            TXaudioPlayer player;
            QSignalSpy lengths(&player, &TXaudioPlayer::OnNotifyInputLength);
            QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
            QList<QByteArray> queue = entries.mid(1);
            int ended = 0;
            connect(&player, &TXaudioPlayer::OnNotifyInputEnding, &player,
                    [&] { player.InputQueueNext(queue.isEmpty() ? QByteArray() : queue.first()); });
            connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &player, [&](orlix::EngineState s) {
                if (s != orlix::EngineState::Ended)
                    return;
                ++ended;
                if (queue.isEmpty())
                    return;
                player.InputOpen(queue.takeFirst());
                player.Play();
            });
            player.InputOpen(entries.first());
            player.Play();
            [&] { QTRY_VERIFY_WITH_TIMEOUT(ended >= entries.size(), 30000); }();
            QTest::qWait(200);
            if (errors.size())
                qWarning() << errors.first();
            for (const auto& args : lengths)
                *lengthsMs << args.at(0).toLongLong();
        }
        return readCapture(out);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Three tones, one after another, in one FLAC image.
        QStringList parts;
        const char* tones[] = {"300", "500", "700"};
        for (int i = 0; i < 3; ++i) {
            parts << orlixtest::makeWav(dir.path(), QString("tone%1").arg(i), 2.0, {"sine", tones[i]});
            QVERIFY(!parts.last().isEmpty());
        }
        const QString wav = dir.filePath("image.wav");
        QVERIFY(orlixtest::run("sox", parts + QStringList{wav}));
        image = dir.filePath("image.flac");
        QVERIFY(orlixtest::run("flac", {"-s", "-f", "-o", image, wav}));
        QByteArray raw;
        QVERIFY(orlixtest::run("flac", {"-s", "-d", "-c", "--force-raw-format", "--endian=little", "--sign=signed", image}, &raw));
        imageRef = samples(raw);
        QCOMPARE(imageRef.size(), std::size_t(6 * 44100 * 2));
        // Track 2 has a pregap; the image is named .wav, as rippers write it.
        const QByteArray sheet = "PERFORMER \"Band\"\nTITLE \"Tones\"\nFILE \"image.wav\" WAVE\n"
                                 "  TRACK 01 AUDIO\n    TITLE \"Low\"\n    INDEX 01 00:00:00\n"
                                 "  TRACK 02 AUDIO\n    TITLE \"Middle\"\n    INDEX 00 00:01:00\n    INDEX 01 00:01:40\n"
                                 "  TRACK 03 AUDIO\n    TITLE \"High\"\n    INDEX 01 00:04:10\n";
        QFile f(dir.filePath("image.cue"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(sheet) == sheet.size());
        f.close();
        QFile::remove(wav);
        // The same image with the sheet inside.
        held = dir.filePath("held.flac");
        QVERIFY(QFile::copy(image, held));
        QVERIFY(orlixtest::run("metaflac", {"--import-cuesheet-from=" + dir.filePath("image.cue"), held}));
    }

    void tracksInOrderAreTheImage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("sheet beside") << dir.filePath("image.cue");
        QTest::newRow("sheet inside") << held;
    }
    void tracksInOrderAreTheImage()
    {
        QFETCH(QString, file);
        QList<qint64> lengths;
        const Pcm cap = playInOrder({track(file, 1), track(file, 2), track(file, 3)}, &lengths);
        // 1.533 s, 2.6 s, the rest of 6 s.
        QCOMPARE(lengths, (QList<qint64>{1533, 2600, 1866}));
        // The whole image once, with nothing but silence around it.
        const std::size_t frames = imageRef.size() / 2;
        // Found by the change of tone at 2 s: a steady tone repeats itself.
        const long start = findFrames(cap, imageRef, 2 * 44100 - 1024) - long(2 * 44100 - 1024);
        QVERIFY(start >= 0 && cap.size() >= (std::size_t(start) + frames) * 2);
        QVERIFY(std::equal(imageRef.begin(), imageRef.end(), cap.begin() + start * 2));
        QVERIFY(allZero(cap, 0, std::size_t(start)));
        QVERIFY(allZero(cap, std::size_t(start) + frames, cap.size() / 2));
    }

    // A seek is within the track: to its middle is to the file's sample
    // of the track's start plus half its length.
    void seekIsWithinTheTrack()
    {
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out, false);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(track(dir.filePath("image.cue"), 2));
            player.InputSeek(1, 2);
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 20000);
        }
        const Pcm cap = withoutSilence(readCapture(out));
        const std::size_t first = 44100 + 40 * 588, end = 4 * 44100 + 10 * 588;
        const std::size_t start = first + (end - first) / 2;
        QCOMPARE(cap.size(), (end - start) * 2);
        QVERIFY(std::equal(cap.begin(), cap.end(), imageRef.begin() + long(start) * 2));
    }

    void missingImageSaysSo()
    {
        const QByteArray sheet = "FILE \"gone.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
        QFile f(dir.filePath("gone.cue"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(sheet) == sheet.size());
        f.close();
        routeOutput(orlix::OutputChoice::S16, QString());
        TXaudioPlayer player;
        QSignalSpy errors(&player, &TXaudioPlayer::OnNotifyInputError);
        player.InputOpen(track(dir.filePath("gone.cue"), 1));
        QTRY_COMPARE(errors.size(), 1);
        QCOMPARE(errors.first().at(1).toString(), QStringLiteral("no such file"));
    }
};

QTEST_MAIN(EngineCueTest)
#include "tst_engine_cue.moc"
