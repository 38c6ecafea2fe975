// The transport through the real windows and the real engine, heard through
// SDL's disk driver: an album played without gaps by the end-of-song
// advance, a missing song passed over, and Stop meaning "from the start".
#include "../engine/EngineHarness.h"
#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TTrackBar.h"

#include <QFile>
#include <QtTest>

using namespace enginetest;

class TstPlayerSound : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString first, second, low, high;

    // Starts the program's windows over the real engine with these songs
    // in list.txt, the output going to `capture`.
    bool start(const QStringList& songs, const QString& capture)
    {
        QByteArray list;
        for (const QString& s : songs)
            list += QFile::encodeName(s) + "\r\n";
        QFile f(dir.filePath("list.txt"));
        if (!f.open(QIODevice::WriteOnly) || f.write(list) != list.size())
            return false;
        f.close();
        orlix::playlistfile::setLocation(f.fileName());
        routeOutput(capture);
        CreateWindowSet(nullptr);
        return Form2->player->peakSource() != nullptr;
    }
    static void waitForEnd() { QTRY_COMPARE_WITH_TIMEOUT(Form2->infotext->text(), QString("End"), 20000); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // One recording cut in two, each half encoded with its encoder delay
        // and padding, as the tracks of an album recorded without pauses.
        const QString whole = orlixtest::makeWav(dir.path(), "whole", 4.0, {"sine", "200-900"});
        QVERIFY(!whole.isEmpty());
        for (const auto& [name, trim] : {std::pair{QString("first"), QStringList{"0", "2.1"}},
                                         std::pair{QString("second"), QStringList{"2.1"}}}) {
            const QString wav = dir.filePath(name + ".wav"), mp3 = dir.filePath(name + ".mp3");
            QVERIFY(orlixtest::run("sox", QStringList{whole, wav, "trim"} + trim));
            QVERIFY(orlixtest::run("lame", {"--quiet", wav, mp3}));
        }
        first = dir.filePath("first.mp3");
        second = dir.filePath("second.mp3");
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

    // A missing song in the middle of the list is passed over: the songs on
    // both sides of it are heard, and the list ends as usual.
    void missingSongIsPassedOver()
    {
        const QString out = dir.filePath("missing.raw");
        if (!start({low, dir.filePath("gone.mp3"), high}, out))
            QSKIP("the engine has no output");
        Form2->ImgBtn5Click();
        waitForEnd();
        QCOMPARE(Form1->list->selectedIndex(), 2);
        DestroyWindowSet();

        const Pcm heard = readCapture(out);
        const Pcm a = samples(orlixtest::decodeWithMpg123(low));
        const Pcm c = samples(orlixtest::decodeWithMpg123(high));
        const long at = findFrames(heard, a, a.size() / 4);
        const long ct = findFrames(heard, c, c.size() / 4);
        QVERIFY2(at >= 0 && ct > at, "both songs are heard, in order");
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
};

QTEST_MAIN(TstPlayerSound)
#include "tst_player_sound.moc"
