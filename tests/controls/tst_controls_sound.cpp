// The mixer and equalizer driving the real engine: the output is captured
// by SDL's disk driver and measured.
#include "Fixtures.h"
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "engine/Gains.h"
#include "playback/PlayerWindow.h"
#include "engine/XaudioPlayer.h"
#include "widgets/TLEDIndicator.h"
#include "widgets/TSlideBar.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstring>

namespace {
constexpr double kToneSeconds = 0.6;

struct Level {
    double left = 0, right = 0;   // RMS over the steady middle of a tone
};

// A window set over a real engine whose output goes to a raw file.
struct Session {
    QString out;
    explicit Session(const QString& dir)
    {
        out = dir + "/" + QTest::currentTestFunction() + ".raw";
        qputenv("SDL_AUDIODRIVER", "disk");
        qputenv("SDL_DISKAUDIOFILE", out.toLocal8Bit());
        TXaudioPlayer::setStartOutputFormat(orlix::OutputChoice::S16); // read as 16-bit
        CreateWindowSet(new TXaudioPlayer);
    }
    ~Session() { DestroyWindowSet(); }
    TXaudioPlayer* player() const { return Form2->player; }

    // Plays a file to its end (the engine reports state 3).
    bool playToEnd(const QString& mp3)
    {
        QTest::qWait(100);   // a clear gap of silence before each tone
        QSignalSpy state(player(), &TXaudioPlayer::OnNotifyPlayerState);
        player()->InputOpen(mp3.toLocal8Bit());
        player()->Play();
        for (int waited = 0; waited < 8000; waited += 20) {
            for (const auto& args : state)
                if (args.at(0).value<orlix::EngineState>() == orlix::EngineState::Ended)
                    return true;
            QTest::qWait(20);
        }
        return false;
    }
};

// The captured output, split into its sounding stretches (separated by at
// least 20 ms of silence), each measured over its middle half.
QList<Level> tones(const QByteArray& raw)
{
    const auto* s = reinterpret_cast<const qint16*>(raw.constData());
    const qsizetype frames = raw.size() / 4;
    QList<Level> out;
    const qsizetype gap = 882;
    qsizetype i = 0;
    while (i < frames) {
        while (i < frames && std::abs(s[2 * i]) <= 2 && std::abs(s[2 * i + 1]) <= 2)
            ++i;
        if (i >= frames)
            break;
        const qsizetype start = i;
        qsizetype quiet = 0, end = i;
        for (; i < frames && quiet < gap; ++i) {
            if (std::abs(s[2 * i]) > 2 || std::abs(s[2 * i + 1]) > 2) {
                quiet = 0;
                end = i + 1;
            } else {
                ++quiet;
            }
        }
        if (end - start < 4410)   // shorter than 0.1 s: not one of our tones
            continue;
        const qsizetype a = start + (end - start) / 4, b = end - (end - start) / 4;
        double l = 0, r = 0;
        for (qsizetype k = a; k < b; ++k) {
            l += double(s[2 * k]) * s[2 * k];
            r += double(s[2 * k + 1]) * s[2 * k + 1];
        }
        out << Level{std::sqrt(l / (b - a)), std::sqrt(r / (b - a))};
    }
    return out;
}

double dB(double ratio) { return 20.0 * std::log10(ratio); }
} // namespace

class TestControlsSound : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString tone440, low, high;

private slots:
    void initTestCase();
    void slidersShowTheEngineLevelsAndTheLoopEnds();
    void fastDragSettles();
    void stepsAheadOfTheirReportsStay();
    void masterSliderFollowsTheCurve();
    void balanceZeroSilencesRight();
    void muteSilencesBoth();
    void equalizerRaisesLowTone();
};

void TestControlsSound::initTestCase()
{
    QVERIFY(dir.isValid());
    qputenv("SDL_DISKAUDIOFILE", (dir.path() + "/probe.raw").toLocal8Bit());
    {
        TXaudioPlayer probe;
        if (!probe.peakSource())
            QSKIP("the engine has no audio output here");
    }
    tone440 = orlixtest::makeMp3(dir.path(), "tone440", kToneSeconds);
    low = orlixtest::makeMp3(dir.path(), "low", kToneSeconds, {"-b", "192"}, {"sine", "60"});
    high = orlixtest::makeMp3(dir.path(), "high", kToneSeconds, {"-b", "192"}, {"sine", "8000"});
    QVERIFY(!tone440.isEmpty() && !low.isEmpty() && !high.isEmpty());
}

void TestControlsSound::slidersShowTheEngineLevelsAndTheLoopEnds()
{
    Session s(dir.path());
    QSignalSpy master(s.player(), &TXaudioPlayer::OnNotifyOutputMasterLevel);
    QSignalSpy pcm(s.player(), &TXaudioPlayer::OnNotifyOutputPcmLevel);
    QSignalSpy balance(s.player(), &TXaudioPlayer::OnNotifyOutputBalance);
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    QTRY_COMPARE(Form3->SlideBar2->position(), 100);
    QTRY_COMPARE(Form3->lcd3->value(), 50);
    QCOMPARE(Form3->SlideBar3->position(), 50);
    QCOMPARE(Form3->lcd1->value(), 100);
    QCOMPARE(Form3->lcd2->value(), 100);
    QCOMPARE(Form3->lcd3->value(), 50);

    // A report moves a slider, the slider sends it back, and that is all.
    QTest::qWait(100);
    QCOMPARE(master.count(), 1);
    QCOMPARE(pcm.count(), 1);
    QCOMPARE(balance.count(), 1);

    // A user's move is reported once and sent back without a further report.
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QTest::mouseClick(Form3->SlideBar2, Qt::LeftButton, {}, QPoint(6, 45));
    const int moved = Form3->SlideBar2->position();
    QVERIFY(moved < 100);
    QTRY_COMPARE(pcm.count(), 2);
    QTest::qWait(100);
    QCOMPARE(pcm.count(), 2);
    QCOMPARE(pcm.last().at(0).toInt(), moved);
    QCOMPARE(Form3->SlideBar2->position(), moved);
}

void TestControlsSound::fastDragSettles()
{
    // Several moves before the engine's reports of them come back: the
    // stale reports must not pull the slider back and forth for ever.
    Session s(dir.path());
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QSignalSpy master(s.player(), &TXaudioPlayer::OnNotifyOutputMasterLevel);

    TSlideBar* bar = Form3->SlideBar1;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(6, 30));
    QTest::mouseMove(bar, QPoint(6, 40));
    QTest::mouseMove(bar, QPoint(6, 50));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(6, 50));
    const int last = bar->position();
    QTest::qWait(300);
    const int settled = master.count();
    QTest::qWait(200);
    QCOMPARE(master.count(), settled);
    QVERIFY2(settled <= 6, qPrintable(QString::number(settled)));
    QCOMPARE(bar->position(), last);
    QCOMPARE(Form3->lcd1->value(), last);
}

void TestControlsSound::stepsAheadOfTheirReportsStay()
{
    // Quick key and wheel steps whose reports arrive between later steps:
    // no report of an older step moves the slider back.
    Session s(dir.path());
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QSignalSpy master(s.player(), &TXaudioPlayer::OnNotifyOutputMasterLevel);
    TSlideBar* bar = Form3->SlideBar1;
    bar->setFocus();
    auto reportsArrive = [&] { QCoreApplication::sendPostedEvents(s.player(), QEvent::MetaCall); };

    QTest::keyClick(bar, Qt::Key_Home);
    QTest::qWait(50);
    QTest::keyClick(bar, Qt::Key_Up);
    reportsArrive();
    QTest::keyClick(bar, Qt::Key_Up);
    QTest::qWait(100);
    QCOMPARE(bar->position(), 2);
    QCOMPARE(master.last().at(0).toInt(), 2);

    QTest::keyClick(bar, Qt::Key_Home);
    QTest::qWait(50);
    for (int step = 1; step <= 20; ++step) {
        const QPointF at = QRectF(bar->rect()).center();
        QWheelEvent wheel(at, bar->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        if (step % 2)
            reportsArrive();
        if (step % 3 == 0)
            QCoreApplication::sendPostedEvents(Form3, QEvent::MetaCall);
    }
    QTest::qWait(100);
    QCOMPARE(bar->position(), 20);
    QCOMPARE(Form3->lcd1->value(), 20);
    QCOMPARE(master.last().at(0).toInt(), 20);
    const int settled = master.count();
    QTest::qWait(100);
    QCOMPARE(master.count(), settled);
}

void TestControlsSound::masterSliderFollowsTheCurve()
{
    Session s(dir.path());
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    QVERIFY(s.playToEnd(tone440));

    // Drag the master slider down a little, by mouse.
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    TSlideBar* bar = Form3->SlideBar1;
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(6, 3));
    QTest::mouseMove(bar, QPoint(6, 14));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(6, 14));
    const int level = bar->position();
    QVERIFY2(level > 80 && level < 95, qPrintable(QString::number(level)));
    QTest::qWait(50);
    QVERIFY(s.playToEnd(tone440));
    // And to a quarter of the first level's sound, by a report.
    emit s.player()->OnNotifyOutputMasterLevel(76);
    QVERIFY(s.playToEnd(tone440));
    DestroyWindowSet();

    const QList<Level> t = tones(orlixtest::readFile(s.out));
    QCOMPARE(t.size(), 3);
    QVERIFY(t[0].left > 1000);
    const double expected = orlix::levelToGain(level);
    QVERIFY2(std::abs(t[1].left / t[0].left - expected) < 0.03,
             qPrintable(QString("%1 against %2 at level %3").arg(t[1].left / t[0].left).arg(expected).arg(level)));
    QVERIFY(std::abs(t[1].right / t[0].right - expected) < 0.03);
    QVERIFY2(std::abs(dB(t[2].left / t[0].left) - dB(orlix::levelToGain(76))) < 0.3,
             qPrintable(QString::number(dB(t[2].left / t[0].left))));
}

void TestControlsSound::balanceZeroSilencesRight()
{
    Session s(dir.path());
    QTRY_COMPARE(Form3->lcd3->value(), 50);   // the engine's opening report is in
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QTest::mouseClick(Form3->SlideBar3, Qt::LeftButton, {}, QPoint(0, 7));
    QCOMPARE(Form3->SlideBar3->position(), 0);
    QVERIFY(s.playToEnd(tone440));
    DestroyWindowSet();

    const QList<Level> t = tones(orlixtest::readFile(s.out));
    QCOMPARE(t.size(), 1);
    QVERIFY(t[0].left > 1000);
    QVERIFY2(t[0].right < 1.0, qPrintable(QString::number(t[0].right)));
}

void TestControlsSound::muteSilencesBoth()
{
    Session s(dir.path());
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    Form3->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form3));
    QTest::mouseClick(Form3->CheckBox1, Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(Form3->CheckBox1->isChecked());
    QVERIFY(s.playToEnd(tone440));
    QTest::mouseClick(Form3->CheckBox1, Qt::LeftButton, {}, QPoint(6, 6));   // unmute: sound again
    QVERIFY(s.playToEnd(tone440));
    DestroyWindowSet();

    const QByteArray raw = orlixtest::readFile(s.out);
    QVERIFY(raw.size() >= 2 * kToneSeconds * 44100 * 4);
    const QList<Level> t = tones(raw);
    QCOMPARE(t.size(), 1);   // only the unmuted play sounds
    QVERIFY(t[0].left > 1000 && t[0].right > 1000);
}

void TestControlsSound::equalizerRaisesLowTone()
{
    Session s(dir.path());
    QTRY_COMPARE(Form3->SlideBar1->position(), 100);
    QVERIFY(s.playToEnd(low));
    QVERIFY(s.playToEnd(high));

    // The three lowest sliders to the top, by mouse, then the box on.
    Form4->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form4));
    for (int n = 1; n <= 3; ++n)
        QTest::mouseClick(Form4->slider(n), Qt::LeftButton, {}, QPoint(2, 0));
    for (int n = 1; n <= 16; ++n)
        QCOMPARE(Form4->slider(n)->position(), n <= 3 ? 100 : 50);
    QTest::mouseClick(Form4->CheckBox1, Qt::LeftButton, {}, QPoint(6, 6));
    QVERIFY(Form4->CheckBox1->isChecked());
    QVERIFY(s.playToEnd(low));
    QVERIFY(s.playToEnd(high));
    DestroyWindowSet();

    const QList<Level> t = tones(orlixtest::readFile(s.out));
    QCOMPARE(t.size(), 4);
    const double lowGain = dB(t[2].left / t[0].left);
    const double highGain = dB(t[3].left / t[1].left);
    // +12 dB on the low bands: the -6 dB low tone is raised as far as full
    // scale lets it (about 6 dB), the high tone, in untouched bands, stays.
    QVERIFY2(lowGain > 5.0 && lowGain < 12.5 && std::abs(highGain) < 1.0,
             qPrintable(QString("low %1 dB, high %2 dB").arg(lowGain).arg(highGain)));
    QVERIFY(std::abs(dB(t[2].right / t[0].right) - lowGain) < 0.2);
}

QTEST_MAIN(TestControlsSound)
#include "tst_controls_sound.moc"
