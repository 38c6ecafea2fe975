// The mixer and equalizer windows over a recording engine: what they send
// for user moves and engine reports, the band table, the level bars' scale.
#include "RecordingPlayer.h"
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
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
#include <cstring>

namespace {
// Also notes the level bars' scale at the moment each equalizer command
// arrives, to tell the order of the two steps of the check box.
class OrderingPlayer : public RecordingPlayer {
public:
    QList<int> barMaxAtEqualizer;
    void SetCodecEqualizer(const orlix::XA_EqualizerInfo* info) override
    {
        barMaxAtEqualizer << (Form2 ? Form2->left->max() : -1);
        RecordingPlayer::SetCodecEqualizer(info);
    }
};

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
    static const int sliderOfBand[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                         12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15,
                                         15, 16, 16, 16, 16, 16, 16, 16, 16, 16};
    QList<int> out;
    for (int block = 0; block < 2; ++block)
        for (int band = 0; band < 32; ++band)
            out << sliders[sliderOfBand[band] - 1];
    return out;
}

// Reports are applied on the next turn of the event loop.
void deliverReports()
{
    QCoreApplication::sendPostedEvents(Form3, QEvent::MetaCall);
}

void clickCenter(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}
} // namespace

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
    void muteClicks();
    void closeLabelHidesAndKeepsState();

    void bandTable_data();
    void bandTable();
    void everySliderCoversItsBands();
    void userMoveOfBandSlider();
    void uncheckedSendsNullAndLeavesBarsAlone();
    void checkBoxSendsFirstThenSetsScale();
};

void TestMixerEqualizer::initTestCase()
{
    engine = new OrderingPlayer;
    CreateWindowSet(engine);
    QVERIFY(Form2 && Form3 && Form4);
    QVERIFY(Form2->player == engine);
}

void TestMixerEqualizer::cleanupTestCase()
{
    DestroyWindowSet();
}

void TestMixerEqualizer::init()
{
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
    QCOMPARE(Form3->pos(), QPoint(-24, 363));
    QCOMPARE(Form4->pos(), QPoint(127, 263));
    QCOMPARE(Form3->size(), QSize(272, 225));
    QCOMPARE(Form4->size(), QSize(476, 134));
    QVERIFY(Form3->windowFlags().testFlags(Qt::Tool | Qt::FramelessWindowHint));
    QCOMPARE(Form3->parentWidget(), static_cast<QWidget*>(Form2));

    QCOMPARE(Form3->SlideBar1->position(), 1);
    QCOMPARE(Form3->SlideBar2->position(), 1);
    QCOMPARE(Form3->SlideBar3->position(), 50);
    QCOMPARE(Form3->SlideBar3->orientation(), TSlideBar::orHorizontal);
    QCOMPARE(Form3->SlideBar1->geometry(), QRect(49, 60, 13, 90));
    QCOMPARE(Form3->SlideBar3->geometry(), QRect(120, 149, 96, 14));
    QCOMPARE(Form3->lcd3->geometry(), QRect(156, 136, 22, 11));
    for (auto* lcd : {Form3->lcd1, Form3->lcd2, Form3->lcd3})
        QCOMPARE(lcd->value(), 0);
    QVERIFY(!Form3->CheckBox1->isChecked());
    QCOMPARE(Form3->CheckBox1->geometry(), QRect(105, 130, 12, 12));
    QCOMPARE(Form3->GlowLabel1->geometry(), QRect(107, 26, 8, 16));
    QCOMPARE(Form3->Label1->text() + Form3->Label2->text() + Form3->Label3->text() + Form3->Label4->text(),
             QString("Mute"));
    QCOMPARE(Form3->SlideBar1->parentWidget(), static_cast<QWidget*>(Form3->PlasmaForm1));

    const int lefts[16] = {30, 56, 82, 108, 133, 159, 185, 211, 237, 263, 289, 315, 340, 366, 392, 418};
    for (int n = 1; n <= 16; ++n) {
        QCOMPARE(Form4->slider(n)->geometry(), QRect(lefts[n - 1], 24, 5, 90));
        QCOMPARE(Form4->slider(n)->position(), 50);
    }
    QCOMPARE(Form4->slider(16), Form4->SlideBar16);
    QVERIFY(!Form4->CheckBox1->isChecked());
    QCOMPARE(Form4->CheckBox1->geometry(), QRect(446, 102, 12, 12));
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
    QTest::mouseClick(balance, Qt::LeftButton, {}, QPoint(0, balance->height() / 2));
    QCOMPARE(balance->position(), 0);
    QCOMPARE(engine->take(), QStringList{volume(0, 255, 255)});
    QCOMPARE(Form3->lcd3->value(), 0);

    // Master dragged from the bottom to beyond the top.
    TSlideBar* master = Form3->SlideBar1;
    QTest::mousePress(master, Qt::LeftButton, {}, QPoint(6, 86));
    for (int y = 70; y >= -20; y -= 15)
        QTest::mouseMove(master, QPoint(6, y));
    QTest::mouseRelease(master, Qt::LeftButton, {}, QPoint(6, -20));
    QCOMPARE(master->position(), 100);
    QCOMPARE(Form3->lcd1->value(), 100);
    const QStringList sent = engine->take();
    QVERIFY(sent.size() >= 4);
    QCOMPARE(sent.last(), volume(255, 255, 100));
    for (const QString& c : sent)
        QVERIFY2(c.startsWith("SetOutputVolume 255 255 "), qPrintable(c));

    // PCM one step up by key.
    TSlideBar* pcm = Form3->SlideBar2;
    pcm->setFocus();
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
    QTest::newRow("master equal to the slider") << 1 << 37 << 37 << 37;
    QTest::newRow("master 0") << 1 << 60 << 0 << 0;
    QTest::newRow("PCM 150 is not taken") << 2 << 64 << 150 << 64;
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
    lcd[which]->setValue(-1);   // to see the read-out refreshed
    engine->take();

    const quint8 value = quint8(reported);
    if (which == 1)
        emit engine->OnNotifyOutputMasterLevel(value);
    else if (which == 2)
        emit engine->OnNotifyOutputPcmLevel(value);
    else
        emit engine->OnNotifyOutputBalance(value);
    deliverReports();

    QCOMPARE(slider[which]->position(), shown);
    QCOMPARE(lcd[which]->value(), shown);
    const QString expected = which == 1 ? volume(255, 255, shown)
                           : which == 2 ? volume(255, shown, 255)
                                        : volume(shown, 255, 255);
    QCOMPARE(engine->take(), QStringList{expected});
}

void TestMixerEqualizer::notificationsMoveHiddenSliders()
{
    Form3->hide();
    emit engine->OnNotifyOutputMasterLevel(100);
    emit engine->OnNotifyOutputPcmLevel(100);
    emit engine->OnNotifyOutputBalance(50);
    deliverReports();
    QCOMPARE(Form3->SlideBar1->position(), 100);
    QCOMPARE(Form3->SlideBar2->position(), 100);
    QCOMPARE(Form3->SlideBar3->position(), 50);
    QCOMPARE(Form3->lcd3->value(), 50);
    QCOMPARE(engine->take(), (QStringList{volume(255, 255, 100), volume(255, 100, 255), volume(50, 255, 255)}));
}

void TestMixerEqualizer::reportsArrivingTogetherApplyTheNewest()
{
    // Reports of levels the user has already moved past: only the newest
    // counts, and it goes back once.
    Form3->SlideBar1->setPosition(20);
    Form3->SlideBar2->setPosition(64);
    engine->take();
    emit engine->OnNotifyOutputMasterLevel(40);
    emit engine->OnNotifyOutputPcmLevel(150);
    emit engine->OnNotifyOutputMasterLevel(30);
    QCOMPARE(Form3->SlideBar1->position(), 20);
    QCOMPARE(engine->take(), QStringList{});
    deliverReports();
    QCOMPARE(Form3->SlideBar1->position(), 30);
    QCOMPARE(Form3->lcd1->value(), 30);
    QCOMPARE(Form3->SlideBar2->position(), 64);
    QCOMPARE(engine->take(), (QStringList{volume(255, 255, 30), volume(255, 64, 255)}));
    deliverReports();
    QCOMPARE(engine->take(), QStringList{});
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

    clickCenter(Form3->GlowLabel1);
    clickCenter(Form4->GlowLabel1);
    QVERIFY(!Form3->isVisible());
    QVERIFY(!Form4->isVisible());
    QCOMPARE(engine->take(), QStringList{});   // playback not touched

    Form3->show();
    Form4->show();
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
    const QPoint beside = s->geometry().topLeft() + QPoint(-2, 1);
    QTest::mousePress(Form4->PlasmaForm1, Qt::LeftButton, {}, beside);
    QVERIFY(s->position() > 90);
    QTest::mouseMove(Form4->PlasmaForm1, beside + QPoint(0, 100));
    QTest::mouseRelease(Form4->PlasmaForm1, Qt::LeftButton, {}, beside + QPoint(0, 100));
    QCOMPARE(s->position(), 0);
    QCOMPARE(Form4->pos(), QPoint(127, 263));   // the window was not dragged

    QList<int> positions(16, 50);
    positions[2] = 0;
    const QStringList sent = engine->take();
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
    positions[6] = 20;
    QCOMPARE(engine->take(), QStringList{equalizerLine(expectedRecord(positions))});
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
    QCOMPARE(engine->barMaxAtEqualizer, (QList<int>{100, 220}));
    QCOMPARE(Form2->left->max(), 100);
    QCOMPARE(Form2->right->max(), 100);
}

QTEST_MAIN(TestMixerEqualizer)
#include "tst_mixer_equalizer.moc"
