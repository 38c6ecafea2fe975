// The player window's level bars and scope, fed by Timer1Timer from the
// peak reader, with a test line of known peaks behind the mixer layer.
#include "AllocationCounter.h"
#include "FakePeaks.h"
#include "RecordingPlayer.h"
#include "app/WindowSet.h"
#include "levels/VUMeter.h"
#include "levels/WaveMixer.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TImgBtn.h"
#include "widgets/TScope.h"

#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>


using namespace orlix::winmm;

// Drives the player window's timer handler by hand against a test wave line and checks what
// reaches the two bars and the scope. Each test gets a new window set with a one-song playlist and
// a fresh two-channel line. The usual path is to press Play so the meter opens, set peaks, call
// Timer1Timer, then read the widgets. Play has to come before the tick, because a closed meter
// leaves the last levels standing. Two tests differ: one lets the real timer run, the other
// replaces the line with one that has no devices.
class TstPlayerLevels : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    FakePeaks peaks;
    QStringList messages;

    // The line holds a pointer to peaks, so a later setPeaks shows at the next tick without
    // attaching again.
    void attach(int channels = 2)
    {
        peaks.count = channels;
        AttachTestWaveOut({.channels = channels, .peaks = &peaks});
    }
    // Takes meter units, one being 180 sample steps. The largest used here, 182, gives 32760, just
    // inside the 16-bit limit of 32767.
    void setPeaks(int left, int right) { peaks.set(left * 180, right * 180); }

private slots:
    void init()
    {
        // One song, so that Play has something to play.
        QFile list(dir.filePath("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly) && list.write("/m/a.mp3\r\n") > 0);
        // Closing flushes the buffered line to disk before the path is handed on.
        list.close();
        orlix::playlistfile::setLocation(list.fileName());
        CreateWindowSet(new RecordingPlayer);
        Form2->Timer1->stop();   // the test does the ticking
        orlix::SetMeterMessageHook([this](const QString& t) { messages << t; });
        messages.clear();
        // Reset before attach, which writes the channel count into this same object.
        peaks = FakePeaks{};
        attach();
    }
    void cleanup()
    {
        DestroyWindowSet();
        // The hook captures this test object, so it must not stay installed after the test.
        orlix::SetMeterMessageHook({});
        // topLevelWidgets returns a list of its own, so deleting boxes inside the loop does not
        // disturb it. A box left open would be found by a later search.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w))
                delete w;
    }

    void ticksFeedBarsAndScope_data()
    {
        QTest::addColumn<int>("leftPeak");
        QTest::addColumn<int>("rightPeak");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("leftBar");
        QTest::addColumn<int>("rightBar");
        QTest::addColumn<int>("scope");
        QTest::newRow("equal") << 40 << 40 << 100 << 40 << 40 << 50;
        // The bar stops at its Max of 100, but the scope uses the raw peaks: 182 - 0 + 50 = 232.
        QTest::newRow("left loud, above Max") << 182 << 0 << 100 << 100 << 0 << 232;
        // The scope position may go below zero: 0 - 182 + 50 = -132.
        QTest::newRow("right loud, above Max") << 0 << 182 << 100 << 0 << 100 << -132;
        QTest::newRow("equalizer scale") << 182 << 150 << 220 << 182 << 150 << 82;
        QTest::newRow("at Max") << 100 << 99 << 100 << 100 << 99 << 51;
    }
    void ticksFeedBarsAndScope()
    {
        QFETCH(int, leftPeak);
        QFETCH(int, rightPeak);
        QFETCH(int, max);
        QFETCH(int, leftBar);
        QFETCH(int, rightBar);
        QFETCH(int, scope);
        Form2->left->setMax(max);
        Form2->right->setMax(max);
        Form2->ImgBtn5Click();   // Play opens the meter
        QVERIFY(messages.isEmpty());
        setPeaks(leftPeak, rightPeak);
        Form2->Timer1Timer();
        QCOMPARE(Form2->Vumeter1->LeftPeak, leftPeak);
        QCOMPARE(Form2->Vumeter1->RightPeak, rightPeak);
        QCOMPARE(Form2->left->position(), leftBar);
        QCOMPARE(Form2->right->position(), rightBar);
        QCOMPARE(Form2->Scope1->position(), scope);
    }

    void closedMeterKeepsTheLastLevels()
    {
        Form2->Timer1Timer();   // before any playback: 0, 0 and the base line
        QCOMPARE(Form2->left->position(), 0);
        QCOMPARE(Form2->Scope1->position(), 50);

        Form1->ImgBtn3Click();   // the playlist's Play opens the meter too
        QCOMPARE(OpenMixerCount(), 1);
        setPeaks(70, 30);
        Form2->Timer1Timer();
        Form1->ImgBtn5Click();   // and its Stop closes it
        QCOMPARE(OpenMixerCount(), 0);
        // These peaks arrive while the meter is closed, so the tick must not show them.
        setPeaks(5, 5);
        Form2->Timer1Timer();
        QCOMPARE(Form2->left->position(), 70);
        QCOMPARE(Form2->right->position(), 30);
        // Still the reading from before Stop: 70 - 30 + 50 = 90.
        QCOMPARE(Form2->Scope1->position(), 90);

        Form2->ImgBtn5Click();
        Form2->Timer1Timer();
        QCOMPARE(Form2->left->position(), 5);
        Form2->ImgBtn2Click();   // the player's Stop, twice
        Form2->ImgBtn2Click();
        QCOMPARE(OpenMixerCount(), 0);
    }

    void oneChannelLineLeavesTheRightBar()
    {
        Form2->ImgBtn5Click();
        setPeaks(10, 20);
        Form2->Timer1Timer();
        Form2->ImgBtn2Click();
        // Swapped while the meter is closed, so the next Play opens the one-channel line.
        attach(1);
        Form2->ImgBtn5Click();
        setPeaks(60, 90);
        Form2->Timer1Timer();
        QCOMPARE(Form2->left->position(), 60);
        // The 90 set for the right side is not read; 20 remains from the two-channel line, and the
        // scope uses it too.
        QCOMPARE(Form2->right->position(), 20);
        QCOMPARE(Form2->Scope1->position(), 60 - 20 + 50);
    }

    void sameReadingRepaintsNothingAndAllocatesNothing()
    {
        Form2->show();
        Form2->ImgBtn5Click();
        setPeaks(33, 44);
        Form2->Timer1Timer();
        // Delivers the pending paints first, so the counts below are a settled baseline.
        QCoreApplication::processEvents();
        const int leftPaints = Form2->left->paintCount();
        const int rightPaints = Form2->right->paintCount();
        QVERIFY(leftPaints > 0);

        const long before = allocations;
        for (int i = 0; i < 500; ++i)
            Form2->Timer1Timer();
        QCOMPARE(allocations - before, 0L);
        // Repaints are queued, so an unwanted one would only show in the counts after this.
        QCoreApplication::processEvents();
        QCOMPARE(Form2->left->paintCount(), leftPaints);
        QCOMPARE(Form2->right->paintCount(), rightPaints);

        // 33 fills 24.09 pixels and 34 fills 24.82, both 24 whole ones.
        setPeaks(34, 44);   // one more of 100 on 73 pixels moves no pixel: nothing to paint
        Form2->Timer1Timer();
        QCoreApplication::processEvents();
        QCOMPARE(Form2->left->position(), 34);
        QCOMPARE(Form2->left->paintCount(), leftPaints);

        // 40 fills 29.2 pixels, so the left bar's edge does move.
        setPeaks(40, 44);   // a change repaints its own bar only
        Form2->Timer1Timer();
        QCoreApplication::processEvents();
        QVERIFY(Form2->left->paintCount() > leftPaints);
        QCOMPARE(Form2->right->paintCount(), rightPaints);
    }

    // Timer1 ticks only while the meter is open and the window can be seen.
    void levelTimerRunsOnlyWhileSomethingCanChange()
    {
        Form2->show();
        QVERIFY(!Form2->Timer1->isActive());
        Form2->ImgBtn5Click();
        QVERIFY(Form2->Timer1->isActive());
        Form2->hide();
        QVERIFY(!Form2->Timer1->isActive());
        Form2->show();
        QVERIFY(Form2->Timer1->isActive());
        Form2->showMinimized();
        QVERIFY(!Form2->Timer1->isActive());
        Form2->showNormal();
        QVERIFY(Form2->Timer1->isActive());

        // Stop closes the meter; the tick after it leaves the bars as they are and stops
        setPeaks(70, 30);
        // Waits in the event loop, so Timer1 itself delivers this reading.
        QTRY_COMPARE(Form2->left->position(), 70);
        Form2->ImgBtn2Click();
        // Stop alone need not halt the timer at once, hence the wait for one more tick.
        QTRY_VERIFY(!Form2->Timer1->isActive());
        QCOMPARE(Form2->left->position(), 70);
    }

    void scopeClickTwiceLeavesItAsItWas()
    {
        TScope* scope = Form2->Scope1;
        QVERIFY(scope->active());
        QTest::mouseClick(scope, Qt::LeftButton);
        QVERIFY(!scope->active());
        // Either mouse button toggles the scope.
        QTest::mouseClick(scope, Qt::RightButton);
        QVERIFY(scope->active());
    }

    void noDeviceMessageIsModalWithoutBlocking()
    {
        // With no hook set, the message goes to a real box instead of the messages list.
        orlix::SetMeterMessageHook({});
        AttachTestWaveOut({.devices = 0});
        Form2->ImgBtn5Click();   // returns: the box does not hold the caller
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        QVERIFY(box);
        QCOMPARE(box->text(), QString("No Wave Devices to open"));
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        QCOMPARE(box->standardButtons(), QMessageBox::Ok);
        // Play disables its own button, which shows that playback started without a meter.
        QVERIFY(!Form2->ImgBtn5->isEnabled());   // Play went on
    }
};

QTEST_MAIN(TstPlayerLevels)
#include "tst_playerlevels.moc"
