// The skinned widgets, rendered offscreen and driven with QTest events.
#include <QTemporaryDir>
#include <QtTest>
#include "layout/Layout.h"

#include <QBackingStore>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>

#include "widgets/FrameTimer.h"
#include "widgets/SkinFont.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/SmallFont.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TRxLabel.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TToggleMark.h"
#include "widgets/TTrackBar.h"
#include "widgets/UniformRowsView.h"

#include <QStringListModel>

namespace layout = orlix::layout;

namespace {

// A grab works on a widget that was never shown, which many tests below use. RGB32 makes pixels
// comparable with plain colours.
QImage shot(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Flat pictures let a test tell from one pixel which of a button's pictures is showing.
QPixmap solid(QSize s, QColor c) {
    QPixmap p(s);
    p.fill(c);
    return p;
}

// Colours compared with a little room for gradient rounding.
bool near(QRgb a, QColor b, int tol = 40) {
    // The tolerance applies to each channel on its own; a tolerance of 0 asks for the exact
    // colour.
    return qAbs(qRed(a) - b.red()) <= tol && qAbs(qGreen(a) - b.green()) <= tol && qAbs(qBlue(a) - b.blue()) <= tol;
}

QRect opaqueBounds(const QImage& img) {
    // The null rectangle is the neutral start for the union, and it is what comes back when no
    // pixel has any alpha. Callers see that as isEmpty().
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y))) r |= QRect(x, y, 1, 1);
    return r;
}

}  // namespace

class TstWidgets : public QObject {
    Q_OBJECT
private slots:
    void frameTimersShareWakeUps();
    void frameTimerWaitIsOneWakeUp();
    void frameTimerFasterThanAFrameCountsSteps();

    void skinAssets_data();
    void skinAssets();
    void fontSheetsHoldEveryGlyph();

    void barFill_data();
    void barFill();
    void barIgnoresEqualAndBelowMinAndCapsAboveMax();
    void barSetMaxRepaintsAtOnce();

    void scopeStep_data();
    void scopeStep();
    void scopeGridMovesWithThePicture();
    void scopeScreenFollowsThePicture();
    void scopeTimerOnlyWhileActiveAndVisible();

    void imgBtnClicksOnReleaseInside();
    void imgBtnDisabledIgnoresClicks();

    void plasmaFormDrag_data();
    void plasmaFormDrag();
    void plasmaFormShapesWindowByMask();

    void trackBarEmitsOnlyOnUserMoves();
    void trackBarKeys();

    void skinLabelScrollsAndRests();
    void skinLabelScreenFollowsTheCaption_data();
    void skinLabelScreenFollowsTheCaption();
    void skinLabelTimerFollowsVisibilityAndFit();
    void skinLabelGlyphs();
    void skinLabelFoldsToTheFont_data();
    void skinLabelFoldsToTheFont();

    void listSelection();
    void lampsPaintTheSkinsPictures();
    void listDragScrollsAtTheEdge();
    void listKeepsBytesAndReencodesEdits();
    void listDoubleClickOpensNotEdits();
    void listKeysAndSelection();
    void listTakesAHundredThousandEntries();
    void listColumnIs250Wide();
    void listRowShowsAScreenfulAtMost();
    void listAsksOnlyForRowsInSight();
    void listHitTestFollowsTheScroll();
    void listShiftAndCtrlSelectAcrossTheScroll();
    void listScrollsToTheCurrentRow();
    void listRepaintsAChangedRow();
    void listScrollBarFollowsTheRows();
    void uniformRowsTakeTheFirstRowsHeight();

    void shadowLabelShowsWholeGlyphs_data();
    void shadowLabelShowsWholeGlyphs();

    void digitalDisplayAndGlowLabel();
};

// ------------------------------------------------------------ artwork ----

void TstWidgets::skinAssets_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    const std::pair<const char*, QSize> faces[] = {
        {"player", layout::player::kSize}, {"playlist", layout::playlist::kSize},
        {"mixer", layout::mixer::kSize}, {"equalizer", layout::equalizer::kSize}};
    for (const auto& [w, s] : faces) {
        QTest::newRow(qPrintable(QString("%1 face").arg(w))) << QString(":/skins/%1/face.png").arg(w) << s;
        QTest::newRow(qPrintable(QString("%1 mask").arg(w))) << QString(":/skins/%1/mask.png").arg(w) << s;
    }
    const std::tuple<const char*, const char*, QSize> buttons[] = {
        {"player", "ImgBtn1", layout::player::ImgBtn1.size()},
        {"player", "ImgBtn2", layout::player::ImgBtn2.size()},
        {"player", "ImgBtn3", layout::player::ImgBtn3.size()},
        {"player", "ImgBtn4", layout::player::ImgBtn4.size()},
        {"player", "ImgBtn5", layout::player::ImgBtn5.size()},
        {"player", "ImgBtn6", layout::player::ImgBtn6.size()},
        {"player", "ImgBtn7", layout::player::ImgBtn7.size()},
        {"player", "ImgBtn8", layout::player::ImgBtn8.size()},
        {"player", "ImgBtn9", layout::player::ImgBtn9.size()},
        {"playlist", "ImgBtn1", layout::playlist::ImgBtn1.size()},
        {"playlist", "ImgBtn2", layout::playlist::ImgBtn2.size()},
        {"playlist", "ImgBtn3", layout::playlist::ImgBtn3.size()},
        {"playlist", "ImgBtn4", layout::playlist::ImgBtn4.size()},
        {"playlist", "ImgBtn5", layout::playlist::ImgBtn5.size()},
        {"playlist", "ImgBtn6", layout::playlist::ImgBtn6.size()}};
    for (const auto& [w, b, s] : buttons)
        for (const char* st : {"normal", "hover", "pressed", "disabled"}) {
            const QString path = QString(":/skins/%1/%2_%3.png").arg(w, b, st);
            QTest::newRow(qPrintable(path)) << path << s;
        }
    for (const char* st : {"off", "on"})
        QTest::newRow(qPrintable(QString("shuffle lamp %1").arg(st))) << QString(":/skins/player/shuffleMark_%1.png").arg(st) << layout::player::shuffleMark.size();
    for (const char* st : {"off", "all", "one"})
        QTest::newRow(qPrintable(QString("repeat lamp %1").arg(st))) << QString(":/skins/player/repeatMark_%1.png").arg(st) << layout::player::repeatMark.size();
    QTest::newRow("caption font") << QString(":/skins/font_caption.png") << QSize(155, 18);
    QTest::newRow("time font") << QString(":/skins/font_time.png") << QSize(155, 18);
}

void TstWidgets::skinAssets() {
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage img(path);
    // QImage is null when the resource is absent or cannot be decoded; the path in the message
    // says which.
    QVERIFY2(!img.isNull(), qPrintable(path));
    QCOMPARE(img.size(), size);
    if (path.endsWith("mask.png")) {
        // inside opaque, outside fully transparent, nothing in between
        int inside = 0, outside = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const int a = qAlpha(img.pixel(x, y));
                // A half-transparent pixel would have no clear side, as a window mask holds a
                // pixel or leaves it out.
                QVERIFY(a == 0 || a == 255);
                (a ? inside : outside)++;
            }
        // Both regions must be there: more than a third of the picture inside, and at least one
        // pixel cut away.
        QVERIFY(inside > img.width() * img.height() / 3);
        QVERIFY(outside > 0);
    }
}

void TstWidgets::fontSheetsHoldEveryGlyph() {
    // Every character of the glyph order except the blank has ink in its
    // cell of both sheets; the cells after the order stay empty.
    for (const char* sheet : {":/skins/font_caption.png", ":/skins/font_time.png"}) {
        const QImage img(sheet);
        for (int cell = 0; cell < skinfont::kCols * skinfont::kRows; ++cell) {
            // Cells run row by row: a cell's column is its number modulo kCols, its row the
            // quotient.
            const QRect r((cell % skinfont::kCols) * 5, (cell / skinfont::kCols) * 6, 5, 6);
            const bool ink = !opaqueBounds(img.copy(r)).isEmpty();
            // Cell 0 is the blank, and cells from strlen(kOrder) on belong to no character; both
            // must be empty.
            const bool wanted = cell > 0 && cell < int(std::strlen(skinfont::kOrder));
            QVERIFY2(ink == wanted, qPrintable(QString("%1 cell %2").arg(sheet).arg(cell)));
        }
    }
    // Lower case needs no cells of its own because it maps to those of upper case.
    QCOMPARE(skinfont::cellOf('a'), skinfont::cellOf('A'));
    // A byte outside the font's characters gives -1, so a result has to be tested before it is
    // used as a cell number.
    QCOMPARE(skinfont::cellOf(char(0xe9)), -1);
}

// --------------------------------------------------------- level bars ----

void TstWidgets::barFill_data() {
    QTest::addColumn<int>("dir");
    QTest::addColumn<int>("position");
    // A bar 75 wide loses one border pixel on each side, which leaves 73.
    QTest::addColumn<int>("filled");   // inner pixels filled, of 73
    // The filled length rounds down: 50 * 73 / 100 is 36.5, so 36 pixels.
    QTest::newRow("left to right, half") << int(TALProgressBar::pdLeftToRight) << 50 << 36;
    QTest::newRow("right to left, half") << int(TALProgressBar::pdRightToLeft) << 50 << 36;
    QTest::newRow("left to right, full") << int(TALProgressBar::pdLeftToRight) << 100 << 73;
    QTest::newRow("right to left, full") << int(TALProgressBar::pdRightToLeft) << 100 << 73;
    // 10 * 73 / 100 is 7.3, so 7 pixels, counted from the right edge.
    QTest::newRow("right to left, 10") << int(TALProgressBar::pdRightToLeft) << 10 << 7;
}

void TstWidgets::barFill() {
    QFETCH(int, dir);
    QFETCH(int, position);
    QFETCH(int, filled);
    QWidget host;
    // The host is never shown; the grab alone makes the bar paint.
    auto* bar = new TALProgressBar(&host, QRect(0, 0, 75, 7), TALProgressBar::Direction(dir));
    // Even the darkest gradient colour differs from the black ground and the red border, so one
    // exact comparison tells filled from empty.
    const QColor c1(0, 0, 128), c2(0, 0, 255), c3(0, 255, 255), bg(Qt::black), border(255, 0, 0);
    bar->setBarColors(c1, c2, c3);
    bar->setBackgroundColor(bg);
    bar->setBorderColors(border, border);
    bar->setPosition(position);
    const QImage img = shot(*bar);
    // The border must be intact on the left, right and top before the inner pixels are counted.
    QVERIFY(near(img.pixel(0, 3), border, 0));
    QVERIFY(near(img.pixel(74, 3), border, 0));
    QVERIFY(near(img.pixel(10, 0), border, 0));
    const bool rtl = dir == TALProgressBar::pdRightToLeft;
    // inner pixels 1..73; the start edge is the one the direction names
    auto inner = [&](int i) { return img.pixel(rtl ? 73 - i : 1 + i, 3); };
    // Counting from the start edge lets one loop serve both directions: for right to left, i = 0
    // is column 73 and i = 72 is column 1.
    for (int i = 0; i < 73; ++i) {
        if (i < filled)
            QVERIFY2(!near(inner(i), bg, 0), qPrintable(QString("pixel %1 should be filled").arg(i)));
        else
            QVERIFY2(near(inner(i), bg, 0), qPrintable(QString("pixel %1 should be empty").arg(i)));
    }
    // the gradient: BarColor1 at the start, BarColor2 in the middle, BarColor3 at the far end
    QVERIFY(near(inner(0), c1));
    // Only a full bar shows the other two stops. With 36 pixels filled the last is index 35, one
    // short of the middle.
    if (filled == 73) {
        QVERIFY(near(inner(36), c2));
        QVERIFY(near(inner(72), c3));
    }
}

void TstWidgets::barIgnoresEqualAndBelowMinAndCapsAboveMax() {
    // paintCount() follows real paints, so this bar is a window of its own and is shown.
    TALProgressBar bar(nullptr, QRect(0, 0, 75, 7), TALProgressBar::pdLeftToRight);
    bar.setBackgroundColor(Qt::black);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setPosition(40);
    QTRY_VERIFY(bar.paintCount() > 0);
    // Paints still pending from the show are flushed first, or they would be counted against the
    // calls below.
    QCoreApplication::processEvents();
    const int painted = bar.paintCount();

    bar.setPosition(40);   // the same reading again
    // A value below Min is dropped rather than clamped: the position stays at 40.
    bar.setPosition(-5);   // below Min
    QCoreApplication::processEvents();
    QCOMPARE(bar.paintCount(), painted);
    QCOMPARE(bar.position(), 40);
    // 40 * 73 / 100 is 29.2 and 41 * 73 / 100 is 29.93. Both fill 29 pixels, so the value changes
    // without a repaint.
    bar.setPosition(41);   // taken, but on 73 pixels it moves none
    QCoreApplication::processEvents();
    QCOMPARE(bar.position(), 41);
    QCOMPARE(bar.paintCount(), painted);

    bar.setPosition(150);   // above Max: full
    // The stored position is the cap itself, not 150.
    QCOMPARE(bar.position(), 100);
    QTRY_COMPARE(bar.paintCount(), painted + 1);
    // 182 is capped to 100 as well, which equals the present value.
    bar.setPosition(182);   // still full: nothing to repaint
    QCoreApplication::processEvents();
    QCOMPARE(bar.paintCount(), painted + 1);
    // The grab runs the paint code too, so it comes after the last paint count is checked.
    const QImage img = shot(bar);
    QVERIFY(!near(img.pixel(73, 3), Qt::black, 0));
}

void TstWidgets::barSetMaxRepaintsAtOnce() {
    TALProgressBar bar(nullptr, QRect(0, 0, 75, 7), TALProgressBar::pdLeftToRight);
    bar.setBackgroundColor(Qt::black);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setPosition(100);
    QCoreApplication::processEvents();
    // The count is taken with no paint pending, so the next increase can only come from setMax().
    const int painted = bar.paintCount();
    bar.setMax(220);
    // Nothing runs the event loop between the two calls, so the paint has to happen inside
    // setMax() itself.
    QCOMPARE(bar.paintCount(), painted + 1);   // no event loop needed
    // 100 * 73 / 220 is 33.18, so inner pixels 0 to 32 are filled: number 31 is lit and number 35
    // is ground.
    const QImage img = shot(bar);
    // 100 of 220: a little under half of the 73 inner pixels
    QVERIFY(!near(img.pixel(1 + 31, 3), Qt::black, 0));
    QVERIFY(near(img.pixel(1 + 35, 3), Qt::black, 0));
    // The same 182 was beyond the old maximum of 100; with 220 it is stored as it is.
    bar.setPosition(182);   // now taken
    QCOMPARE(bar.position(), 182);
}

// --------------------------------------------------------- frame clock ----

void TstWidgets::frameTimersShareWakeUps() {
    // Timers of different paces, started at different times, fire on the
    // same frame boundaries: the slow one never wakes the program by itself.
    FrameTimer fast, slow;
    // No wake-up count equals -1, so the slow timer firing before the fast one has fired at all
    // would fail the test.
    qint64 fastWake = -1;
    int fastCount = 0, slowCount = 0;
    bool together = true;
    // The check needs this handler to run before the slow one within a shared wake-up; the fast
    // timer is also the one started first.
    connect(&fast, &FrameTimer::timeout, this, [&] {
        fastWake = FrameTimer::wakeUps();
        ++fastCount;
    });
    connect(&slow, &FrameTimer::timeout, this, [&] {
        // One firing of the slow timer in a wake-up of its own turns this false for good.
        together = together && fastWake == FrameTimer::wakeUps();
        ++slowCount;
    });
    fast.start(FrameTimer::kFrameMs);
    // The slow timer starts out of step with the fast one, so sharing wake-ups cannot come from a
    // common start.
    QTest::qWait(7);
    const qint64 before = FrameTimer::wakeUps();
    slow.start(50);
    QTest::qWait(600);
    // 600 ms has room for about twelve firings at 50 ms; asking for three leaves slack on a busy
    // machine.
    QVERIFY2(slowCount >= 3, qPrintable(QString::number(slowCount)));
    QVERIFY(together);
    // If the slow timer caused wake-ups of its own, there would be more of them than the fast
    // timer's firings. fastCount also includes firings from before the slow start, which only
    // loosens the bound.
    QVERIFY(FrameTimer::wakeUps() - before <= fastCount);
}

void TstWidgets::frameTimerWaitIsOneWakeUp() {
    FrameTimer wait;
    wait.setSingleShot(true);
    QSignalSpy fired(&wait, &FrameTimer::timeout);
    // The wake-up count is shared by all frame timers, so the difference is exact only while no
    // other one runs. Those of the earlier tests were locals and are gone.
    const qint64 before = FrameTimer::wakeUps();
    const qint64 started = FrameTimer::now();
    wait.start(200);
    // wait() returns at the first signal, or false after three seconds.
    QVERIFY(fired.wait(3000));
    // Rounding to a frame may make the wait longer, but not shorter than asked.
    QVERIFY(FrameTimer::now() - started >= 200);
    // A timer that failed to stop after its single shot would have time to show itself here.
    QTest::qWait(60);
    QCOMPARE(fired.count(), 1);
    QVERIFY(!wait.isActive());
    // The 200 ms are slept through in one go, not counted down frame by frame.
    QCOMPARE(FrameTimer::wakeUps() - before, 1);
}

void TstWidgets::frameTimerFasterThanAFrameCountsSteps() {
    // A 10 ms timer fires once a frame and stands for two steps, so that a
    // caption set to move every 10 ms keeps its speed.
    FrameTimer fast;
    QList<int> steps;
    // steps() is read inside the handler, where it tells how many intervals this firing stands
    // for.
    connect(&fast, &FrameTimer::timeout, this, [&] { steps << fast.steps(); });
    fast.start(10);
    QTRY_VERIFY(steps.size() >= 6);
    fast.stop();
    // The first firing is left out because the timer starts at an arbitrary point within a frame,
    // so its count may differ.
    for (int i = 1; i < steps.size(); ++i) QCOMPARE(steps[i], 2);
}

// -------------------------------------------------------------- scope ----

void TstWidgets::scopeStep_data() {
    // Integer division decides the row, so the expected values follow from the formula below.
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("row");   // expected row of the new point, -1 when cut off
    // 27 rows: row = 26 - pos * 26 / 100
    QTest::newRow("base line") << 50 << 13;
    QTest::newRow("bottom") << 0 << 26;
    QTest::newRow("top") << 100 << 0;
    // 80 * 26 / 100 is 20.8, cut to 20, so the row is 26 - 20 = 6.
    QTest::newRow("louder left") << 80 << 6;
    // 232 gives 26 - 60 = -34, above the picture; the point is left out, not pinned to row 0.
    QTest::newRow("above the top") << 232 << -1;
    // -132 gives 26 + 34 = 60, past the last row, 26.
    QTest::newRow("below the bottom") << -132 << -1;
}

void TstWidgets::scopeStep() {
    QFETCH(int, position);
    QFETCH(int, row);
    QWidget host;
    auto* scope = new TScope(&host, QRect(0, 0, 173, 27));
    // The grid is given the ground's colour so that its lines do not disturb the pixel checks.
    const QColor bg(Qt::black), grid(Qt::black), line(Qt::cyan), base(Qt::gray);
    scope->setColors(bg, grid, line, base);
    scope->setBaseline(50);
    scope->setPosition(position);
    // Four steps carry the trace's jump from the base line to the left of the last column, which
    // then holds just the level part.
    for (int i = 0; i < 4; ++i) scope->step();
    // The reference is kept because the checks after further steps read img again and need it to
    // show the picture as it is then.
    const QImage& img = scope->picture();
    QCOMPARE(img.size(), QSize(173, 27));
    const int w = img.width();
    // The last column may hold the trace in its row, the base line in row 13 and ground elsewhere.
    // For a point cut off, row is -1 and no trace pixel is expected.
    for (int y = 0; y < 27; ++y) {
        const QRgb px = img.pixel(w - 1, y);
        if (y == row)
            QVERIFY2(near(px, line, 0), qPrintable(QString("row %1").arg(y)));
        else if (y == 13)
            QVERIFY2(near(px, base, 0), "the base line runs on under the trace");
        else
            QVERIFY2(near(px, bg, 0), qPrintable(QString("row %1 should be background").arg(y)));
    }
    // the older picture moved left: the base line on the far left is untouched
    QVERIFY(near(img.pixel(0, 13), base, 0));
    // the trace steps 2 px at a time: after 4 steps, 8 columns carry it
    if (row >= 0 && row != 13) {
        // Of 173 columns, 165 to 172 carry the four steps; column 161 is older and still ground in
        // that row.
        QVERIFY(near(img.pixel(w - 8, row), line, 0));
        QVERIFY(near(img.pixel(w - 12, row), bg, 0));
    }
    // what the widget shows is the picture
    QCOMPARE(shot(*scope).pixel(w - 1, 13), img.pixel(w - 1, 13));

    // a level trace across the whole width stays put (and is not redrawn)
    // until the value moves; then the new point shows at once
    for (int i = 0; i < 100; ++i) scope->step();
    // 100 steps of 2 pixels move 200, more than the width of 173, so no older part of the picture
    // is left.
    if (row >= 0)
        for (int x = 0; x < w; ++x) QVERIFY(near(img.pixel(x, row), line, 0));
    // A separate copy is needed, since img goes on following the scope.
    const QImage steady = img.copy();
    scope->step();
    QCOMPARE(img, steady);
    // The new value has to differ from the row's own position, or the scope would go on resting.
    const int moved = position == 20 ? 30 : 20;
    scope->setPosition(moved);
    scope->step();
    // For 20 the row is 26 - 5 = 21, as 20 * 26 / 100 is cut from 5.2.
    QVERIFY(near(img.pixel(w - 1, 26 - moved * 26 / 100), line, 0));
    QVERIFY(img != steady);
}

void TstWidgets::scopeGridMovesWithThePicture() {
    QWidget host;
    auto* scope = new TScope(&host, QRect(0, 0, 173, 27));
    // Red is used for the grid alone, so an exact match on it finds just grid columns.
    const QColor grid(Qt::red);
    scope->setColors(Qt::black, grid, Qt::cyan, Qt::gray);
    scope->setGridsize(20);
    auto gridColumns = [&] {
        QList<int> cols;
        // One row is enough, because a vertical grid line crosses all of them.
        for (int x = 0; x < scope->picture().width(); ++x)
            if (near(scope->picture().pixel(x, 3), grid, 0)) cols << x;
        return cols;
    };
    const QList<int> before = gridColumns();
    QCOMPARE(before.size(), 9);
    QCOMPARE(before[1] - before[0], 20);
    for (int i = 0; i < 10; ++i) scope->step();   // 20 px: one whole grid step
    QCOMPARE(gridColumns(), before);
    scope->step();
    QCOMPARE(gridColumns().first(), before.first() - 2 < 0 ? before[1] - 2 : before.first() - 2);
}

// What the window's backing store holds where `w` sits, once pending
// paints are done (null when the store is not an image). Only the paints
// run: no timer steps anything meanwhile.
static QImage shownInWindow(QWidget& w) {
    // Handing out only the update requests makes pending paints happen while timer events stay in
    // the queue.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QPaintDevice* dev = w.window()->backingStore()->paintDevice();
    // The cast below is valid only for an image store; callers take the null image as a reason to
    // skip.
    if (dev->devType() != QInternal::Image) return QImage();
    // The store covers the whole window, so the widget's place is worked out relative to the
    // window, not to its parent.
    const QRect r(w.mapTo(w.window(), QPoint(0, 0)), w.size());
    return static_cast<QImage*>(dev)->copy(r).convertToFormat(QImage::Format_RGB32);
}

// The scope moves what is on screen rather than repainting it: after any
// run of steps, painted one by one or several at once, the window shows
// exactly the scope's picture.
void TstWidgets::scopeScreenFollowsThePicture() {
    QWidget host;
    host.resize(200, 40);
    // The scope sits off the window's corner, so a move of the wrong area would show up in the
    // comparison.
    auto* scope = new TScope(&host, QRect(10, 5, 173, 27));
    scope->setColors(Qt::black, Qt::red, Qt::cyan, Qt::gray);
    scope->setGridsize(20);
    scope->setBaseline(50);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto onScreen = [&] { return shownInWindow(*scope); };
    // Without readable window contents there is nothing to compare, so the test is skipped rather
    // than passed.
    if (onScreen().isNull()) QSKIP("this platform's backing store is not an image");
    // The values cover both ends, points off the top and bottom, and a repeated 60 where the level
    // does not change.
    const int positions[] = {50, 90, 10, 130, -40, 60, 60, 50};
    // A burst of 1 paints after each step; with 3, several moves pile up before one paint has to
    // account for them.
    for (int burst : {1, 3}) {
        for (int pos : positions) {
            scope->setPosition(pos);
            for (int i = 0; i < burst; ++i) scope->step();
            QCOMPARE(onScreen(), scope->picture());
        }
    }
}

void TstWidgets::scopeTimerOnlyWhileActiveAndVisible() {
    QWidget host;
    host.resize(200, 40);
    auto* scope = new TScope(&host, QRect(0, 0, 173, 27));
    // The shortest interval keeps the wait for the scope's own steps brief.
    scope->setInterval(1);
    scope->setActive(true);
    // Being active is not enough: the timer also needs the widget to be visible.
    QVERIFY(!scope->timerRunning());   // not shown yet
    host.show();
    // The show event itself starts the timer; no events are processed in between.
    QVERIFY(scope->timerRunning());
    // Held by value, this image keeps its pixels when the scope draws on.
    const QImage first = scope->picture();
    scope->setPosition(90);
    QTRY_VERIFY(scope->picture() != first);   // it steps by itself
    // a level trace across the whole picture, with no grid to move, rests
    // until Position leaves that level
    for (int i = 0; i < 100; ++i) scope->step();
    // active() tells what was asked for and timerRunning() whether there is work, so a resting
    // scope is active with its timer stopped.
    QVERIFY(scope->active());
    QVERIFY(!scope->timerRunning());
    // Setting the level it already has must not wake it; a different value must.
    scope->setPosition(90);
    QVERIFY(!scope->timerRunning());
    scope->setPosition(20);
    QVERIFY(scope->timerRunning());
    host.hide();
    QVERIFY(!scope->timerRunning());
    // Shown again but inactive, the scope has one of the two conditions and still must not run.
    host.show();
    scope->setActive(false);
    QVERIFY(!scope->timerRunning());
}

// ------------------------------------------------------ picture button ----

void TstWidgets::imgBtnClicksOnReleaseInside() {
    // The three clicks tried here share one spy, so its count must stay at 1 after the first.
    QWidget host;
    host.resize(100, 60);
    auto* btn = new TImgBtn(&host, QRect(10, 10, 40, 20));
    // A colour for each picture lets a single pixel tell which one is drawn: blue is the pressed
    // one, gray the disabled one.
    btn->setPictures(solid({40, 20}, Qt::red), solid({40, 20}, Qt::green), solid({40, 20}, Qt::blue),
                     solid({40, 20}, Qt::gray));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicks(btn, &TImgBtn::OnClick);

    QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 0);   // nothing on the press
    // The grab is made while the button is held down, as the pressed picture is only due until the
    // release.
    QVERIFY(near(shot(*btn).pixel(3, 3), Qt::blue, 0));   // pressed picture
    QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(6, 6));
    QCOMPARE(clicks.count(), 1);

    // pressed inside, let go outside: no click
    QTest::mousePress(btn, Qt::LeftButton, {}, QPoint(5, 5));
    // The button is 40 wide, so x = 60 is outside it. The release still goes to the button, which
    // must look at the position.
    QTest::mouseMove(btn, QPoint(60, 5));
    QTest::mouseRelease(btn, Qt::LeftButton, {}, QPoint(60, 5));
    QCOMPARE(clicks.count(), 1);

    // the right button does not click
    QTest::mouseClick(btn, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
}

void TstWidgets::imgBtnDisabledIgnoresClicks() {
    QWidget host;
    host.resize(100, 60);
    auto* btn = new TImgBtn(&host, QRect(10, 10, 40, 20));
    btn->setPictures(solid({40, 20}, Qt::red), solid({40, 20}, Qt::green), solid({40, 20}, Qt::blue),
                     solid({40, 20}, Qt::gray));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy clicks(btn, &TImgBtn::OnClick);
    // Disabling must change the picture as well as stop the clicks.
    btn->setEnabled(false);
    QVERIFY(near(shot(*btn).pixel(3, 3), Qt::gray, 0));
    QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 0);
    // Enabling brings back the normal picture and the clicks, so the disabled state leaves nothing
    // behind.
    btn->setEnabled(true);
    QVERIFY(near(shot(*btn).pixel(3, 3), Qt::red, 0));
    QTest::mouseClick(btn, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
}

// ---------------------------------------------------------- skin window ---

void TstWidgets::plasmaFormDrag_data() {
    // The rows set apart who receives the press, which button it is and which modifiers are held.
    // Only a plain left press that reaches the face moves the window.
    QTest::addColumn<QString>("where");   // face, enabled, disabled
    // Button and modifiers travel as int and are cast back in the test.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("moves");
    QTest::newRow("bare face") << "face" << int(Qt::LeftButton) << 0 << true;
    QTest::newRow("disabled button falls through") << "disabled" << int(Qt::LeftButton) << 0 << true;
    QTest::newRow("enabled button") << "enabled" << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("caption") << "caption" << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("plain label that ignores presses") << "label" << int(Qt::LeftButton) << 0 << false;
    QTest::newRow("right button") << "face" << int(Qt::RightButton) << 0 << false;
    QTest::newRow("with shift") << "face" << int(Qt::LeftButton) << int(Qt::ShiftModifier) << false;
    QTest::newRow("with ctrl") << "face" << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
}

void TstWidgets::plasmaFormDrag() {
    QFETCH(QString, where);
    QFETCH(int, button);
    QFETCH(int, modifiers);
    QFETCH(bool, moves);
    // Without a frame, the window's position is that of the face and the offsets are exact.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&window);
    // Loading the skin also sizes the parent window, which the next line checks.
    face->LoadSkin("player");
    QCOMPARE(window.size(), QSize(464, 269));
    auto* enabled = new TImgBtn(face, QRect(167, 148, 53, 26));
    enabled->LoadSkin("player", "ImgBtn5");
    auto* disabled = new TImgBtn(face, QRect(266, 94, 53, 26));
    disabled->LoadSkin("player", "ImgBtn3");
    // Disabled, this button must let a press through to the face; the enabled one above keeps it.
    disabled->setEnabled(false);
    auto* caption = new TSkinLabel(face, QRect(68, 46, 189, 9), ":/skins/font_caption.png");
    auto* label = new QLabel("M", face);
    label->setGeometry(20, 100, 12, 14);
    window.move(100, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The position is read back after the window is exposed, in case the platform did not place it
    // where move() asked.
    const QPoint start = window.pos();

    QWidget* target = face;
    // This point of the face is covered by none of the children: the caption ends at y = 54 and
    // the point is at y = 60.
    QPoint at(150, 60);
    if (where == "enabled") target = enabled, at = QPoint(10, 10);
    if (where == "disabled") target = disabled, at = QPoint(10, 10);
    if (where == "caption") target = caption, at = QPoint(10, 4);
    if (where == "label") target = label, at = QPoint(4, 4);
    QSignalSpy clicks(enabled, &TImgBtn::OnClick);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // The press fixes the grip; the window must then follow by the same distance the pointer
    // travels, here 37 right and 21 up.
    QTest::mousePress(target, Qt::MouseButton(button), mods, at);
    QTest::mouseMove(target, at + QPoint(37, -21));
    QCOMPARE(window.pos(), moves ? start + QPoint(37, -21) : start);
    QTest::mouseRelease(target, Qt::MouseButton(button), mods, at + QPoint(37, -21));
    // The release must neither move the window further nor put it back.
    QCOMPARE(window.pos(), moves ? start + QPoint(37, -21) : start);
    // On the enabled button the release lands at (47, -11), outside it, so even there no click is
    // due.
    QCOMPARE(clicks.count(), 0);
}

void TstWidgets::plasmaFormShapesWindowByMask() {
    for (const char* skin : {"player", "playlist", "mixer", "equalizer"}) {
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto* face = new TPlasmaForm(&window);
        face->LoadSkin(skin);
        const QImage maskImg(QString(":/skins/%1/mask.png").arg(skin));
        // The mask's size serves for window and face, although neither has been drawn yet.
        QCOMPARE(window.size(), maskImg.size());
        QCOMPARE(face->geometry(), QRect(QPoint(0, 0), maskImg.size()));
        // Hidden, the window is sized but holds no decoded face; it is shaped
        // before it first shows.
        QVERIFY(window.mask().isEmpty());
        window.show();
        // The picture is decoded and the mask set while showing, so both can be checked without
        // running the event loop.
        QVERIFY(!face->picture().isNull());
        QCOMPARE(face->picture().size(), maskImg.size());
        const QRegion shape = window.mask();
        QVERIFY(!shape.isEmpty());
        // Equal bounds show that the shape is not shifted or cut; the grid of points below checks
        // the holes and curves within them.
        QCOMPARE(shape.boundingRect(), opaqueBounds(maskImg));
        // spot checks: inside and outside agree with the picture
        for (int y = 0; y < maskImg.height(); y += 7)
            for (int x = 0; x < maskImg.width(); x += 7)
                QCOMPARE(shape.contains(QPoint(x, y)), qAlpha(maskImg.pixel(x, y)) > 0);
    }
    // A face of its own, set before the skin's was decoded, keeps the skin's shape.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&window);
    face->LoadSkin("mixer");
    // LoadSkin() has already sized the window, so the pixmap can take its size from there.
    QPixmap own(window.size());
    own.fill(Qt::red);
    face->setPicture(own);
    window.show();
    // Showing the window must not replace the pixmap that was set with the skin's own face, while
    // the mask still comes from the skin.
    QCOMPARE(face->picture().toImage().pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(!window.mask().isEmpty());
}

// ------------------------------------------------------------ seek bar ----

void TstWidgets::trackBarEmitsOnlyOnUserMoves() {
    QWidget host;
    host.resize(260, 20);
    auto* bar = new TTrackBar(&host, QRect(0, 0, 215, 7));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy changes(bar, &TTrackBar::OnChange);

    // Positions set by the program stay silent. If they emitted OnChange, a playback report would
    // come back as a seek by the user.
    bar->setPosition(200);
    bar->setPosition(500);   // a report above Max puts the thumb at the end
    QCOMPARE(bar->position(), 400);
    // A value below zero is clamped to 0, unlike the level bar, which ignores it.
    bar->setPosition(-3);
    QCOMPARE(bar->position(), 0);
    QCOMPARE(changes.count(), 0);

    // a click in the channel jumps there: one change for the move, one at the end
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(150, 3));
    // Press and release each emit one change, even though the pointer did not move between them.
    QCOMPARE(changes.count(), 2);
    // 150 of 215 pixels is about 279 of 400; the range leaves room for the width of the thumb.
    QVERIFY(bar->position() > 250 && bar->position() < 320);

    // a drag: one change per step and one more when it ends
    changes.clear();
    // Moving the thumb to the left end puts it under x = 5, where the next press takes hold of it.
    bar->setPosition(0);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(5, 3));   // on the thumb
    // Taking hold of the thumb changes no value, so nothing is emitted yet.
    QCOMPARE(changes.count(), 0);
    QVERIFY(bar->dragging());
    QTest::mouseMove(bar, QPoint(40, 3));
    QCOMPARE(changes.count(), 1);
    const int afterFirst = bar->position();
    QVERIFY(afterFirst > 0);
    bar->setPosition(10);   // a report while the user holds the thumb is taken, silently
    QCOMPARE(bar->position(), 10);
    QCOMPARE(changes.count(), 1);
    // The drag goes on after the report: the next move sets the position from the pointer again
    // and emits as usual.
    QTest::mouseMove(bar, QPoint(90, 3));
    QCOMPARE(changes.count(), 2);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(90, 3));
    // The extra change on release marks the end of the drag, although the position is the same as
    // after the last move.
    QCOMPARE(changes.count(), 3);
    QVERIFY(!bar->dragging());
    QVERIFY(bar->position() > afterFirst);
}

void TstWidgets::trackBarKeys() {
    // QTest hands the keys to the bar directly, so it needs neither showing nor the focus.
    TTrackBar bar(nullptr, QRect(0, 0, 215, 7));
    QSignalSpy changes(&bar, &TTrackBar::OnChange);
    bar.setPosition(100);
    QTest::keyClick(&bar, Qt::Key_Right);
    QCOMPARE(bar.position(), 101);
    QTest::keyClick(&bar, Qt::Key_Left);
    QCOMPARE(bar.position(), 100);
    // A page is 80 of the 400 positions, and PageDown goes up in value: 100 becomes 180.
    QTest::keyClick(&bar, Qt::Key_PageDown);
    QCOMPARE(bar.position(), 180);
    QTest::keyClick(&bar, Qt::Key_End);
    QCOMPARE(bar.position(), 400);
    QTest::keyClick(&bar, Qt::Key_Home);
    QCOMPARE(bar.position(), 0);
    // Five keys make five changes; the setPosition(100) before them adds none.
    QCOMPARE(changes.count(), 5);
}

namespace {
// Rows kept elsewhere that count how often the view asks for an index.
class CountingRows : public TAdvListView::Rows {
public:
    using Rows::Rows;
    QVector<QByteArray> items;
    mutable int asked = 0;
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override {
        ++asked;
        return Rows::index(row, column, parent);
    }
    int entryCount() const override { return int(items.size()); }
    QByteArray entry(int row) const override { return items.at(row); }
    void insertEntries(int row, const QVector<QByteArray>& texts) override {
        beginInsertRows({}, row, row + int(texts.size()) - 1);
        for (int i = 0; i < texts.size(); ++i) items.insert(row + i, texts[i]);
        endInsertRows();
    }
    void removeEntry(int row) override {
        beginRemoveRows({}, row, row);
        items.removeAt(row);
        endRemoveRows();
    }
    bool setEntry(int row, const QByteArray& text) override {
        items[row] = text;
        emit dataChanged(index(row), index(row));
        return true;
    }
    void clearEntries() override {
        beginResetModel();
        items.clear();
        endResetModel();
    }
    void reorder() {   // told afresh, as a sort does
        beginResetModel();
        std::reverse(items.begin(), items.end());
        endResetModel();
    }
};

QVector<QByteArray> numbered(int n) {
    QVector<QByteArray> rows;
    rows.reserve(n);
    for (int i = 0; i < n; ++i) rows.append("/music/" + QByteArray::number(i) + ".mp3");
    return rows;
}

QPoint rowCentre(const TAdvListView* list, int row) {
    return list->visualRect(list->model()->index(row, 0)).center();
}
}  // namespace

// Edits shown on a long list cost what they cost on a short one: the view
// asks for the rows in sight, never for every row.
void TstWidgets::listAsksOnlyForRowsInSight() {
    CountingRows rows;
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    rows.items = numbered(200000);
    list->setRows(&rows);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCoreApplication::processEvents();
    rows.asked = 0;
    list->addItems(numbered(1000));
    QVERIFY(list->selectItem(list->count() - 1));
    QCoreApplication::processEvents();
    list->removeItem(100);
    list->setItemText(5, "/x.mp3");
    rows.reorder();
    list->selectItem(150000);
    list->verticalScrollBar()->setValue(1000);
    QCoreApplication::processEvents();
    QVERIFY2(rows.asked < 5000, qPrintable(QString::number(rows.asked)));
    QCOMPARE(list->itemText(list->count() - 1), QByteArray("/music/0.mp3"));
}

// The row under a point and a row's place, wherever the list is scrolled;
// nothing below the last row or beside the rows.
void TstWidgets::listHitTestFollowsTheScroll() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems(numbered(1000));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int width = list->viewport()->width();
    struct Case { int top, x, y, row; } cases[] = {
        {0, 5, 0, 0}, {0, 5, 12, 0}, {0, 5, 13, 1}, {0, width - 1, 13 * 17 + 6, 17},
        {100, 5, 2, 100}, {100, 200, 13 * 3 + 12, 103}, {982, 5, 13 * 17 + 1, 999},
        {982, 5, 13 * 18 + 1, -1}, {0, width, 5, -1}, {0, -1, 5, -1},
    };
    for (const Case& c : cases) {
        list->verticalScrollBar()->setValue(c.top);
        QCOMPARE(list->verticalScrollBar()->value(), c.top);
        const QModelIndex at = list->indexAt(QPoint(c.x, c.y));
        QCOMPARE(at.isValid() ? at.row() : -1, c.row);
        if (c.row >= 0) {
            const QRect r = list->visualRect(at);
            QCOMPARE(r, QRect(0, (c.row - c.top) * 13, width, 13));
        }
    }
    // The last row sits wholly in sight at the bottom of the bar.
    QCOMPARE(list->verticalScrollBar()->maximum(), 1000 - list->viewport()->height() / 13);
    // A click lands on the row drawn under it.
    list->verticalScrollBar()->setValue(500);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 13 * 4 + 6));
    QCOMPARE(list->selectedRows(), QVector<int>{504});
    QCOMPARE(list->verticalScrollBar()->value(), 500);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 13 * 17 + 12));
    QCOMPARE(list->selectedIndex(), 517);
}

// Shift and Ctrl, with the mouse and the keys, across rows scrolled out of
// sight; the anchor is the row clicked last without Shift.
void TstWidgets::listShiftAndCtrlSelectAcrossTheScroll() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems(numbered(300));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    auto range = [](int a, int b) {
        QVector<int> r;
        for (int i = a; i <= b; ++i) r.append(i);
        return r;
    };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
    list->verticalScrollBar()->setValue(250);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(list, 260));
    QCOMPARE(list->selectedRows(), range(2, 260));
    QCOMPARE(list->selectedIndex(), 260);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(list, 255));
    QCOMPARE(list->selectedRows(), range(2, 255));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(list, 254));
    QVector<int> without = range(2, 253);
    without.append(255);
    QCOMPARE(list->selectedRows(), without);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(list, 254));
    QCOMPARE(list->selectedRows(), range(2, 255));
    QCOMPARE(list->selectedIndex(), 254);

    // Keys: Shift+Down grows the range from the row clicked, Shift+End to the
    // last row, Ctrl+A takes all; a plain Down leaves one row.
    list->setFocus();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 257));
    QCOMPARE(list->selectedRows(), QVector<int>{257});
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(list->selectedRows(), range(257, 259));
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(list->selectedRows(), range(257, 299));
    QTest::keyClick(list, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(list->selectedRows(), range(0, 257));
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(0, 0))));
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(list->selectedRows().size(), 300);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectedRows(), QVector<int>{1});
}

// The focused row is brought wholly into sight by the fewest rows, by the
// keys and by selectItem().
void TstWidgets::listScrollsToTheCurrentRow() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems(numbered(1000));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int whole = list->viewport()->height() / 13;
    QScrollBar* bar = list->verticalScrollBar();
    auto wholly = [&](int row) { return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0))); };
    QVERIFY(list->selectItem(500));
    QCOMPARE(bar->value(), 500 - whole + 1);   // the last whole row
    QVERIFY(wholly(500));
    QVERIFY(list->selectItem(490));   // in sight already: no scroll
    QCOMPARE(bar->value(), 500 - whole + 1);
    QVERIFY(list->selectItem(490 - whole));
    QCOMPARE(bar->value(), 490 - whole);   // the first row
    QVERIFY(list->selectItem(490));
    bar->setValue(490);
    list->setFocus();
    QVERIFY(list->selectItem(490 + whole - 1));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->selectedIndex(), 490 + whole);
    QCOMPARE(bar->value(), 491);   // one row on
    QTest::keyClick(list, Qt::Key_PageDown);
    QVERIFY(list->selectedIndex() > 490 + whole + 5);
    QVERIFY(wholly(list->selectedIndex()));
    QTest::keyClick(list, Qt::Key_PageUp);
    QCOMPARE(list->selectedIndex(), 490 + whole);
    QVERIFY(wholly(490 + whole));
    QTest::keyClick(list, Qt::Key_End);
    QCOMPARE(list->selectedIndex(), 999);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(wholly(999));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    // Rows added: the bar reaches them at once.
    list->addItems(numbered(50));
    QVERIFY(list->selectItem(1049));
    QVERIFY(wholly(1049));
    // The wheel scrolls whole rows: never half a row at the top.
    QWheelEvent wheel(QPointF(20, 20), list->viewport()->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, 120),
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    QVERIFY(bar->value() < 1050 - whole);
    QCOMPARE(list->visualRect(list->model()->index(bar->value(), 0)).top(), 0);
}

// A row changed in sight is painted again with its new text; the others
// keep their pixels.
void TstWidgets::listRepaintsAChangedRow() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems(numbered(100));
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    list->verticalScrollBar()->setValue(40);
    struct Painted : QObject {
        QRegion region;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) region += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } painted;
    list->viewport()->installEventFilter(&painted);
    QCoreApplication::processEvents();
    const QImage before = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    painted.region = {};
    list->setItemText(43, "/a much longer name than before, painted again.mp3");
    list->setItemText(90, "/out of sight.mp3");
    QTRY_VERIFY(!painted.region.isEmpty());
    const QRect row43 = list->visualRect(list->model()->index(43, 0));
    QVERIFY(painted.region.contains(row43));
    QVERIFY(!painted.region.intersects(list->visualRect(list->model()->index(46, 0))));
    const QImage after = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto rowPixels = [](const QImage& img, const QRect& r) { return img.copy(r); };
    QVERIFY(rowPixels(before, row43) != rowPixels(after, row43));
    const QRect row46 = list->visualRect(list->model()->index(46, 0));
    QCOMPARE(rowPixels(before, row46), rowPixels(after, row46));
    // Right of the old text: drawn now.
    int lit = 0;
    for (int x = 120; x < 250; ++x) lit += QColor(after.pixel(x, row43.center().y())) != QColor(Qt::black);
    QVERIFY(lit > 0);
    list->viewport()->removeEventFilter(&painted);
}

// Rows added or taken away reach the bar without a scroll or a selection:
// the wheel and the bar go as far as the rows.
void TstWidgets::listScrollBarFollowsTheRows() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    QScrollBar* bar = list->verticalScrollBar();
    list->addItems(numbered(100));
    QCoreApplication::processEvents();
    bar->setValue(40);   // before the list is first shown
    QCOMPARE(bar->value(), 40);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    const int whole = list->viewport()->height() / 13;
    QCOMPARE(bar->value(), 40);
    QCOMPARE(list->indexAt(QPoint(5, 5)).row(), 40);
    list->addItems(numbered(100));
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 200 - whole);
    QCOMPARE(bar->pageStep(), whole);
    for (int i = 0; i < 190; ++i) list->removeItem(0);
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 0);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(list->indexAt(QPoint(5, 5)).row(), 0);
    QVERIFY(!list->indexAt(QPoint(5, 13 * 10 + 1)).isValid());
    list->clear();
    list->addItems(numbered(30));
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 30 - whole);
}

// A plain model in the view: rows as tall as the first row asks, rows
// told afresh cost nothing per row, the selection's rows painted.
void TstWidgets::uniformRowsTakeTheFirstRowsHeight() {
    QStringList texts;
    for (int i = 0; i < 50; ++i) texts.append(QString("row %1").arg(i));
    QStringListModel model(texts);
    UniformRowsView view;
    view.resize(200, 100);
    view.setModel(&model);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const int h = view.sizeHintForRow(0);
    QVERIFY(h > 0);
    QCOMPARE(view.rowHeight(), h);
    QCOMPARE(view.visualRect(model.index(3, 0)).top(), 3 * h);
    QFont big = view.font();
    big.setPixelSize(40);
    view.setFont(big);
    QVERIFY(view.rowHeight() > h);
    QCOMPARE(view.visualRect(model.index(1, 0)).top(), view.rowHeight());
    model.setStringList({});
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QVERIFY(!view.indexAt(QPoint(5, 5)).isValid());
    model.setStringList(texts);
    view.setCurrentIndex(model.index(49, 0));
    QVERIFY(view.viewport()->rect().contains(view.visualRect(model.index(49, 0))));
}

// ------------------------------------------------------------ captions ---

// A scrolling caption moves what is on screen and paints only the columns
// that come in; through steps, bursts of steps, the turn back to its start
// and the rest there, the window shows what a full paint would.
void TstWidgets::skinLabelScreenFollowsTheCaption_data() {
    // The rows vary the pixels moved by a step, the milliseconds between steps and the rest at the
    // start.
    QTest::addColumn<int>("scrollBy");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("waitOnEnd");
    QTest::newRow("a pixel a frame") << 1 << 20 << 0;
    // At 5 ms a step, several steps of 3 pixels fall into one frame and are painted together.
    QTest::newRow("several steps a frame") << 3 << 5 << 0;
    QTest::newRow("rests at its start") << 2 << 20 << 60;
}

void TstWidgets::skinLabelScreenFollowsTheCaption() {
    QFETCH(int, scrollBy);
    QFETCH(int, interval);
    QFETCH(int, waitOnEnd);
    QWidget host;
    host.resize(100, 20);
    // The label is 30 pixels wide, less than its caption needs, and stands off the corner so that
    // a wrongly moved area shows.
    auto* label = new TSkinLabel(&host, QRect(7, 5, 30, 9), ":/skins/font_caption.png");
    label->setCaption("Orlix 1.0a !");
    label->setScrollBy(scrollBy);
    label->setInterval(interval);
    label->setWaitOnEnd(waitOnEnd);
    label->setActive(true);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    if (shownInWindow(*label).isNull()) QSKIP("this platform's backing store is not an image");
    // The turn is as long as the text plus a gap of 12 pixels. It must exceed the label's 30, or
    // there would be nothing to scroll.
    const int period = label->textWidth() + 12;
    // The offset only grows within a turn, so a smaller one than last time means the caption came
    // round.
    int turns = 0, last = label->scrollOffset();
    QElapsedTimer t;
    t.start();
    while (turns < 1 && t.elapsed() < 5000) {
        // Short waits look at the caption between its steps as well as after several of them.
        QTest::qWait(7);
        if (label->scrollOffset() < last) ++turns;
        last = label->scrollOffset();
        const QImage shown = shownInWindow(*label);
        // The grab paints the whole label afresh, so it is the reference for what the partial
        // paints left in the window. No timer can step the caption between the two.
        QCOMPARE(shown, label->grab().toImage().convertToFormat(QImage::Format_RGB32));
    }
    // If the five seconds ran out before a full turn, the test fails here.
    QCOMPARE(turns, 1);
    QVERIFY(period > 30);
}

void TstWidgets::skinLabelScrollsAndRests() {
    QWidget host;
    host.resize(300, 20);
    // 60 pixels cannot hold the caption, which textWidth() confirms before the scrolling is
    // judged.
    auto* label = new TSkinLabel(&host, QRect(0, 0, 60, 9), ":/skins/font_caption.png");
    label->setCaption("Welcome to Orlix ver 1.0a ! ! !");
    label->setScrollBy(3);
    label->setInterval(5);
    label->setWaitOnEnd(0);
    label->setActive(true);
    QVERIFY(label->textWidth() > 60);
    host.show();
    QVERIFY(label->timerRunning());
    // Taken before the event loop runs, this picture shows the caption at offset 0 and is compared
    // again after a full turn.
    const QImage still = shot(*label);
    QTRY_VERIFY(label->scrollOffset() >= 9);
    // Several steps may be taken in one frame, but the offset stays a multiple of the 3 pixels of
    // one.
    QCOMPARE(label->scrollOffset() % 3, 0);
    QVERIFY(shot(*label) != still);

    // stopped by a click (the window toggles Active): it stands where it is
    QSignalSpy clicks(label, &TSkinLabel::OnClick);
    // The label only reports the click; stopping it is up to its owner, whose part the test plays
    // with setActive(false).
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 4));
    QCOMPARE(clicks.count(), 1);
    label->setActive(false);
    const int frozen = label->scrollOffset();
    QTest::qWait(40);
    // The offset is kept while stopped, so the caption goes on later from where it stood.
    QCOMPARE(label->scrollOffset(), frozen);
    QVERIFY(!label->timerRunning());

    // a whole turn brings it round to the start, where it rests
    label->setWaitOnEnd(60000);
    label->setActive(true);
    QTRY_VERIFY_WITH_TIMEOUT(label->scrollOffset() == 0, 5000);
    QTest::qWait(50);
    QCOMPARE(label->scrollOffset(), 0);
    QCOMPARE(shot(*label), still);   // drawn as it began

    // with a wait at the end, it rests at the start before moving on
    label->setWaitOnEnd(200);
    // A new caption starts from offset 0 and begins with its own rest.
    label->setCaption("A different caption that is long enough");
    label->setActive(true);
    QCOMPARE(label->scrollOffset(), 0);
    // 80 ms is well inside the rest of 200 ms, so the caption must not have moved yet.
    QTest::qWait(80);
    QCOMPARE(label->scrollOffset(), 0);
    QTRY_VERIFY(label->scrollOffset() > 0);
}

void TstWidgets::skinLabelTimerFollowsVisibilityAndFit() {
    QWidget host;
    host.resize(300, 20);
    // The 23 characters take at most 5 pixels each, 115 in all, which fits into 135.
    auto* label = new TSkinLabel(&host, QRect(0, 0, 135, 9), ":/skins/font_time.png");
    label->setCaption("Total length : 01:02:05");   // fits: stands still
    label->setActive(true);
    host.show();
    QVERIFY(!label->timerRunning());
    // Changing the caption on a visible, active label weighs the fit again and starts the timer at
    // once.
    label->setCaption("Total length : 01:02:05 and a lot more text behind it");
    QVERIFY(label->timerRunning());
    label->hide();
    QVERIFY(!label->timerRunning());
    label->show();
    QVERIFY(label->timerRunning());
    // The label is hidden only through its window here, and was hidden by itself above; the timer
    // has to follow both.
    host.hide();   // the window hidden: the caption's timer pauses too
    QVERIFY(!label->timerRunning());
    host.show();
    QVERIFY(label->timerRunning());
    // Still visible and too long, the caption stops because it is no longer active.
    label->setActive(false);
    QVERIFY(!label->timerRunning());
}

void TstWidgets::skinLabelGlyphs() {
    // The caption shows the sheet's glyph pixels on black; lower case is
    // upper case; a byte the font lacks shows as the placeholder box.
    QWidget host;
    host.resize(300, 40);
    // The labels stand in rows 10 pixels apart and are deleted with the host.
    auto make = [&](const QByteArray& text, int y) {
        auto* l = new TSkinLabel(&host, QRect(0, y, 100, 9), ":/skins/font_time.png");
        l->setCaption(text);
        return l;
    };
    TSkinLabel* upper = make("TOTAL 12:34", 0);
    TSkinLabel* lower = make("total 12:34", 10);
    TSkinLabel* odd = make("\x01", 20);
    // The placeholder drawn as a character of its own gives the picture an unknown byte must
    // match.
    TSkinLabel* box = make(QByteArray(1, skinfont::kPlaceholder), 30);
    host.show();
    QCOMPARE(shot(*upper), shot(*lower));
    QCOMPARE(shot(*odd), shot(*box));
    // The box must not be mistaken for a question mark, which the font draws differently.
    QVERIFY(shot(*box) != shot(*make("?", 40)));

    const QImage sheet(":/skins/font_time.png");
    const QImage img = shot(*upper);
    // Eleven characters of at most 5 pixels end by column 55, so column 99 shows the bare strip.
    QVERIFY(near(img.pixel(99, 0), Qt::black, 0));   // the strip is black
    const int cellT = skinfont::cellOf('T');
    // T is the first letter of the caption, so its cell in the sheet must reappear at x = 0.
    const QPoint src((cellT % skinfont::kCols) * 5, (cellT / skinfont::kCols) * 6);
    // A glyph 6 rows high in a strip of 9 starts at row (9 - 6 + 1) / 2 = 2.
    const int y0 = (9 - 6 + 1) / 2;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 3; ++x) {
            const QRgb s = sheet.pixel(src + QPoint(x, y));
            const QRgb d = img.pixel(x, y0 + y);
            // Where the sheet is transparent the strip's black must show; elsewhere the colour is
            // the sheet's own.
            QCOMPARE(qAlpha(s) ? (s & 0xffffff) : 0u, d & 0xffffff);
        }
}

void TstWidgets::skinLabelFoldsToTheFont_data() {
    QTest::addColumn<QByteArray>("caption");   // UTF-8, or bytes that are not
    QTest::addColumn<QByteArray>("drawn");     // the same caption in the font's own characters
    // A width of 0 means that the number is not checked, only that both captions come out equally
    // wide.
    QTest::addColumn<int>("width");            // pixels, each glyph with its one-pixel gap
    // The byte count comes first in this constructor: one placeholder, not a string of that many.
    const QByteArray box(1, skinfont::kPlaceholder);
    QTest::newRow("e acute as E") << QByteArray("caf\xc3\xa9") << QByteArray("CAFE") << 4 * 5;
    // The accent arrives as a character of its own, U+0301, and must add no glyph after the E.
    QTest::newRow("decomposed e acute as E") << QByteArray("e\xcc\x81") << QByteArray("E") << 5;
    // Only what can show is drawn: a caption of any length costs the same.
    QTest::newRow("10 MB cut to 1024 glyphs") << QByteArray(10 << 20, 'a') << QByteArray(1024, 'A') + "..." << 0;
    // The limit counts glyphs, not bytes: 1024 two-byte characters are kept and none is cut in
    // half.
    QTest::newRow("multi-byte, cut whole") << QByteArray("\xc3\xa9").repeated(3000) << QByteArray(1024, 'E') + "..."
                                           << 0;
    // Exactly at the limit no dots are added.
    QTest::newRow("1024 glyphs, not cut") << QByteArray(1024, 'a') << QByteArray(1024, 'A') << 1024 * 5;
    // One character becomes two glyphs. T takes 3 + 1 pixels and the other six letters 5 each, 34
    // in all. The literal is split because a hex escape would take the following e as another
    // digit.
    QTest::newRow("sharp s as SS") << QByteArray("Stra\xc3\x9f" "e") << QByteArray("STRASSE") << 3 + 6 * 5 + 1;
    // Eight letters of 5 pixels and a blank of 3 make 43.
    QTest::newRow("ligatures and stroked letters")
        << QByteArray("\xc3\x86on \xc5\x81\xc3\xb3" "d\xc5\xba") << QByteArray("AEON LODZ") << 8 * 5 + 3;
    // Curly quotes, the apostrophe and the dash turn into their ASCII forms.
    QTest::newRow("typographic quotes and dash")
        << QByteArray("\xe2\x80\x9cHi\xe2\x80\x9d \xe2\x80\x93 it\xe2\x80\x99s")
        << QByteArray("\"HI\" - IT'S") << 0;
    QTest::newRow("CJK character") << QByteArray("a\xe6\x97\xa5" "b") << "A" + box + "B" << 3 * 5;
    // A valid sequence of four bytes is one character and so gets one box.
    QTest::newRow("emoji: one box") << QByteArray("\xf0\x9f\x8e\xb5") << box << 5;
    // E9 would open a sequence of three bytes, but b does not continue it. The byte becomes one
    // box and the b is still read.
    QTest::newRow("Latin-1 byte, not UTF-8") << QByteArray("a\xe9" "b") << "A" + box + "B" << 3 * 5;
    // An invalid sequence gives a box for each of its bytes, as do the next two rows.
    QTest::newRow("cut sequence: a box a byte") << QByteArray("\xe6\x97") << box + box << 2 * 5;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << box + box << 2 * 5;
    QTest::newRow("UTF-8 surrogate") << QByteArray("\xed\xa0\x80") << box + box + box << 3 * 5;
    // An escape byte shows as a box, while a tab counts as a blank of 3 pixels.
    QTest::newRow("control byte, tab") << QByteArray("\x1b\tX") << box + " X" << 5 + 3 + 5;
    // The joiner, U+200D, is dropped without a box or a gap.
    QTest::newRow("zero-width joiner takes no place") << QByteArray("a\xe2\x80\x8d" "b") << QByteArray("AB") << 2 * 5;
}

// Characters the font lacks fold to base letters or to a visible box: the
// caption draws exactly as its folded form, with no gap where one was.
void TstWidgets::skinLabelFoldsToTheFont() {
    QFETCH(QByteArray, caption);
    QFETCH(QByteArray, drawn);
    QFETCH(int, width);
    QWidget host;
    host.resize(200, 20);
    // Both labels are alike in size and sheet, so the captions alone could make their pictures
    // differ.
    auto* shown = new TSkinLabel(&host, QRect(0, 0, 200, 9), ":/skins/font_caption.png");
    auto* expected = new TSkinLabel(&host, QRect(0, 10, 200, 9), ":/skins/font_caption.png");
    shown->setCaption(caption);
    expected->setCaption(drawn);
    host.show();
    QCOMPARE(shown->caption(), caption);   // the caption stays bytes
    // The widths can differ where the pictures do not, since long captions run past the 200 pixels
    // shown.
    QCOMPARE(shown->textWidth(), expected->textWidth());
    QCOMPARE(shot(*shown), shot(*expected));
    // This ties the width to a number as well; two equal widths could both be wrong.
    if (width) QCOMPARE(shown->textWidth(), width);
}

// ----------------------------------------------------------------- lamps --

// Each state shows the skin's own picture; a click asks for the switch and
// leaves the state to the owner.
void TstWidgets::lampsPaintTheSkinsPictures() {
    namespace L = orlix::layout::player;
    TToggleMark lamp(nullptr, L::repeatMark,
                     {{"player/repeatMark_off.png", "REPEAT"},
                      {"player/repeatMark_all.png", "REPEAT ALL"},
                      {"player/repeatMark_one.png", "REPEAT 1"}});
    lamp.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lamp));
    QSignalSpy clicked(&lamp, &TToggleMark::OnClick);
    QImage shown[3];
    for (int state : {0, 1, 2}) {
        lamp.setState(state);
        const QImage picture = QImage(QStringLiteral(":/skins/player/repeatMark_%1.png")
                                          .arg(state == 0 ? "off" : state == 1 ? "all" : "one"))
                                   .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(picture.size(), L::repeatMark.size());
        shown[state] = lamp.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown[state], picture);
        QCOMPARE(lamp.isOn(), state > 0);
    }
    QVERIFY(shown[0] != shown[1] && shown[1] != shown[2]);
    QCOMPARE(lamp.caption(), QString("REPEAT 1"));
    lamp.setState(3);   // no such state
    QCOMPARE(lamp.state(), 2);
    QTest::mouseClick(&lamp, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(lamp.state(), 2);
}

// -------------------------------------------------------------- playlist --

void TstWidgets::listSelection() {
    TAdvListView list(nullptr, QRect(0, 0, 299, 243));
    list.addItems({"/a.mp3", "/b.mp3", "/c.mp3"});
    QCOMPARE(list.count(), 3);
    // Adding entries selects nothing; -1 stands for no selection.
    QCOMPARE(list.selectedIndex(), -1);
    QVERIFY(list.selectItem(1));
    QCOMPARE(list.selectedIndex(), 1);
    // The view's current row has to move along with the selection, because the keys start from it.
    QCOMPARE(list.currentIndex().row(), 1);
    // One past the end and -1 are both refused, and the selection stays where it was.
    QVERIFY(!list.selectItem(3));
    QVERIFY(!list.selectItem(-1));
    QCOMPARE(list.selectedIndex(), 1);
    QVERIFY(list.selectItem(2));
    QCOMPARE(list.selectedIndex(), 2);   // single selection
    QCOMPARE(list.selectionModel()->selectedRows().size(), 1);
    list.removeItem(0);
    // The entries behind the removed one move up, so an index kept from before means another
    // entry.
    QCOMPARE(list.items(), (QVector<QByteArray>{"/b.mp3", "/c.mp3"}));
    // Asking beyond the end gives an empty array, not an error.
    QCOMPARE(list.itemText(5), QByteArray());
    list.clear();
    QCOMPARE(list.count(), 0);
    QCOMPARE(list.selectedIndex(), -1);
    QVERIFY(!list.selectItem(0));
}

void TstWidgets::listKeepsBytesAndReencodesEdits() {
    TAdvListView list(nullptr, QRect(0, 0, 299, 243));
    // E9 before a blank, and FF anywhere, are not valid UTF-8, so decoding this name loses
    // information.
    const QByteArray latin1("/music/caf\xe9 \xff.mp3");   // not valid UTF-8
    list.addItem(latin1);
    list.addItem("/music/plain.mp3");
    QCOMPARE(list.itemText(0), latin1);
    QCOMPARE(list.items().first(), latin1);
    // the view shows it decoded as a file name; reading it back for display
    // or committing an editor left unchanged keeps the bytes
    const QModelIndex first = list.model()->index(0, 0);
    const QString shown = first.data(Qt::DisplayRole).toString();
    QVERIFY(shown.startsWith("/music/caf"));
    // An editor closed without a change hands back the shown text. Encoding that again would
    // replace the odd bytes, and the entry would no longer name its file.
    QVERIFY(list.model()->setData(first, shown, Qt::EditRole));
    QCOMPARE(list.itemText(0), latin1);
    // an edit in place becomes the entry's bytes
    const QString edited = QString::fromUtf8("/music/\xc3\xa9t\xc3\xa9.mp3");
    QVERIFY(list.model()->setData(list.model()->index(1, 0), edited, Qt::EditRole));
    // A real edit is encoded the way file names are on this platform.
    QCOMPARE(list.itemText(1), QFile::encodeName(edited));
    list.setItemText(1, "/x.mp3");
    QCOMPARE(list.model()->index(1, 0).data().toString(), QString("/x.mp3"));
    // The editable flag is needed for F2 to open an editor in the next test.
    QVERIFY(list.model()->flags(list.model()->index(0, 0)) & Qt::ItemIsEditable);
}

void TstWidgets::listDoubleClickOpensNotEdits() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems({"/a.mp3", "/b.mp3", "/c.mp3"});
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy dbl(list, &TAdvListView::OnDblClick);
    // Mouse events go to the viewport, so the position is taken in its coordinates.
    const QPoint row1 = list->visualRect(list->model()->index(1, 0)).center();
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).height(), 13);
    // A plain click selects the row first, as it would ahead of a real double click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    QCOMPARE(list->selectedIndex(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
    QCOMPARE(dbl.count(), 1);
    // Item views can open an editor with a delay after a click, so the test waits out the
    // double-click time before looking.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(!list->editing());   // no editor opened

    // F2 edits
    list->setFocus();
    // Editing is not switched off altogether: the key still opens the editor on the current row.
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(list->editing());
}

void TstWidgets::listKeysAndSelection() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    list->addItems({"/a.mp3", "/b.mp3", "/c.mp3"});
    list->selectItem(0);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QSignalSpy keys(list, &TAdvListView::OnKeyDown);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete, Qt::ShiftModifier);
    QCOMPARE(keys.count(), 2);   // Shift goes down first, then Delete
    QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Delete));
    QCOMPARE(keys.at(1).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
    QTest::keyClick(list, Qt::Key_Down);   // the standard navigation still works
    QCOMPARE(keys.count(), 3);
    QCOMPARE(list->selectedIndex(), 1);
    QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);   // for the owner to move the entry: the cursor stays
    QCOMPARE(list->selectedIndex(), 1);
    QCOMPARE(keys.last().at(0).toInt(), int(Qt::Key_Down));

    // Shift-click a range, Ctrl-click one more; the focus is the row last clicked.
    auto rowAt = [&](int r) { return list->visualRect(list->model()->index(r, 0)).center(); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowAt(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowAt(1));
    QCOMPARE(list->selectedRows(), (QVector<int>{0, 1}));
    QCOMPARE(list->selectedIndex(), 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(0));
    QCOMPARE(list->selectedRows(), QVector<int>{1});
    list->selectRows({0, 2}, 2);
    QCOMPARE(list->selectedRows(), (QVector<int>{0, 2}));
    QCOMPARE(list->selectedIndex(), 2);
}

// Rows dragged to the bottom edge and held there scroll the list on; the
// gap asked for is under the mouse when let go, and nothing moves by itself.
void TstWidgets::listDragScrollsAtTheEdge() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    QVector<QByteArray> rows;
    for (int i = 0; i < 100; ++i) rows.append("/" + QByteArray::number(i) + ".mp3");
    list->addItems(rows);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QSignalSpy dragged(list, &TAdvListView::OnRowsDragged);
    const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
    const QPoint edge(first.x(), list->viewport()->height() - 3);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseMove(list->viewport(), first + QPoint(0, 20));
    QTest::mouseMove(list->viewport(), edge);
    QTRY_VERIFY(list->verticalScrollBar()->value() >= 5);
    const int gap = list->dropGap();
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, edge);
    QCOMPARE(dragged.count(), 1);
    QVERIFY(gap > 18);
    QCOMPARE(dragged.at(0).at(0).toInt(), gap);
    QCOMPARE(list->items(), rows);   // the owner moves the rows
    QCOMPARE(list->selectedRows(), QVector<int>{0});
}

void TstWidgets::listTakesAHundredThousandEntries() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    QVector<QByteArray> many;
    // Room for all entries is set aside once, which spares regrowing the vector while it fills.
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i) many.append("/music/song " + QByteArray::number(i) + ".mp3");
    list->addItems(many);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QCOMPARE(list->count(), 100000);
    // Selecting the last row checks the far end, where a slow or wrong row lookup would show.
    QVERIFY(list->selectItem(99999));
    QCoreApplication::processEvents();
    // The selection must also scroll into view, which is tested after the pending layout events
    // have run.
    QVERIFY(list->viewport()->rect().intersects(list->visualRect(list->model()->index(99999, 0))));
    list->addItem("/music/last.mp3");
    // The new entry is number 100000, right behind the last one, 99999.
    QCOMPARE(list->itemText(100000), QByteArray("/music/last.mp3"));
    list->removeItem(50000);
    // One added and one removed from the middle bring the count back.
    QCOMPARE(list->count(), 100000);
}

// A 10 MB entry is drawn from its first characters; the editor and the
// list keep it whole.
void TstWidgets::listRowShowsAScreenfulAtMost() {
    TAdvListView list(nullptr, QRect(0, 0, 299, 243));
    // 10 << 20 is 10485760 bytes, plus the slash.
    const QByteArray huge = "/" + QByteArray(10 << 20, 'x');
    list.addItems({huge, "/b.mp3"});
    const QModelIndex row = list.model()->index(0, 0);
    // The slash and 1023 letters make 1024 characters, followed by an ellipsis.
    QCOMPARE(row.data(Qt::DisplayRole).toString(), "/" + QString(1023, 'x') + QChar(0x2026));
    // The editor must get the full text; from the shortened one, committing an edit would cut the
    // entry.
    QCOMPARE(row.data(Qt::EditRole).toString().size(), huge.size());
    QCOMPARE(list.itemText(0), huge);
    // an edit that would split the entry in the list file is not taken
    for (const char* broken : {"/a\nb.mp3", "/a\rb.mp3", "/a\x1a.mp3"})
        QVERIFY(!list.model()->setData(list.model()->index(1, 0), QString::fromLatin1(broken), Qt::EditRole));
    QCOMPARE(list.itemText(1), QByteArray("/b.mp3"));
    // Showing the list makes it lay out and paint the huge entry.
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
}

void TstWidgets::listColumnIs250Wide() {
    QWidget host;
    host.resize(320, 260);
    auto* list = new TAdvListView(&host, QRect(0, 0, 299, 243));
    // The path is far wider than 250 pixels in any readable font, so it has to be cut.
    const QByteArray longPath = "/music/" + QByteArray(60, 'w') + "/a very long file name indeed.mp3";
    list->addItems({longPath, "/b.mp3", longPath});
    list->selectItem(1);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The viewport must reach past the column, or the loop over its right side would check
    // nothing.
    QVERIFY(list->viewport()->width() > 280);
    const QImage img = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect row0 = list->visualRect(list->model()->index(0, 0));
    const QRect row1 = list->visualRect(list->model()->index(1, 0));
    // The selected row is blue across the column, a long path is cut at
    // it; right of the column both rows stay black.
    QVERIFY(near(img.pixel(125, row1.center().y()), QColor(0, 0, 255)));
    // Column 248 is near the column's end and past the short name, so it shows the selection's
    // ground.
    QVERIFY(near(img.pixel(248, row1.center().y()), QColor(0, 0, 255)));
    // The first row is there for overflowing text, the second for the selection's colour.
    for (const QRect& row : {row0, row1})
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = 250; x < img.width(); ++x)
                QVERIFY2(QColor(img.pixel(x, y)) == QColor(Qt::black),
                         qPrintable(QString("%1,%2 is %3").arg(x).arg(y).arg(QColor(img.pixel(x, y)).name())));
    // Every pixel that is not black counts, so blended glyph edges are included.
    int aqua = 0;
    for (int y = row0.top(); y <= row0.bottom(); ++y)
        for (int x = 0; x < 250; ++x)
            aqua += QColor(img.pixel(x, y)) != QColor(Qt::black);
    QVERIFY(aqua > 100);   // the long path is drawn, cut to the column

    // An edit opens within the column too.
    list->setFocus();
    // The editor opens on row 1, which selectItem() made current.
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(list->editing());
    QWidget* editor = list->indexWidget(list->currentIndex());
    QVERIFY(editor);
    // right() is the last column inside the editor, so 249 is the most it may be.
    QVERIFY(editor->geometry().right() < 250);
}

// ------------------------------------------------------------ captions ---

void TstWidgets::shadowLabelShowsWholeGlyphs_data() {
    // The captions have descenders or a shadow, the parts a label 13 pixels high would cut first.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("shadow");
    QTest::addColumn<int>("width");
    QTest::newRow("path in pre") << "/music/my_song.mp3" << false << false << 249;
    QTest::newRow("descenders in posle") << "/gypsy/jugq_y.mp3" << false << false << 269;
    // wide enough not to be narrowed
    QTest::newRow("caption with shadow") << "Previous :" << true << true << 90;
    QTest::newRow("descender with shadow") << "Typing_gj" << true << true << 100;
}

// Every row of ink the caption has, drawn free, shows inside the label's
// 13 pixels, shadow and all.
void TstWidgets::shadowLabelShowsWholeGlyphs() {
    QFETCH(QString, caption);
    QFETCH(bool, bold);
    QFETCH(bool, shadow);
    QFETCH(int, width);
    // Ink and shade are both unlike the ground, so a row with nothing but shadow in it counts too.
    const QColor ink(0, 255, 0), shade(255, 0, 0);
    QWidget host;
    host.resize(width + 20, 40);
    // The host paints black behind the label, and anything that is not black in the picture is
    // then caption.
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, Qt::black);
    host.setPalette(pal);
    // An invalid colour stands for no shadow.
    auto* label = new TRxLabel(&host, QRect(10, 10, width, 13), caption, ink, bold, shadow ? shade : QColor());
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // The host is grabbed, cut to the label's place, so that its black ground is in the picture.
    const QImage shown = host.grab(label->geometry()).toImage().convertToFormat(QImage::Format_RGB32);

    // With the baseline at row 30 of 60 there is ample room above and below, so nothing is clipped
    // in the reference.
    QImage free(width + 20, 60, QImage::Format_RGB32);
    free.fill(Qt::black);
    {
        QPainter p(&free);
        p.setFont(smallSansFont(11, bold));
        // The shadow lies one pixel right and down and is drawn first, so that the ink covers it.
        if (shadow) {
            p.setPen(shade);
            p.drawText(QPoint(1, 31), caption);
        }
        p.setPen(ink);
        p.drawText(QPoint(0, 30), caption);
    }
    auto inkRows = [](const QImage& img) {
        int rows = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (QColor(img.pixel(x, y)) != QColor(Qt::black)) {
                    // A row counts once, at its first pixel that is not black.
                    ++rows;
                    break;
                }
        return rows;
    };
    // The reference itself must fit into 13 rows, or the label could not show it whole.
    QVERIFY(inkRows(free) <= 13);
    // Equal numbers of rows mean that neither the top nor the bottom of the caption was cut.
    QCOMPARE(inkRows(shown), inkRows(free));
}

// ---------------------------------------------------------- small ones ---

void TstWidgets::digitalDisplayAndGlowLabel() {
    QWidget host;
    host.resize(200, 60);
    auto* lcd = new TDigitalDisplay(&host, QRect(0, 0, 79, 21), QColor(0, 255, 0));
    auto* x = new TGlowLabel(&host, QRect(100, 0, 8, 16), "x", Qt::red, 13);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    lcd->setText("Stopped");
    const QImage stopped = shot(*lcd);
    int lit = 0;
    // The count proves that text is drawn in the display's colour, without fixing the shape of the
    // letters.
    for (int y = 0; y < stopped.height(); ++y)
        for (int xx = 0; xx < stopped.width(); ++xx)
            if (near(stopped.pixel(xx, y), QColor(0, 255, 0), 10)) ++lit;
    QVERIFY(lit > 40);
    lcd->setText("Playing");
    // A new text has to change the picture, not just the stored string.
    QVERIFY(shot(*lcd) != stopped);
    QCOMPARE(lcd->text(), QString("Playing"));

    QSignalSpy clicks(x, &TGlowLabel::OnClick);
    // The point is the middle of the 8 by 16 label.
    QTest::mouseClick(x, Qt::LeftButton, {}, QPoint(4, 8));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(x->caption(), QString("x"));
}

// The generated main runs the private slots in the order of their declaration, apart from the
// _data ones, which feed the test of the same name.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
