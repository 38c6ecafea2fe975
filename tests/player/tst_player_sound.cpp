// The transport through the real windows and the real engine, heard through
// SDL's disk driver: an album played without gaps by the end-of-song
// advance, a missing song passed over, and Stop meaning "from the start".
#include "SoundStart.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TImgBtn.h"
#include "widgets/TTrackBar.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <random>
#include <QtTest>

using namespace enginetest;

class TstPlayerSound : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString first, second, low, high;

    bool start(const QStringList& songs, const QString& capture)
    {
        return startWithSongs(QDir(dir.path()), songs, capture);
    }
    static void waitForEnd() { QTRY_COMPARE_WITH_TIMEOUT(Form2->infotext->text(), QString("End"), 20000); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The tracks of an album recorded without pauses.
        const QStringList halves = orlixtest::makeAlbumHalves(dir.path(), 4.0, 2.1, {"sine", "200-900"});
        QCOMPARE(halves.size(), 2);
        first = halves[0];
        second = halves[1];
        low = orlixtest::makeMp3(dir.path(), "low", 1.0, {"-b", "128"}, {"sine", "440"});
        high = orlixtest::makeMp3(dir.path(), "high", 1.0, {"-b", "128"}, {"sine", "1200"});
        QVERIFY(!low.isEmpty() && !high.isEmpty());
    }
    void cleanup() { DestroyWindowSet(); }

    // The two decodes joined end to end, nothing missing, added or repeated
    // at the join; the second song is the selected one once it is heard.
    void albumPlaysWithoutGaps()
    {
        const QString out = dir.filePath("album.raw");
        if (!start({first, second}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        QTRY_COMPARE_WITH_TIMEOUT(Form1->list->selectedIndex(), 1, 20000);
        waitForEnd();
        DestroyWindowSet();

        Pcm joined = samples(orlixtest::decodeWithMpg123(first));
        const Pcm tail = samples(orlixtest::decodeWithMpg123(second));
        joined.insert(joined.end(), tail.begin(), tail.end());
        const Pcm heard = withoutSilence(readCapture(out));
        joined = withoutSilence(joined);
        QCOMPARE(heard.size(), joined.size());
        QVERIFY(heard == joined);
    }

    // Songs that cannot be opened in the middle of the list (a missing file,
    // random bytes) are passed over without a gap: the song after them
    // follows the one before directly, and the list ends as usual.
    void unopenableSongsArePassedOverWithoutAGap()
    {
        const QString out = dir.filePath("missing.raw");
        const QString junk = dir.filePath("junk.mp3");
        QFile j(junk);
        QVERIFY(j.open(QIODevice::WriteOnly));
        QByteArray noise(300000, '\0');
        std::mt19937 random(7);
        for (char& byte : noise)
            byte = char(random() & 0xFF);
        j.write(noise);
        j.close();
        if (!start({low, dir.filePath("gone.mp3"), junk, high}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        waitForEnd();
        QCOMPARE(Form1->list->selectedIndex(), 3);
        DestroyWindowSet();

        const Pcm heard = readCapture(out);
        const Pcm a = samples(orlixtest::decodeWithMpg123(low));
        const Pcm c = samples(orlixtest::decodeWithMpg123(high));
        const long at = findFrames(heard, a, a.size() / 4) - long(a.size() / 4);
        const long ct = findFrames(heard, c, c.size() / 4) - long(c.size() / 4);
        QVERIFY2(at >= 0 && ct > at, "both songs are heard, in order");
        QCOMPARE(ct, at + long(a.size() / 2));
    }

    // Stop means the next Play starts at the beginning, even when the place
    // was moved while stopped.
    void stopThenPlayStartsAtTheBeginning()
    {
        const QString out = dir.filePath("rewind.raw");
        if (!start({low}, out))
            QSKIP("the engine has no output");
        TTrackBar* bar = Form2->slidebar1;
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, bar->height() / 2));
        QVERIFY(bar->position() > 200);
        Form2->ImgBtn2Click();
        QTest::qWait(200);   // the seek and the stop reach the engine
        Form2->ImgBtn5Click();
        waitForEnd();
        DestroyWindowSet();

        const Pcm heard = withoutSilence(readCapture(out));
        const Pcm song = samples(orlixtest::decodeWithMpg123(low));
        QVERIFY(heard.size() >= 4096 * 2);
        QVERIFY2(std::equal(song.begin(), song.begin() + 4096 * 2, heard.begin()), "heard from the first sample");
    }

    // A click on another entry shortly before the end only selects it: the
    // song after the one playing follows it without a gap, and both
    // windows show it playing.
    void clickBeforeTheEndOnlySelects_data()
    {
        QTest::addColumn<int>("beforeEndMs");
        QTest::addColumn<int>("clicked");
        QTest::newRow("the last entry, 300 ms before") << 300 << 2;
        QTest::newRow("the last entry, 600 ms before") << 600 << 2;
        QTest::newRow("the first entry, 300 ms before") << 300 << 0;
    }
    void clickBeforeTheEndOnlySelects()
    {
        QFETCH(int, beforeEndMs);
        QFETCH(int, clicked);
        const QString out = dir.filePath("click.raw");
        if (!start({low, high, low}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form2->core->position()->lengthMs() > 0
                                     && Form2->core->position()->positionMs()
                                            >= Form2->core->position()->lengthMs() - beforeEndMs,
                                 10000);
        Form1->list->selectItem(clicked);
        QTRY_COMPARE_WITH_TIMEOUT(Form2->core->playlist()->current(), 1, 5000);
        QCOMPARE(Form2->infotext->text(), QString("Playing"));
        QCOMPARE(Form2->transport->state(), orlix::PlayState::Playing);
        QVERIFY(Form2->ImgBtn3->isEnabled() && Form1->ImgBtn4->isEnabled());
        QCOMPARE(Form1->list->selectedIndex(), 1);   // the selection follows the song
        DestroyWindowSet();

        const Pcm heard = readCapture(out);
        const Pcm a = samples(orlixtest::decodeWithMpg123(low));
        const Pcm b = samples(orlixtest::decodeWithMpg123(high));
        const long at = findFrames(heard, a, a.size() / 4) - long(a.size() / 4);
        const long bt = findFrames(heard, b, 0, 1024);
        QVERIFY2(at >= 0 && bt > at, "both songs are heard, in order");
        QCOMPARE(bt, at + long(a.size() / 2));
    }

    // An action just after the engine has gone on to the next song without
    // a gap, before its report of that has arrived: it applies to the song
    // heard, and the audio, the display and both windows agree.
    void actionsJustAfterTheJoin_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("afterMs");
        for (const char* action : {"stop", "pause", "previous"})
            for (int ms : {0, 50, 150, 250})
                QTest::addRow("%s at +%d ms", action, ms) << QString(action) << ms;
    }
    void actionsJustAfterTheJoin()
    {
        QFETCH(QString, action);
        QFETCH(int, afterMs);
        const QString out = dir.filePath("join.raw");
        if (!start({low, high}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        QElapsedTimer waited;
        waited.start();
        while (!Form2->player->queuedInputHeard() && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QVERIFY(Form2->player->queuedInputHeard());
        QElapsedTimer heardFor;
        heardFor.start();
        QThread::msleep(afterMs);   // no events: the report of the join waits
        const qint64 pressedAt = heardFor.elapsed();
        if (action == "stop")
            Form2->ImgBtn2Click();
        else if (action == "pause")
            Form2->ImgBtn3Click();
        else
            Form2->ImgBtn6Click();
        QTest::qWait(300);

        const QString stopped = "play:on,on pause:off,off stop:on,on";
        const QString running = "play:off,off pause:on,on stop:on,on";
        auto buttons = [] {
            auto f = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
            return QStringLiteral("play:%1,%2 pause:%3,%4 stop:%5,%6")
                .arg(f(Form2->ImgBtn5->isEnabled()), f(Form1->ImgBtn3->isEnabled()), f(Form2->ImgBtn3->isEnabled()),
                     f(Form1->ImgBtn4->isEnabled()), f(Form2->ImgBtn2->isEnabled()), f(Form1->ImgBtn5->isEnabled()));
        };
        if (action == "previous") {
            QCOMPARE(Form1->list->selectedIndex(), 0);   // back to the first song
            QCOMPARE(Form2->infotext->text(), QString("Playing"));
            QCOMPARE(buttons(), running);
            waitForEnd();
        } else {
            QTest::qWait(1200);   // and it stays so
            QCOMPARE(Form1->list->selectedIndex(), 1);   // the song heard when it was pressed
            QCOMPARE(Form2->infotext->text(), action == "stop" ? QString("Stopped") : QString("Paused"));
            QCOMPARE(buttons(), action == "stop" ? stopped : running);
        }
        DestroyWindowSet();

        const Pcm heard = withoutSilence(readCapture(out));
        const Pcm first = samples(orlixtest::decodeWithMpg123(low));
        const std::size_t songFrames = first.size() / 2;
        // How much of the second song was heard: all of what follows the
        // first song, or, for Previous, what lies between its two plays.
        long secondFrames = static_cast<long>(heard.size() / 2) - static_cast<long>(songFrames);
        if (action == "previous") {
            const long again = findFrames(heard, first, songFrames / 4);
            QVERIFY(again >= 0);
            const std::size_t from = std::min<std::size_t>(heard.size(), (again + songFrames) * 2);
            const long found = findFrames(Pcm(heard.begin() + from, heard.end()), first, songFrames / 4);
            QVERIFY2(found >= 0, "the first song is heard again");
            secondFrames = static_cast<long>(from / 2) + found - static_cast<long>(songFrames / 4)
                           - static_cast<long>(songFrames);
        }
        // After the press, no more than what the output had already been
        // given, as at any other moment of a song.
        const long afterPress = secondFrames * 1000 / 44100 - pressedAt;
        QVERIFY2(afterPress < 90, qPrintable(QString("%1 ms of the second song after the press").arg(afterPress)));
    }
};

QTEST_MAIN(TstPlayerSound)
#include "tst_player_sound.moc"
