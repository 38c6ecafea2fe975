// The mixer and equalizer windows over a recording engine: what they send
// for user moves and engine reports, the band table, the level bars' scale.
#include "RecordingPlayer.h"
#include "layout/Layout.h"
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "core/Equalizer.h"
#include "core/Player.h"
#include "playback/PlayerWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TLEDIndicator.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TSlideBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Also notes the level bars' scale at the moment each equalizer command
// arrives, to tell the order of the two steps of the check box. Like the
// engine, it holds the three levels and reports each change; the reports
// wait, in order, until echo() delivers them.
class OrderingPlayer : public RecordingPlayer {
public:
    // Holds one entry per equalizer command, in the order they arrive, with -1 when a command
    // comes while Form2 is null. The scale has to be noted inside the call, since a test looking
    // afterwards would find just the final one.
    QList<int> barMaxAtEqualizer;
    // Index 0 is unused, so slider numbers 1 to 3 index the array directly. A level sent is
    // compared with these values to decide whether it counts as a change.
    int level[4] = {0, 100, 100, 50};   // by slider: master, PCM, balance
    QList<QPair<int, int>> echoes;      // (slider, value), oldest first

    void SetCodecEqualizer(const orlix::XA_EqualizerInfo* info) override
    {
        barMaxAtEqualizer << (Form2 ? Form2->left->max() : -1);
        RecordingPlayer::SetCodecEqualizer(info);
    }
    // The arguments come as balance, PCM, master, and the array turns them into slider order. 255
    // leaves a level alone, and other values above 100 are held as 100. The call is recorded even
    // when nothing changes, but just a real change queues a report: sending master 40 twice gives
    // two calls and one echo.
    void SetOutputVolume(quint8 b, quint8 p, quint8 m) override
    {
        RecordingPlayer::SetOutputVolume(b, p, m);
        const quint8 sent[4] = {0, m, p, b};
        for (int slider = 1; slider <= 3; ++slider) {
            const int v = std::min<int>(sent[slider], 100);
            if (sent[slider] != 255 && v != level[slider]) {
                level[slider] = v;
                echoes.append({slider, v});
            }
        }
    }
    // The reports of the changes made so far arrive.
    void echo()
    {
        // The queue is emptied before the first report goes out, because a receiver may answer
        // with SetOutputVolume and append to echoes during the loop. Such new reports wait for the
        // next echo().
        const auto now = std::exchange(echoes, {});
        for (const auto& [slider, value] : now)
            report(slider, value);
    }
    // A change made elsewhere (another program, the player's keys).
    void changeElsewhere(int slider, int value)
    {
        // The level is stored before the report, so a mixer that sends the same value back causes
        // no further echo. A report of 150 answered with 64 does cause one, since 64 differs from
        // the stored 150.
        level[slider] = value;
        report(slider, value);
    }

private:
    void report(int slider, int value)
    {
        if (slider == 1)
            emit OnNotifyOutputMasterLevel(quint8(value));
        else if (slider == 2)
            emit OnNotifyOutputPcmLevel(quint8(value));
        else
            emit OnNotifyOutputBalance(quint8(value));
    }
};
// The same object as the fixture's engine member, kept here for the free helper deliverReports().
OrderingPlayer* theEngine = nullptr;

// Builds the text of a recorded volume call in the engine's argument order, balance first and
// master last. A move of one slider has 255 in the other two places, as in volume(255, 255, 30)
// for master 30.
QString volume(int balance, int pcm, int master)
{
    return QString("SetOutputVolume %1 %2 %3").arg(balance).arg(pcm).arg(master);
}

QString equalizerLine(const QList<int>& bytes)
{
    QStringList s;
    for (int b : bytes)
        s << QString::number(b);
    return "SetCodecEqualizer " + s.join(',');
}

// The 64 bytes the record must hold for these slider positions (band table
// written out band by band, so it does not share the window's table).
QList<int> expectedRecord(const QList<int>& sliders)
{
    // Sliders 1 to 11 have one band each, 12 has two, 13 and 14 three each, 15 four and 16 nine,
    // which makes 11 + 2 + 3 + 3 + 4 + 9 = 32.
    static const int sliderOfBand[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                         12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,
                                         15, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    QList<int> out;
    // The 32 bands are written twice, left channel and then right, so band b sits at bytes b and b
    // + 32. Slider 12, for bands 11 and 12, fills bytes 11, 12, 43 and 44.
    for (int block = 0; block < 2; ++block)
        for (int band = 0; band < 32; ++band)
            out << sliders[sliderOfBand[band] - 1];
    return out;
}

// The engine's pending reports arrive, and what the mixer does with them
// on its next turns of the event loop is done, until all is quiet.
void deliverReports()
{
    // One round may not be enough: handling a report can send a level that differs from the
    // engine's, which queues another echo. The loop ends once a round leaves no echo behind, so it
    // relies on the mixer not answering its own reports with new values.
    do {
        theEngine->echo();
        // Delivers just the queued calls, for all receivers, without running the rest of the event
        // loop. This lets a test choose exactly when the mixer gets its turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    } while (!theEngine->echoes.isEmpty());
}

void wheelUp(QWidget* w)
{
    const QPointF at = QRectF(w->rect()).center();
    // An angle delta of 120 is one notch of an ordinary wheel, which the tests count as one step
    // of the slider. sendEvent() returns after the event is handled, so the new position can be
    // read at once.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void clickCenter(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

// Qt Test runs the slots in the order declared, and they share one engine and one set of windows.
// The test of the designed state must therefore stay first, and later ones depend on what earlier
// ones leave, such as an unchecked equalizer box and band sliders at 50.
class TestMixerEqualizer : public QObject {
    Q_OBJECT
    OrderingPlayer* engine = nullptr;

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void windowsStartAsDesigned();
    void userMovesSendOneSettingEach();
    void notificationsAreSentBackOnce_data();
    void notificationsAreSentBackOnce();
    void notificationsMoveHiddenSliders();
    void reportsArrivingTogetherApplyTheNewest();
    void stepsAheadOfTheirReportsStay_data();
    void stepsAheadOfTheirReportsStay();
    void muteClicks();
    void closeLabelHidesAndKeepsState();

    void bandTable_data();
    void bandTable();
    void everySliderCoversItsBands();
    void userMoveOfBandSlider();
    void uncheckedSendsNullAndLeavesBarsAlone();
    void checkBoxSendsFirstThenSetsScale();
    void windowShowsTheCoresEqualizer();
};

void TestMixerEqualizer::initTestCase()
{
    engine = theEngine = new OrderingPlayer;
    CreateWindowSet(engine);
    // When initTestCase() fails, Qt Test runs none of the test functions, so they can use the
    // three windows without checking for null.
    QVERIFY(Form2 && Form3 && Form4);
    QVERIFY(Form2->player == engine);
}

void TestMixerEqualizer::cleanupTestCase()
{
    DestroyWindowSet();
}

void TestMixerEqualizer::init()
{
    // Reports left over from the previous test go first, because handling them can send levels.
    // Taking the calls afterwards drops those too, so the test's own list starts empty.
    deliverReports();
    engine->take();
    engine->barMaxAtEqualizer.clear();
}

void TestMixerEqualizer::windowsStartAsDesigned()
{
    // Before anything has touched them: nothing sent, designed state.
    for (const QString& c : engine->calls)
        QVERIFY2(!c.startsWith("SetOutputVolume") && !c.startsWith("SetCodecEqualizer") &&
                     !c.startsWith("OutputMute") && !c.startsWith("OutputUnmute"),
                 qPrintable(c));

    QCOMPARE(Form3->windowTitle(), QString("Orlix Mixer"));
    QCOMPARE(Form4->windowTitle(), QString("Orlix Equalizer"));
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form4->isVisible());
    QCOMPARE(Form3->pos(), orlix::layout::mixer::kPlace);
    QCOMPARE(Form4->pos(), orlix::layout::equalizer::kPlace);
    QCOMPARE(Form3->size(), orlix::layout::mixer::kSize);
    QCOMPARE(Form4->size(), orlix::layout::equalizer::kSize);
    QVERIFY(Form3->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint));
    QCOMPARE(Form3->parentWidget(), static_cast<QWidget*>(Form2));

    QCOMPARE(Form3->SlideBar1->position(), 1);
    QCOMPARE(Form3->SlideBar2->position(), 1);
    QCOMPARE(Form3->SlideBar3->position(), 50);
    QCOMPARE(Form3->SlideBar3->orientation(), TSlideBar::orHorizontal);
    QCOMPARE(Form3->SlideBar1->geometry(), orlix::layout::mixer::SlideBar1);
    QCOMPARE(Form3->SlideBar3->geometry(), orlix::layout::mixer::SlideBar3);
    QCOMPARE(Form3->lcd3->geometry(), orlix::layout::mixer::lcd3);
    // The read-outs start at 0 although the sliders stand at 1, 1 and 50, so the two must be
    // checked separately here.
    for (auto* lcd : {Form3->lcd1, Form3->lcd2, Form3->lcd3})
        QCOMPARE(lcd->value(), 0);
    QVERIFY(!Form3->CheckBox1->isChecked());
    QCOMPARE(Form3->CheckBox1->geometry(), orlix::layout::mixer::CheckBox1);
    QCOMPARE(Form3->GlowLabel1->geometry(), orlix::layout::mixer::GlowLabel1);
    QCOMPARE(Form3->Label1->text() + Form3->Label2->text() + Form3->Label3->text() + Form3->Label4->text(),
             QString("Mute"));
    QCOMPARE(Form3->SlideBar1->parentWidget(), static_cast<QWidget*>(Form3->PlasmaForm1));

    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(Form4->slider(n)->geometry(), orlix::layout::equalizer::slideBar(n));
        QCOMPARE(Form4->slider(n)->position(), 50);
    }
    // Ties the numbered access to the named member and shows that slider() counts from 1, not 0.
    QCOMPARE(Form4->slider(16), Form4->SlideBar16);
    QVERIFY(!Form4->CheckBox1->isChecked());
    QCOMPARE(Form4->CheckBox1->geometry(), orlix::layout::equalizer::CheckBox1);
    QCOMPARE(Form4->Label1->text() + Form4->Label2->text(), QString("EQ"));
    QCOMPARE(Form2->left->max(), 100);
    QCOMPARE(Form2->right->max(), 100);
}

void TestMixerEqualizer::userMovesSendOneSettingEach()
{
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));

    // Balance slider to its left end.
    TSlideBar* balance = Form3->SlideBar3;
    // A click at x = 0 takes the slider from 50 to 0 in one jump, so exactly one command is
    // expected, with PCM and master left alone.
    QTest::mouseClick(balance, Qt::LeftButton, {}, QPoint(0, balance->height() / 2));
    QCOMPARE(balance->position(), 0);
    QCOMPARE(engine->take(), QStringList{volume(0, 255, 255)});
    QCOMPARE(Form3->lcd3->value(), 0);

    // Master dragged from the bottom to beyond the top.
    TSlideBar* master = Form3->SlideBar1;
    QTest::mousePress(master, Qt::LeftButton, {}, QPoint(6, 86));
    // Seven moves, from y = 70 to y = -20, the last two above the widget. The position must stop
    // at 100 there.
    for (int y = 70; y >= -20; y -= 15)
        QTest::mouseMove(master, QPoint(6, y));
    QTest::mouseRelease(master, Qt::LeftButton, {}, QPoint(6, -20));
    QCOMPARE(master->position(), 100);
    QCOMPARE(Form3->lcd1->value(), 100);
    const QStringList sent = engine->take();
    // The exact number of commands depends on which moves change the position, so just a lower
    // bound is checked, along with the last value.
    QVERIFY(sent.size() >= 4);
    QCOMPARE(sent.last(), volume(255, 255, 100));
    for (const QString& c : sent)
        QVERIFY2(c.startsWith("SetOutputVolume 255 255 "), qPrintable(c));

    // PCM one step up by key.
    TSlideBar* pcm = Form3->SlideBar2;
    pcm->setFocus();
    // The start is read rather than assumed, since the slider's place depends on what ran before.
    // The check of before + 1 needs a start below 100.
    const int before = pcm->position();
    QTest::keyClick(pcm, Qt::Key_Up);
    QCOMPARE(engine->take(), QStringList{volume(255, before + 1, 255)});
    QCOMPARE(Form3->lcd2->value(), before + 1);
}

void TestMixerEqualizer::notificationsAreSentBackOnce_data()
{
    QTest::addColumn<int>("which");   // 1 master, 2 PCM, 3 balance
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("reported");
    QTest::addColumn<int>("shown");
    QTest::newRow("master 37") << 1 << 1 << 37 << 37;
    // A report equal to the slider's position must still refresh the read-out and be sent back, so
    // the answer cannot depend on the slider moving.
    QTest::newRow("master equal to the slider") << 1 << 37 << 37 << 37;
    QTest::newRow("master 0") << 1 << 60 << 0 << 0;
    QTest::newRow("PCM 150 is not taken") << 2 << 64 << 150 << 64;
    // 101 and 100 frame the limit. Above it the slider keeps its place and the kept value goes
    // back, so 64 with a report of 101 gives "SetOutputVolume 255 64 255".
    QTest::newRow("PCM 101 is not taken") << 2 << 64 << 101 << 64;
    QTest::newRow("PCM 100") << 2 << 64 << 100 << 100;
    QTest::newRow("balance 0") << 3 << 50 << 0 << 0;
    QTest::newRow("balance 255 is not taken") << 3 << 70 << 255 << 70;
}

void TestMixerEqualizer::notificationsAreSentBackOnce()
{
    QFETCH(int, which);
    QFETCH(int, start);
    QFETCH(int, reported);
    QFETCH(int, shown);
    TSlideBar* slider[] = {nullptr, Form3->SlideBar1, Form3->SlideBar2, Form3->SlideBar3};
    TLEDIndicator* lcd[] = {nullptr, Form3->lcd1, Form3->lcd2, Form3->lcd3};
    slider[which]->setPosition(start);
    // The start position was itself sent to the engine. Its report has to be dealt with first, or
    // it would mix with the one under test.
    deliverReports();
    lcd[which]->setValue(-1);   // to see the read-out refreshed
    engine->take();

    engine->changeElsewhere(which, reported);
    // One turn and no echo() keeps the answer to this single report apart. In the rows that are
    // not taken the answer changes the engine's level and leaves an echo pending, which init()
    // delivers before the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

    QCOMPARE(slider[which]->position(), shown);
    QCOMPARE(lcd[which]->value(), shown);
    const QString expected = which == 1 ? volume(255, 255, shown)
                           : which == 2 ? volume(255, shown, 255)
                                        : volume(shown, 255, 255);
    QCOMPARE(engine->take(), QStringList{expected});
}

void TestMixerEqualizer::notificationsMoveHiddenSliders()
{
    // The sliders and read-outs must follow the engine while the window is hidden, so that it
    // shows the right levels when opened.
    Form3->hide();
    engine->changeElsewhere(1, 100);
    engine->changeElsewhere(2, 100);
    engine->changeElsewhere(3, 50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(Form3->SlideBar1->position(), 100);
    QCOMPARE(Form3->SlideBar2->position(), 100);
    QCOMPARE(Form3->SlideBar3->position(), 50);
    QCOMPARE(Form3->lcd3->value(), 50);
    QCOMPARE(engine->take(), (QStringList{volume(255, 255, 100), volume(255, 100, 255), volume(50, 255, 255)}));
}

void TestMixerEqualizer::reportsArrivingTogetherApplyTheNewest()
{
    // Changes made elsewhere in quick succession: only the newest counts,
    // and it goes back once.
    Form3->SlideBar1->setPosition(20);
    Form3->SlideBar2->setPosition(64);
    deliverReports();
    engine->take();
    engine->changeElsewhere(1, 40);
    engine->changeElsewhere(2, 150);
    // Master is reported as 40 and then 30 before the mixer gets a turn, so 40 must never be
    // applied or sent. The PCM report between them is out of range and must leave that slider at
    // 64.
    engine->changeElsewhere(1, 30);
    // Nothing has moved or been sent yet: a report is acted on in a queued call, not while the
    // signal is emitted.
    QCOMPARE(Form3->SlideBar1->position(), 20);
    QCOMPARE(engine->take(), QStringList{});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCOMPARE(Form3->SlideBar1->position(), 30);
    QCOMPARE(Form3->lcd1->value(), 30);
    QCOMPARE(Form3->SlideBar2->position(), 64);
    QCOMPARE(engine->take(), (QStringList{volume(255, 255, 30), volume(255, 64, 255)}));
    // The engine held 150 for PCM, so the 64 sent back counts as a change and is reported in turn.
    // That report must end the exchange, not start another round.
    deliverReports();
    QCOMPARE(engine->take(), QStringList{});
    QCOMPARE(Form3->SlideBar2->position(), 64);
}

void TestMixerEqualizer::stepsAheadOfTheirReportsStay_data()
{
    // After which steps the reports so far arrive, and after which the
    // mixer gets its next turn of the event loop.
    QTest::addColumn<int>("reportsEvery");
    QTest::addColumn<int>("turnEvery");
    QTest::newRow("reports and turns after each step") << 1 << 1;
    QTest::newRow("reports after each step, turns after every second") << 1 << 2;
    // Reports and turns fall out of step here: at the turn after step 3 the slider stands at 3
    // while the newest report says 2, and it must not be pulled back.
    QTest::newRow("reports after every second step, turns after every third") << 2 << 3;
    QTest::newRow("reports after every third step, turns after each") << 3 << 1;
    // All 20 reports arrive after the last step, while the turns after steps 7 and 14 find none to
    // handle.
    QTest::newRow("reports late together") << 20 << 7;
}

void TestMixerEqualizer::stepsAheadOfTheirReportsStay()
{
    QFETCH(int, reportsEvery);
    QFETCH(int, turnEvery);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    TSlideBar* master = Form3->SlideBar1;
    master->setFocus();

    // Home, Up, that step's report arrives, Up: the slider stays at 2.
    QTest::keyClick(master, Qt::Key_Home);
    deliverReports();
    engine->take();
    QTest::keyClick(master, Qt::Key_Up);
    // The report of 1 arrives here but is not acted on until the next turn, by which time the
    // second key press has moved the slider to 2. Applying it then would undo that step.
    engine->echo();
    QTest::keyClick(master, Qt::Key_Up);
    deliverReports();
    QCOMPARE(master->position(), 2);
    QCOMPARE(Form3->lcd1->value(), 2);
    QCOMPARE(engine->take(), (QStringList{volume(255, 255, 1), volume(255, 255, 2)}));

    // Home and 20 wheel steps up, the reports lagging behind.
    QTest::keyClick(master, Qt::Key_Home);
    deliverReports();
    engine->take();
    QStringList expected;
    for (int step = 1; step <= 20; ++step) {
        wheelUp(master);
        expected << volume(255, 255, step);
        if (step % reportsEvery == 0)
            engine->echo();
        if (step % turnEvery == 0)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    deliverReports();
    QCOMPARE(master->position(), 20);
    QCOMPARE(Form3->lcd1->value(), 20);
    QCOMPARE(engine->level[1], 20);
    // Exactly the 20 user steps may appear. A late report mistaken for an outside change would add
    // a command or move the slider back.
    QCOMPARE(engine->take(), expected);

    // A change made elsewhere still moves it, and goes back once.
    engine->changeElsewhere(1, 70);
    deliverReports();
    QCOMPARE(master->position(), 70);
    QCOMPARE(Form3->lcd1->value(), 70);
    QCOMPARE(engine->take(), QStringList{volume(255, 255, 70)});
    // Even to a level the mixer sent before.
    engine->changeElsewhere(1, 20);
    deliverReports();
    QCOMPARE(master->position(), 20);
}

void TestMixerEqualizer::muteClicks()
{
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    clickCenter(Form3->CheckBox1);
    QVERIFY(Form3->CheckBox1->isChecked());
    QCOMPARE(engine->take(), QStringList{"OutputMute"});
    clickCenter(Form3->CheckBox1);
    QVERIFY(!Form3->CheckBox1->isChecked());
    QCOMPARE(engine->take(), QStringList{"OutputUnmute"});
}

void TestMixerEqualizer::closeLabelHidesAndKeepsState()
{
    for (QWidget* w : {static_cast<QWidget*>(Form3), static_cast<QWidget*>(Form4)}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    Form3->SlideBar1->setPosition(42);
    Form4->SlideBar5->setPosition(77);
    engine->take();

    // The mouse comes over each "x", which glows, and clicks it.
    QList<QImage> unlit;
    for (TGlowLabel* x : {Form3->GlowLabel1, Form4->GlowLabel1}) {
        // The picture is taken before the mouse arrives. It is compared with the lit label now and
        // with the label after reopening, so the drawing is checked as well as the flag.
        unlit << x->grab().toImage();
        const QPointF at = QRectF(x->rect()).center();
        QEnterEvent enter(at, at, x->mapToGlobal(at));
        QCoreApplication::sendEvent(x, &enter);
        QVERIFY(x->glowing());
        QVERIFY(x->grab().toImage() != unlit.last());
    }
    clickCenter(Form3->GlowLabel1);
    clickCenter(Form4->GlowLabel1);
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form4->isVisible());
    QCOMPARE(engine->take(), QStringList{});   // playback not touched

    // Shown again, the mouse elsewhere: the "x" is not lit.
    Form3->show();
    Form4->show();
    // No leave event was sent to either label, so the glow has to end through the click, the
    // hiding or the showing of the window.
    QVERIFY(!Form3->GlowLabel1->glowing());
    QVERIFY(!Form4->GlowLabel1->glowing());
    QCOMPARE(Form3->GlowLabel1->grab().toImage(), unlit[0]);
    QCOMPARE(Form4->GlowLabel1->grab().toImage(), unlit[1]);
    QCOMPARE(Form3->SlideBar1->position(), 42);
    QCOMPARE(Form3->lcd1->value(), 42);
    QCOMPARE(Form4->SlideBar5->position(), 77);
    Form4->SlideBar5->setPosition(50);
}

void TestMixerEqualizer::bandTable_data()
{
    QTest::addColumn<int>("sliderNo");
    QTest::addColumn<int>("position");
    QTest::addColumn<QList<int>>("changedBytes");
    // Slider number 0 means that no slider is moved and the record keeps 50 in all 64 bytes.
    QTest::newRow("all at 50") << 0 << 0 << QList<int>{};
    QTest::newRow("SlideBar16 at 100") << 16 << 100
                                       << QList<int>{23, 24, 25, 26, 27, 28, 29, 30, 31,
                                                     55, 56, 57, 58, 59, 60, 61, 62, 63};
    QTest::newRow("SlideBar12 at 0") << 12 << 0 << QList<int>{11, 12, 43, 44};
    QTest::newRow("SlideBar1 at 100") << 1 << 100 << QList<int>{0, 32};
}

void TestMixerEqualizer::bandTable()
{
    QFETCH(int, sliderNo);
    QFETCH(int, position);
    QFETCH(QList<int>, changedBytes);

    for (int n = 1; n <= 16; ++n)
        Form4->slider(n)->setPosition(50);
    // The box stays checked from one row to the next, and a second click would turn the equalizer
    // off, hence the test before clicking.
    if (!Form4->CheckBox1->isChecked()) {
        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4));
        clickCenter(Form4->CheckBox1);
    }
    QVERIFY(Form4->CheckBox1->isChecked());
    if (sliderNo)
        Form4->slider(sliderNo)->setPosition(position);
    else
        Form4->ApplyEqualizer();

    QList<int> bytes(64, 50);
    for (int i : changedBytes)
        bytes[i] = position;
    // Resetting the sliders and checking the box may send commands as well. Each one carries the
    // whole record, so the last alone shows the final state.
    const QStringList sent = engine->take();
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last(), equalizerLine(bytes));
    QVERIFY(!engine->lastEqualizerNull);
}

void TestMixerEqualizer::everySliderCoversItsBands()
{
    if (!Form4->CheckBox1->isChecked())
        clickCenter(Form4->CheckBox1);
    QList<int> positions;
    for (int n = 1; n <= 16; ++n) {
        // The values run from 3 to 48, so none equals the resting 50 and a band tied to the wrong
        // slider shows up. Slider 12, for example, must put 36 in bytes 11, 12, 43 and 44.
        positions << 3 * n;   // a distinct value for each slider
        Form4->slider(n)->setPosition(3 * n);
    }
    QCOMPARE(engine->take().last(), equalizerLine(expectedRecord(positions)));
    QCOMPARE(0, std::memcmp(engine->lastEqualizer.left, engine->lastEqualizer.right, 32));
    for (int n = 1; n <= 16; ++n)
        Form4->slider(n)->setPosition(50);
    engine->take();
}

void TestMixerEqualizer::userMoveOfBandSlider()
{
    Form4->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form4));
    if (!Form4->CheckBox1->isChecked())
        clickCenter(Form4->CheckBox1);
    engine->take();

    // Press just beside the thin slider, near its top, and drag to the bottom.
    TSlideBar* s = Form4->SlideBar3;
    // Two pixels left of the slider, so the press lands on the form behind it. The form has to
    // hand the press and the drag on to the slider.
    const QPoint beside = s->geometry().topLeft() + QPoint(-2, 1);
    QTest::mousePress(Form4->PlasmaForm1, Qt::LeftButton, {}, beside);
    QVERIFY(s->position() > 90);
    QTest::mouseMove(Form4->PlasmaForm1, beside + QPoint(0, 100));
    QTest::mouseRelease(Form4->PlasmaForm1, Qt::LeftButton, {}, beside + QPoint(0, 100));
    QCOMPARE(s->position(), 0);
    QCOMPARE(Form4->pos(), orlix::layout::equalizer::kPlace);   // the window was not dragged

    QList<int> positions(16, 50);
    positions[2] = 0;
    const QStringList sent = engine->take();
    // The press takes the slider from 50 to above 90 and the drag takes it to 0, one command each.
    // The release at the same point changes nothing and must send nothing.
    QCOMPARE(sent.size(), 2);   // one per move
    QCOMPARE(sent.last(), equalizerLine(expectedRecord(positions)));
    s->setPosition(50);
}

void TestMixerEqualizer::uncheckedSendsNullAndLeavesBarsAlone()
{
    if (Form4->CheckBox1->isChecked())
        clickCenter(Form4->CheckBox1);
    QVERIFY(!Form4->CheckBox1->isChecked());
    QCOMPARE(Form2->left->max(), 100);
    engine->take();
    Form2->left->setMax(150);   // a value the box would never set
    Form2->right->setMax(150);

    Form4->SlideBar7->setPosition(90);
    Form4->SlideBar7->setPosition(20);
    QCOMPARE(engine->take(), (QStringList{"SetCodecEqualizer null", "SetCodecEqualizer null"}));
    QCOMPARE(Form2->left->max(), 150);
    QCOMPARE(Form2->right->max(), 150);

    // Checking the box sends the positions kept while it was off.
    Form2->left->setMax(100);
    Form2->right->setMax(100);
    clickCenter(Form4->CheckBox1);
    QList<int> positions(16, 50);
    // Slider 7 went to 90 and then 20 while the box was off, so just the last place may appear in
    // the record.
    positions[6] = 20;
    QCOMPARE(engine->take(), QStringList{equalizerLine(expectedRecord(positions))});
    // Puts back slider 7 at 50 and the box unchecked, the state the next test starts from.
    Form4->SlideBar7->setPosition(50);
    clickCenter(Form4->CheckBox1);
}

void TestMixerEqualizer::checkBoxSendsFirstThenSetsScale()
{
    Form4->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form4));
    QVERIFY(!Form4->CheckBox1->isChecked());
    engine->take();
    engine->barMaxAtEqualizer.clear();

    clickCenter(Form4->CheckBox1);
    QCOMPARE(engine->take(), QStringList{equalizerLine(QList<int>(64, 50))});
    QCOMPARE(engine->barMaxAtEqualizer, QList<int>{100});   // sent before the scale changed
    QCOMPARE(Form2->left->max(), 220);
    QCOMPARE(Form2->right->max(), 220);

    clickCenter(Form4->CheckBox1);
    QCOMPARE(engine->take(), QStringList{"SetCodecEqualizer null"});
    // The list holds both clicks. Unchecking sends its null while the bars still have 220, so the
    // command comes before the scale in both directions.
    QCOMPARE(engine->barMaxAtEqualizer, (QList<int>{100, 220}));
    QCOMPARE(Form2->left->max(), 100);
    QCOMPARE(Form2->right->max(), 100);
}

// Set elsewhere (the kept settings, a preset), the equalizer shows in the
// window as the user would have left it, and sends nothing twice.
void TestMixerEqualizer::windowShowsTheCoresEqualizer()
{
    orlix::Equalizer* eq = Form2->core->equalizer();
    QVERIFY(!Form4->CheckBox1->isChecked());
    engine->take();
    orlix::Equalizer::Bands bands;
    // Distinct values from 0 to 75 by array index. Slider n shows entry n - 1, so slider 7 must
    // stand at 30.
    for (int i = 0; i < 16; ++i)
        bands[std::size_t(i)] = 5 * i;
    eq->set(bands, true);
    // Up to 16 sliders and the box change to follow the core, yet one command is allowed: the
    // window must not send back what it is merely showing.
    QCOMPARE(engine->take().size(), 1);
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(Form4->slider(n)->position(), 5 * (n - 1));
    QVERIFY(Form4->CheckBox1->isChecked());
    QCOMPARE(Form2->left->max(), 220);
    QCOMPARE(Form2->right->max(), 220);

    bands.fill(50);
    eq->set(bands, false);
    QCOMPARE(engine->take(), QStringList{"SetCodecEqualizer null"});
    QCOMPARE(Form4->slider(7)->position(), 50);
    QVERIFY(!Form4->CheckBox1->isChecked());
    QCOMPARE(Form2->left->max(), 100);
}

// Creates a QApplication, which the widgets need, and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMixerEqualizer)
#include "tst_mixer_equalizer.moc"
