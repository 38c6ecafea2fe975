// The slider and LED stand-ins on their own: what the mixer and the
// equalizer rely on, driven by real mouse events.
#include "widgets/TLEDIndicator.h"
#include "widgets/TSlideBar.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace {
// The area's edges are included, so QRect(0, 0, 13, 10) covers rows 0 to 9, and it must lie within
// the image. The predicate is a plain function pointer, which a lambda without captures also fits.
int countPixels(const QImage& img, const QRect& area, bool (*pred)(QRgb))
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}
// A black face under the slider, so that only what it paints is bright.
void darken(QWidget& face)
{
    QPalette pal = face.palette();
    pal.setColor(QPalette::Window, Qt::black);
    face.setPalette(pal);
    // Without this, a child widget does not fill its background from the palette by itself; the
    // tests need a black ground behind the slider.
    face.setAutoFillBackground(true);
}
// Grabs the face and not the child, so the black ground shows wherever the child paints nothing.
// The picture's origin is the child's top left corner.
QImage shot(QWidget& face, const QWidget& child) { return face.grab(child.geometry()).toImage(); }
bool brightRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 90 && qBlue(c) < 90; }
// qGray() weighs the channels, so a pure red of 255 gives only 87 and does not count; the pixel
// has to be light overall.
bool bright(QRgb c) { return qGray(c) > 150; }
} // namespace

// Each test builds its own slider or read-out, so unlike the window tests these do not depend on
// their order.
class TestSlideBarLed : public QObject {
    Q_OBJECT
private slots:
    void setPositionAlwaysSignals_data();
    void setPositionAlwaysSignals();
    void verticalHasMaxAtTop();
    void dragSignalsEveryMove();
    void pressOnThumbDoesNotJump();
    void horizontalRunsLeftToRight();
    void reportDuringDragIsNotTaken();
    void keysAndWheelStep();
    void thinSliderTakesPressesBesideIt();
    void ledTakesWhatFits_data();
    void ledTakesWhatFits();
    void ledShowsSevenSegmentDigits();
};

void TestSlideBarLed::setPositionAlwaysSignals_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("in range") << 37 << 37;
    QTest::newRow("equal to current") << 1 << 1;
    QTest::newRow("Min") << 0 << 0;
    QTest::newRow("Max") << 100 << 100;
    // A value outside 0 to 100 is dropped, not clamped: 150 leaves the slider at its initial 1.
    QTest::newRow("above Max") << 150 << 1;
    QTest::newRow("below Min") << -1 << 1;
}

void TestSlideBarLed::setPositionAlwaysSignals()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    TSlideBar s(nullptr, QRect(0, 0, 13, 90));
    QCOMPARE(s.position(), 1);   // the component's default
    QSignalSpy changed(&s, &TSlideBar::OnChange);
    // No position is -1, so the last check also fails if the handler was not called.
    int seen = -1;
    connect(&s, &TSlideBar::OnChange, &s, [&] { seen = s.position(); });
    s.setPosition(value);
    // One signal even when the value is refused or equal to the current one; a handler that sends
    // the position on thus runs for every call.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(s.position(), expected);
    QCOMPARE(seen, expected);   // the handler sees the new position
}

void TestSlideBarLed::verticalHasMaxAtTop()
{
    QWidget face;
    face.resize(40, 120);
    TSlideBar s(&face, QRect(10, 10, 13, 90));
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(6, 0));
    QCOMPARE(s.position(), 100);
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(6, 89));
    QCOMPARE(s.position(), 0);
    // The rows run from 0 to 89, so 45 lies just below the middle; the tolerance of 1 takes up the
    // rounding.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(6, 45));
    QVERIFY2(qAbs(s.position() - 50) <= 1, qPrintable(QString::number(s.position())));

    // The thumb is drawn where the value is: near the top at Max.
    s.setPosition(100);
    darken(face);
    const QImage top = shot(face, s);
    // At the maximum the light thumb must show in the top ten rows, and the bottom ten must hold
    // no light pixel.
    QVERIFY(countPixels(top, QRect(0, 0, 13, 10), bright) > 10);
    QCOMPARE(countPixels(top, QRect(0, 80, 13, 10), bright), 0);
}

void TestSlideBarLed::dragSignalsEveryMove()
{
    QWidget face;
    face.resize(40, 120);
    TSlideBar s(&face, QRect(10, 10, 13, 90));
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    QList<int> values;
    connect(&s, &TSlideBar::OnChange, &s, [&] { values << s.position(); });
    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(6, 80));
    for (int y = 70; y >= 0; y -= 10)
        QTest::mouseMove(&s, QPoint(6, y));
    QTest::mouseMove(&s, QPoint(6, -30));   // beyond the end: held at Max
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(6, -30));

    // The loop makes eight moves, from y = 70 to 0, and each must signal. The press may add one
    // more, unless it lands on the thumb, which sits near the bottom at the initial position 1.
    QVERIFY2(values.size() >= 8, qPrintable(QString::number(values.size())));
    for (int i = 1; i < values.size(); ++i)
        QVERIFY(values[i] > values[i - 1]);   // one event per real move, upwards
    QCOMPARE(values.last(), 100);
    QCOMPARE(s.position(), 100);
}

void TestSlideBarLed::pressOnThumbDoesNotJump()
{
    QWidget face;
    face.resize(40, 120);
    TSlideBar s(&face, QRect(10, 10, 13, 90));
    // Set before the spy is attached, so the count at the end covers only the click.
    s.setPosition(60);
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));
    QSignalSpy changed(&s, &TSlideBar::OnChange);

    // Find the thumb from the picture, then press at its lower edge.
    darken(face);
    const QImage img = shot(face, s);
    // A row belongs to the thumb if at least 5 of its 13 pixels are light. The loop runs downwards
    // and keeps overwriting the result, which leaves the lowest such row.
    int thumbBottom = -1;
    for (int y = 0; y < img.height(); ++y)
        if (countPixels(img, QRect(0, y, 13, 1), bright) >= 5)
            thumbBottom = y;
    QVERIFY(thumbBottom > 0);
    // A press away from the thumb's centre. On the bare track it would jump to the pointer; on the
    // thumb it must neither move nor signal.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(6, thumbBottom - 1));
    QCOMPARE(s.position(), 60);
    QCOMPARE(changed.count(), 0);
}

void TestSlideBarLed::horizontalRunsLeftToRight()
{
    QWidget face;
    face.resize(120, 30);
    TSlideBar s(&face, QRect(10, 10, 96, 14), TSlideBar::orHorizontal);
    s.setThumbStyle(TSlideBar::tsBar1);
    s.setPosition(50);
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(0, 7));
    QCOMPARE(s.position(), 0);
    // The slider is 96 px wide, so x = 95 is its last column and has to give the maximum.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(95, 7));
    QCOMPARE(s.position(), 100);
}

void TestSlideBarLed::reportDuringDragIsNotTaken()
{
    QWidget face;
    face.resize(40, 120);
    TSlideBar s(&face, QRect(10, 10, 13, 90));
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    QTest::mousePress(&s, Qt::LeftButton, {}, QPoint(6, 45));
    // Read after the press, because pressing the track has already moved the slider from its
    // initial 1.
    const int held = s.position();
    QSignalSpy changed(&s, &TSlideBar::OnChange);
    s.setPosition(90);
    QCOMPARE(changed.count(), 1);   // still signals, with the held value
    QCOMPARE(s.position(), held);
    QTest::mouseRelease(&s, Qt::LeftButton, {}, QPoint(6, 45));
    // Once the button is up, the same call is taken; the refused 90 was not kept for later.
    s.setPosition(90);
    QCOMPARE(s.position(), 90);
}

void TestSlideBarLed::keysAndWheelStep()
{
    TSlideBar s(nullptr, QRect(0, 0, 13, 90));
    s.setPosition(50);
    QSignalSpy changed(&s, &TSlideBar::OnChange);
    QTest::keyClick(&s, Qt::Key_Up);
    QCOMPARE(s.position(), 51);
    // A page is 10 by default: 51 goes to 41. With the page set to 60, the next PageUp would reach
    // 101 and stops at 100.
    QTest::keyClick(&s, Qt::Key_PageDown);
    QCOMPARE(s.position(), 41);
    s.setStepPage(60);
    QTest::keyClick(&s, Qt::Key_PageUp);
    QCOMPARE(s.position(), 100);   // held at Max
    const int before = changed.count();
    // Keys differ from setPosition() here: they signal only when the position really changes.
    QTest::keyClick(&s, Qt::Key_Up);   // no move at Max: no event
    QCOMPARE(changed.count(), before);
}

void TestSlideBarLed::thinSliderTakesPressesBesideIt()
{
    QWidget face;
    face.resize(100, 120);
    int facePresses = 0;
    struct Face : QObject {
        int* n;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress)
                ++*n;
            return false;
        }
    } counter;
    counter.n = &facePresses;
    // Qt calls the filter installed last first. This one must therefore be installed before the
    // slider exists, so that a press the slider takes never reaches the counter.
    face.installEventFilter(&counter);   // runs after the slider's: sees what it passes on
    TSlideBar s(&face, QRect(40, 10, 5, 90));
    s.setThickness(4);
    s.setPosition(50);
    s.setHitMargin(4);
    face.show();
    QVERIFY(QTest::qWaitForWindowExposed(&face));

    // 3 px to the left of the slider, near the top: grabs and jumps.
    QTest::mousePress(&face, Qt::LeftButton, {}, QPoint(37, 12));
    QVERIFY(s.position() > 90);
    QVERIFY(s.dragging());
    // The slider spans y = 10 to 99 on the face, so this is its last row and gives 0. The move
    // goes to the face, yet the slider follows it while dragging.
    QTest::mouseMove(&face, QPoint(36, 99));
    QCOMPARE(s.position(), 0);
    QTest::mouseRelease(&face, Qt::LeftButton, {}, QPoint(36, 99));
    QVERIFY(!s.dragging());
    QCOMPARE(facePresses, 0);

    // Further away the press belongs to the face.
    QTest::mouseClick(&face, Qt::LeftButton, {}, QPoint(30, 12));
    QCOMPARE(s.position(), 0);
    QCOMPARE(facePresses, 1);

    // Directly on the slider.
    QTest::mouseClick(&s, Qt::LeftButton, {}, QPoint(2, 0));
    QCOMPARE(s.position(), 100);
}

void TestSlideBarLed::ledTakesWhatFits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("37") << 37 << 37;
    QTest::newRow("999") << 999 << 999;
    // What counts is the number of characters, with the minus sign taking a place: 1000 and -100
    // both need four, while -12 just fits into three.
    QTest::newRow("1000 is too long") << 1000 << 0;
    QTest::newRow("-12") << -12 << -12;
    QTest::newRow("-100 is too long") << -100 << 0;
}

void TestSlideBarLed::ledTakesWhatFits()
{
    QFETCH(int, value);
    QFETCH(int, expected);
    TLEDIndicator led(nullptr, QRect(0, 0, 22, 11), 3);
    QCOMPARE(led.value(), 0);
    QCOMPARE(led.numDigits(), 3);
    led.setValue(value);
    QCOMPARE(led.value(), expected);
}

void TestSlideBarLed::ledShowsSevenSegmentDigits()
{
    TLEDIndicator led(nullptr, QRect(0, 0, 22, 11), 3);
    // Sets the value, then counts the brightly lit pixels of the whole read-out, so the counts of
    // different numbers can be compared.
    auto lit = [&](int v) {
        led.setValue(v);
        return countPixels(led.grab().toImage(), QRect(0, 0, 22, 11), brightRed);
    };
    const int eight = lit(8);
    const int eightyEight = lit(88);
    QVERIFY(eight > 0);
    // Exactly double, so both digits are drawn alike and the unused places add no bright pixel.
    QCOMPARE(eightyEight, 2 * eight);   // leading digits stay dark
    QCOMPARE(lit(888), 3 * eight);
    QVERIFY(lit(1) < lit(7));           // two segments against three
    QVERIFY(lit(7) < lit(0));
    QVERIFY(lit(0) < eight);            // 0 has no middle bar
    led.setValue(1000);                 // not taken: still shows 0
    QCOMPARE(lit(led.value()), lit(0));
    // Unlit segments are drawn dim, not missing.
    const QImage img = led.grab().toImage();
    // The area is the leftmost digit, which is unlit while the value is 0. Its red must lie
    // between 40 and 120: above the background, well below the 200 of a lit segment.
    QVERIFY(countPixels(img, QRect(0, 0, 7, 11), [](QRgb c) { return qRed(c) > 40 && qRed(c) < 120; }) > 5);
}

QTEST_MAIN(TestSlideBarLed)
#include "tst_slidebar_led.moc"
