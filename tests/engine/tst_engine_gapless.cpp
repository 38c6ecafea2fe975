// The end-of-song advance without a gap: two files cut from one recording,
// played one after the other through the OnNotifyInputEnding ->
// InputQueueNext hand-shake and the window's answer to the end (InputOpen of
// the next song and Play), captured with SDL's disk driver.
#include "EngineHarness.h"

#include <QFile>

using namespace enginetest;

class EngineGaplessTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString first, second, other;
    Pcm firstRef, secondRef;
    Messages messages;

    QString capturePath() const { return dir.filePath(QString(QTest::currentTestFunction()) + ".raw"); }

    // What the window and the transport do: name the next song when asked,
    // and at the end of a song open and play it.
    struct Advance {
        QStringList queue; // the songs after the current one
        int endings = 0;
        QList<qint64> endsAt; // captured frames when each end was reported
        QStringList errors;
        Advance(TXaudioPlayer& player, const QString& capture, QStringList songs) : queue(std::move(songs))
        {
            connect(&player, &TXaudioPlayer::OnNotifyInputEnding, &player, [this, &player] {
                ++endings;
                player.InputQueueNext(queue.isEmpty() ? QByteArray() : queue.first().toLocal8Bit());
            });
            connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &player, [this, &player, capture](int s) {
                if (s != 3)
                    return;
                endsAt << QFileInfo(capture).size() / 4;
                if (queue.isEmpty())
                    return;
                player.InputOpen(queue.takeFirst().toLocal8Bit());
                player.Play();
            });
            connect(&player, &TXaudioPlayer::OnNotifyInputError, &player,
                    [this](const QByteArray& path, const QString&) { errors << QString::fromLocal8Bit(path); });
        }
    };

    // Where `ref` starts in the capture, checked to be there whole with
    // nothing but silence around it.
    static long locateWhole(const Pcm& cap, const Pcm& ref)
    {
        const std::size_t frames = ref.size() / 2;
        const long mid = findFrames(cap, ref, frames / 2);
        if (mid < 0)
            return -1;
        const long start = mid - static_cast<long>(frames / 2);
        if (start < 0 || cap.size() < (static_cast<std::size_t>(start) + frames) * 2
            || !std::equal(ref.begin(), ref.end(), cap.begin() + start * 2))
            return -1;
        if (!allZero(cap, 0, static_cast<std::size_t>(start)) || !allZero(cap, static_cast<std::size_t>(start) + frames, cap.size() / 2))
            return -1;
        return start;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // One recording, cut in two; each half encoded by LAME with its
        // encoder delay and padding in its header.
        const QString whole = orlixtest::makeWav(dir.path(), "whole", 6.0,
                                                 {"sine", "220-880", "sine", "330-660", "tremolo", "3", "40"});
        QVERIFY(!whole.isEmpty());
        for (const auto& [name, trim] : {std::pair{QString("first"), QStringList{"0", "3.3"}},
                                         std::pair{QString("second"), QStringList{"3.3"}}}) {
            const QString wav = dir.filePath(name + ".wav"), mp3 = dir.filePath(name + ".mp3");
            QVERIFY(orlixtest::run("sox", QStringList{whole, wav, "trim"} + trim));
            QVERIFY(orlixtest::run("lame", {"--quiet", wav, mp3}));
        }
        first = dir.filePath("first.mp3");
        second = dir.filePath("second.mp3");
        other = orlixtest::makeMp3(dir.path(), "other", 1.0, {"-b", "128"}, {"sine", "1000"});
        QVERIFY(!other.isEmpty());
        firstRef = samples(orlixtest::decodeWithMpg123(first));
        secondRef = samples(orlixtest::decodeWithMpg123(second));
        QVERIFY(!firstRef.empty() && !secondRef.empty());
    }

    // The capture is the two decodes joined end to end, sample for sample;
    // the first song's end is reported once its last sample has been played
    // (not when it was decoded), then the second's reports follow from 0.
    void joinsTwoSongsWithoutAGap()
    {
        Pcm joined = firstRef;
        joined.insert(joined.end(), secondRef.begin(), secondRef.end());
        const QString out = capturePath();
        routeOutput(out);
        qint64 firstEnd = 0;
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {second});
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= 3, 20000);
            QTest::qWait(150);
            QCOMPARE(spies.states(), QList<int>({1, 3, 3}));
            QCOMPARE(advance.endings, 2);
            firstEnd = advance.endsAt.first();
            // Each song's length, and each song's places: up to 400, then
            // the second one's from its start.
            QList<int> durations;
            for (const auto& d : spies.duration)
                durations << d.at(0).toInt();
            QCOMPARE(durations, QList<int>({int(firstRef.size() / 2 / 44100), int(secondRef.size() / 2 / 44100)}));
            QList<int> offsets;
            for (const auto& p : spies.position)
                offsets << p.at(0).toInt();
            const int top = int(offsets.indexOf(400));
            QVERIFY(top > 0 && offsets.size() > top + 4);
            QVERIFY2(offsets.at(top + 1) < 80, qPrintable(QString::number(offsets.at(top + 1))));
            QVERIFY(std::is_sorted(offsets.begin(), offsets.begin() + top + 1));
            QVERIFY(std::is_sorted(offsets.begin() + top + 1, offsets.end()));
            QCOMPARE(offsets.last(), 400);
            QCOMPARE(spies.stream.size(), 2);
            QVERIFY(advance.errors.isEmpty());
        }
        const Pcm cap = readCapture(out);
        const long start = locateWhole(cap, joined);
        QVERIFY2(start >= 0, "the capture is the two decodes joined, framed by silence");
        QVERIFY2(firstEnd >= start + static_cast<qint64>(firstRef.size() / 2),
                 qPrintable(QString("end reported at %1, join at %2").arg(firstEnd - start).arg(firstRef.size() / 2)));
        QVERIFY(firstEnd <= start + static_cast<qint64>(firstRef.size() / 2) + 44100);
    }
};

QTEST_GUILESS_MAIN(EngineGaplessTest)
#include "tst_engine_gapless.moc"
