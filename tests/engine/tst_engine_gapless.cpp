// The end-of-song advance without a gap: two files cut from one recording,
// played one after the other through the OnNotifyInputEnding ->
// InputQueueNext hand-shake and the window's answer to the end (InputOpen of
// the next song and Play), captured with SDL's disk driver.
#include "EngineHarness.h"

#include <QFile>
#include <QRegularExpression>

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
            connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &player,
                    [this, &player, capture](orlix::EngineState s) {
                        if (s != orlix::EngineState::Ended)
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
        const QStringList halves = orlixtest::makeAlbumHalves(
            dir.path(), 6.0, 3.3, {"sine", "220-880", "sine", "330-660", "tremolo", "3", "40"});
        QCOMPARE(halves.size(), 2);
        first = halves[0];
        second = halves[1];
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
        routeOutput(orlix::OutputChoice::S16, out);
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

    // The next song at another rate (resampled from its first sample on),
    // or so short that it has played out before the window has taken it on:
    // the first song runs into it without a gap, and each end is told once.
    void joinsOtherKindsOfSong_data()
    {
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("exact");
        QTest::newRow("22050 Hz mono") << orlixtest::makeMp3(dir.path(), "low", 1.0, {"-b", "64"}, {"sine", "440"}, 22050, 1) << false;
        QTest::newRow("a fifth of a second") << orlixtest::makeMp3(dir.path(), "blip", 0.2, {"-b", "128"}, {"sine", "880"}) << true;
    }
    void joinsOtherKindsOfSong()
    {
        QFETCH(QString, next);
        QFETCH(bool, exact);
        QVERIFY(!next.isEmpty());
        Pcm nextRef = samples(orlixtest::decodeWithMpg123(next));
        if (!exact)
            nextRef = monoToStereo(nextRef);
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {next});
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= 3, 20000);
            QTest::qWait(300);
            QCOMPARE(spies.states(), QList<int>({1, 3, 3}));
            QCOMPARE(spies.duration.size(), 2);
            QCOMPARE(advance.endings, 2);
        }
        const Pcm cap = readCapture(out);
        if (exact) {
            Pcm joined = firstRef;
            joined.insert(joined.end(), nextRef.begin(), nextRef.end());
            QVERIFY(locateWhole(cap, joined) >= 0);
            return;
        }
        // The first song whole, then at once the next one at twice as many
        // frames, and silence after it.
        const std::size_t firstFrames = firstRef.size() / 2;
        const long start = findFrames(cap, firstRef, 0, 2048);
        QVERIFY(start >= 0);
        QVERIFY(std::equal(firstRef.begin(), firstRef.end(), cap.begin() + start * 2));
        const std::size_t join = static_cast<std::size_t>(start) + firstFrames;
        QVERIFY(!allZero(cap, join, join + 64));
        std::size_t last = join;
        for (std::size_t i = join; i < cap.size() / 2; ++i)
            if (cap[2 * i] || cap[2 * i + 1])
                last = i;
        const double expected = 2.0 * nextRef.size() / 2;
        QVERIFY2(std::abs(double(last + 1 - join) - expected) < 64, qPrintable(QString::number(last + 1 - join)));
    }

    // Pieces of one 440 Hz sine, each made from its own cut of the tone
    // and kept in the kind of file named ("aac", "alac" in MP4; "wav").
    QStringList sinePieces(const QString& tag, const QStringList& kinds, double pieceSeconds)
    {
        const QString whole = orlixtest::makeWav(dir.path(), tag + "-whole", pieceSeconds * kinds.size(), {"sine", "440"});
        if (whole.isEmpty())
            return {};
        QStringList pieces;
        for (int i = 0; i < kinds.size(); ++i) {
            const QString cut = dir.filePath(QString("%1-%2.wav").arg(tag).arg(i));
            if (!orlixtest::run("sox", {whole, cut, "trim", QString("%1s").arg(std::lround(i * pieceSeconds * 44100)),
                                        QString("%1s").arg(std::lround(pieceSeconds * 44100))}))
                return {};
            QString piece = cut;
            if (kinds[i] != "wav") {
                piece = dir.filePath(QString("%1-%2.m4a").arg(tag).arg(i));
                const QStringList codec = kinds[i] == "aac" ? QStringList{"-c:a", "aac", "-b:a", "192k"}
                                                            : QStringList{"-c:a", "alac"};
                if (!orlixtest::run("ffmpeg", QStringList{"-v", "quiet", "-y", "-i", cut} + codec + QStringList{piece}))
                    return {};
            }
            pieces << piece;
        }
        return pieces;
    }

    // Pieces of one tone in different kinds of file, AAC among them: they
    // follow each other with no silence at the joins and no more than the
    // tone's own length (an AAC piece ends at its counted length, not at
    // the end of its last coded frame). Output: 44.1 kHz, 16-bit stereo.
    void joinsAcrossFormats_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("wav, aac, alac") << QStringList{"wav", "aac", "alac"};
        QTest::newRow("aac, aac") << QStringList{"aac", "aac"};
    }
    void joinsAcrossFormats()
    {
        QFETCH(QStringList, kinds);
        const double pieceSeconds = 1.0;
        const QStringList pieces = sinePieces(QString(QTest::currentDataTag()).remove(QRegularExpression("\\W")), kinds, pieceSeconds);
        QCOMPARE(pieces.size(), kinds.size());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, pieces.mid(1));
            player.InputOpen(pieces.first().toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().count(3) >= kinds.size(), 20000);
            QTest::qWait(150);
            QVERIFY(advance.errors.isEmpty());
        }
        const Pcm cap = readCapture(out);
        std::size_t first = 0, last = cap.size() / 2;
        while (first < last && cap[first * 2] == 0 && cap[first * 2 + 1] == 0)
            ++first;
        while (last > first && cap[(last - 1) * 2] == 0 && cap[(last - 1) * 2 + 1] == 0)
            --last;
        // A lossy coder's padding decodes to near silence, not zeros: look
        // for any stretch far below the tone as well as for zero runs.
        const Pcm sound(cap.begin() + static_cast<long>(first * 2), cap.begin() + static_cast<long>(last * 2));
        const double level = rms(sound, 0);
        constexpr std::size_t kWindow = 256;
        for (std::size_t at = 0; at + kWindow <= sound.size() / 2; at += kWindow / 2) {
            const Pcm w(sound.begin() + static_cast<long>(at * 2), sound.begin() + static_cast<long>((at + kWindow) * 2));
            QVERIFY2(db(rms(w, 0) / level) > -6.0,
                     qPrintable(QString("%1 dB at frame %2").arg(db(rms(w, 0) / level)).arg(at)));
        }
        const long expected = std::lround(pieceSeconds * 44100) * kinds.size();
        QVERIFY2(std::abs(long(last - first) - expected) < 64,
                 qPrintable(QString("%1 frames, the tone has %2").arg(last - first).arg(expected)));
    }

    // Damaged songs play for their real length and run into the next one
    // without a gap: junk after the last frame is neither heard nor counted
    // (nor waited for), and a huge tag in front is skipped, not read.
    void damagedSongJoinsWithoutAGap_data()
    {
        QTest::addColumn<QString>("clean");
        QTest::addColumn<QString>("damaged");
        const QString tone = orlixtest::makeMp3(dir.path(), "tone", 1.0, {"-b", "128"}, {"sine", "440"});
        // No Xing header: the length comes from the frames alone.
        const QString noXing = orlixtest::makeMp3(dir.path(), "noxing", 1.0, {"-b", "128", "-t"}, {"sine", "440"});
        QTest::newRow("300 kB of junk after the last frame")
            << tone << orlixtest::withJunkTail(tone, dir.path(), "junktail.mp3");
        QTest::newRow("behind a 64 MiB tag, no Xing header")
            << noXing << orlixtest::withHugeTag(noXing, dir.path(), "hugetag.mp3", "Huge");
    }
    void damagedSongJoinsWithoutAGap()
    {
        QFETCH(QString, clean);
        QFETCH(QString, damaged);
        QVERIFY(!clean.isEmpty() && !damaged.isEmpty());
        Pcm joined = samples(orlixtest::decodeWithMpg123(clean));
        const std::size_t damagedFrames = joined.size() / 2;
        joined.insert(joined.end(), secondRef.begin(), secondRef.end());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        const qint64 readBefore = orlixtest::bytesReadSoFar();
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {second});
            player.InputOpen(damaged.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= 3, 20000);
            QTest::qWait(150);
            QCOMPARE(spies.states(), QList<int>({1, 3, 3}));
            QVERIFY(!spies.duration.isEmpty());
            QCOMPARE(spies.duration.first().at(0).toInt(), int(damagedFrames / 44100));
            QVERIFY(advance.errors.isEmpty());
        }
        const qint64 read = orlixtest::bytesReadSoFar() - readBefore;
        QVERIFY2(read < 16 << 20, qPrintable(QString("%1 bytes read").arg(read)));
        QVERIFY2(locateWhole(readCapture(out), joined) >= 0,
                 "the capture is the song's own audio and the next song's, joined, framed by silence");
    }

    // Seek, Stop or Pause while the second song is already decoded behind
    // the first but not heard: a jump drops it and joins it again at the
    // first one's new end; a pause keeps it. Either way the first song's end
    // runs into the second without a gap.
    void interruptedBeforeTheJoin_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QList<int>>("states");
        QTest::newRow("seek to the start") << "seek" << QList<int>({1, 3, 3});
        QTest::newRow("stop, play") << "stop" << QList<int>({1, 0, 1, 3, 3});
        QTest::newRow("pause, play") << "pause" << QList<int>({1, 2, 1, 3, 3});
    }
    void interruptedBeforeTheJoin()
    {
        QFETCH(QString, action);
        QFETCH(QList<int>, states);
        Pcm joined = firstRef;
        joined.insert(joined.end(), secondRef.begin(), secondRef.end());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {second});
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            // The queued song goes into the ring at once; act well before
            // the first song's tail has played.
            QVERIFY(QTest::qWaitFor([&] { return advance.endings == 1; }, 10000));
            QTest::qWait(20);
            QCOMPARE(spies.states(), QList<int>{1}); // the join is not heard yet
            if (action == "seek") {
                player.InputSeek(0, 400);
            } else if (action == "stop") {
                player.Stop();
                QTRY_COMPARE(spies.lastState(), 0);
                player.Play();
            } else {
                player.Pause();
                QTRY_COMPARE(spies.lastState(), 2);
                QTest::qWait(300);
                player.Play();
            }
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= states.size(), 20000);
            QTest::qWait(150);
            QCOMPARE(spies.states(), states);
        }
        const Pcm cap = readCapture(out);
        if (action == "pause") {
            QVERIFY(withoutSilence(cap) == joined);
            return;
        }
        // The second song's start, right behind the whole first song, and
        // its end followed by silence only.
        const std::size_t firstFrames = firstRef.size() / 2, secondFrames = secondRef.size() / 2;
        const long join = findFrames(cap, secondRef, 0, 4096);
        QVERIFY(join >= static_cast<long>(firstFrames));
        QVERIFY(std::equal(joined.begin(), joined.end(), cap.begin() + (join - static_cast<long>(firstFrames)) * 2));
        QVERIFY(allZero(cap, static_cast<std::size_t>(join) + secondFrames, cap.size() / 2));
    }

    // The choice changed after the second song went into the ring (the
    // list was edited): the new choice follows the first song instead, or,
    // cleared, the first song ends as usual.
    void requeuedBeforeTheJoin_data()
    {
        QTest::addColumn<bool>("clear");
        QTest::newRow("another song") << false;
        QTest::newRow("nothing") << true;
    }
    void requeuedBeforeTheJoin()
    {
        QFETCH(bool, clear);
        const Pcm otherRef = samples(orlixtest::decodeWithMpg123(other));
        Pcm expected = firstRef;
        if (!clear)
            expected.insert(expected.end(), otherRef.begin(), otherRef.end());
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {second});
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            QVERIFY(QTest::qWaitFor([&] { return advance.endings == 1; }, 10000));
            QTest::qWait(20);
            advance.queue = clear ? QStringList() : QStringList{other};
            player.InputQueueNext(clear ? QByteArray() : other.toLocal8Bit());
            const QList<int> states = clear ? QList<int>({1, 3}) : QList<int>({1, 3, 3});
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= states.size(), 15000);
            QTest::qWait(300);
            QCOMPARE(spies.states(), states);
        }
        QVERIFY(locateWhole(readCapture(out), expected) >= 0);
    }

    // Another song opened while the second one is queued (a double-click
    // near the end): it plays, and nothing of the queued one is heard.
    void otherOpenDropsTheQueued()
    {
        const Pcm otherRef = samples(orlixtest::decodeWithMpg123(other));
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            int endings = 0;
            connect(&player, &TXaudioPlayer::OnNotifyInputEnding, this, [&] {
                if (++endings == 1)
                    player.InputQueueNext(second.toLocal8Bit());
            });
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            QVERIFY(QTest::qWaitFor([&] { return endings == 1; }, 10000));
            QTest::qWait(20);
            player.InputOpen(other.toLocal8Bit());
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 10000);
            QTest::qWait(150);
            QCOMPARE(spies.states(), QList<int>({1, 3}));
            QCOMPARE(endings, 2);
        }
        const Pcm cap = readCapture(out);
        QVERIFY(findFrames(cap, secondRef, secondRef.size() / 4, 1024) < 0);
        const long at = findFrames(cap, otherRef, 0, 1024);
        QVERIFY(at > 0);
        QVERIFY(std::equal(otherRef.begin(), otherRef.end(), cap.begin() + at * 2));
        QVERIFY(allZero(cap, static_cast<std::size_t>(at) + otherRef.size() / 2, cap.size() / 2));
    }

    // A queued song that cannot be opened: the first one ends as usual
    // once its last sample has played, and the failure is told when the
    // window then opens that song.
    void queuedSongThatFailsEndsAsUsual()
    {
        const QString missing = dir.filePath("gone.mp3");
        const QString out = capturePath();
        routeOutput(orlix::OutputChoice::S16, out);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            Advance advance(player, out, {missing});
            player.InputOpen(first.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().size() >= 3, 15000);
            QTest::qWait(100);
            QCOMPARE(spies.states(), QList<int>({1, 3, 0}));
            QCOMPARE(advance.errors, QStringList{missing});
        }
        QVERIFY(locateWhole(readCapture(out), firstRef) >= 0);
    }
};

QTEST_GUILESS_MAIN(EngineGaplessTest)
#include "tst_engine_gapless.moc"
