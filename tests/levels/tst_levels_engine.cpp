// The level display over the real engine: a tone on the left channel only,
// played through SDL's disk driver, read back by the bars and the scope.
#include "Fixtures.h"
#include "app/WindowSet.h"
#include "levels/VUMeter.h"
#include "playback/PlayerWindow.h"
#include "engine/XaudioPlayer.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TScope.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <cstring>

namespace {

struct Channels {
    int leftMax = 0, rightMax = 0;
    qint64 leftStart = -1;   // first frame the left meter can see (|value| >= 180)
};

Channels scan(const QByteArray& pcm)
{
    Channels c;
    const qint64 frames = pcm.size() / 4;
    for (qint64 i = 0; i < frames; ++i) {
        std::int16_t s[2];
        std::memcpy(s, pcm.constData() + i * 4, 4);
        const int l = std::abs(int(s[0])), r = std::abs(int(s[1]));
        c.leftMax = std::max(c.leftMax, l);
        c.rightMax = std::max(c.rightMax, r);
        if (c.leftStart < 0 && l >= 180)
            c.leftStart = i;
    }
    return c;
}

} // namespace

class TstLevelsEngine : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString mp3, disk;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // one second of silence, then one second of 440 Hz on the left only;
        // coded in plain stereo so the right channel stays silent
        mp3 = orlixtest::makeMp3(dir.path(), "lefttone", 1.0, {"-b", "192", "-m", "s"},
                                 {"sine", "440", "remix", "1", "0", "pad", "1"}, 44100, 2, -6.0);
        QVERIFY(!mp3.isEmpty());
        disk = dir.filePath("heard.raw");
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", disk.toLocal8Bit());
        TXaudioPlayer::setStartOutputFormat(orlix::OutputChoice::S16); // read as 16-bit
        orlix::playlistfile::setLocation(dir.filePath("list.txt"));
    }

    void toneOnTheLeftMovesTheLeftBarOnly()
    {
        CreateWindowSet(nullptr);
        if (!Form2->player->peakSource()) {
            DestroyWindowSet();
            QSKIP("the engine has no output to read");
        }
        const Channels song = scan(orlixtest::decodeWithMpg123(mp3));
        QVERIFY(song.leftStart > 40000);
        QCOMPARE(song.rightMax / 180, 0);

        Form2->show();   // the levels are read only while the window can show them
        Form1->AddSongs({QFile::encodeName(mp3)});
        Form1->ImgBtn2Click();   // Next opens it
        QElapsedTimer sincePlay;
        sincePlay.start();
        Form2->ImgBtn5Click();   // Play, and the meter opens

        int leftMax = 0, rightMax = 0;
        qint64 firstLeftMs = -1;
        while (sincePlay.elapsed() < 2600) {
            QTest::qWait(3);   // Timer1 ticks in here
            const int l = Form2->Vumeter1->LeftPeak, r = Form2->Vumeter1->RightPeak;
            QCOMPARE(Form2->Scope1->position(), l - r + 50);
            QCOMPARE(Form2->left->position(), std::min(l, 100));
            QCOMPARE(Form2->right->position(), std::min(r, 100));
            leftMax = std::max(leftMax, l);
            rightMax = std::max(rightMax, r);
            if (l > 0 && firstLeftMs < 0)
                firstLeftMs = sincePlay.elapsed();
        }
        Form2->ImgBtn2Click();
        DestroyWindowSet();   // closes the output, so the file is complete

        const Channels heard = scan(orlixtest::readFile(disk));
        QVERIFY(heard.leftStart >= 0);
        QCOMPARE(rightMax, 0);
        QCOMPARE(heard.rightMax / 180, 0);
        QVERIFY2(qAbs(leftMax - heard.leftMax / 180) <= 2,
                 qPrintable(QString("meter %1, heard %2").arg(leftMax).arg(heard.leftMax / 180)));
        QVERIFY(leftMax > 50);

        // The bar moves when the tone is heard: not while the tone is only
        // decoded ahead (the ring holds ~190 ms), and not long after. The
        // disk driver paces a little fast, hence some slack before.
        const qint64 toneMs = song.leftStart * 1000 / 44100;
        qInfo("left peak %d (heard %d), first seen %lld ms after Play, tone at %lld ms",
              leftMax, heard.leftMax / 180, firstLeftMs, toneMs);
        QVERIFY2(firstLeftMs >= toneMs - 30,
                 qPrintable(QString("peak at %1 ms, tone at %2 ms").arg(firstLeftMs).arg(toneMs)));
        QVERIFY2(firstLeftMs <= toneMs + 500,
                 qPrintable(QString("peak at %1 ms, tone at %2 ms").arg(firstLeftMs).arg(toneMs)));
    }
};

QTEST_MAIN(TstLevelsEngine)
#include "tst_levels_engine.moc"
