// Animated controls that put their pixels straight onto their X window:
// what the X server shows must be what the controls would paint, also after
// the window was covered, and nothing beside them may be painted over.
// Runs on a real X server (Xvfb).
#include <QtTest>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "widgets/DirectPaint.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TTrackBar.h"

namespace {

QImage onScreen(QWidget& top)
{
    QCoreApplication::processEvents();
    return top.screen()->grabWindow(top.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage painted(QWidget& top)
{
    return top.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// At a scale of 2: the 2 x 2 squares of `shown` that are not of one colour.
// A caption pixel-doubled from the 1x glyphs has none; the fine sheet's
// glyphs have edges inside them.
int fineEdges(const QImage& shown)
{
    int edges = 0;
    for (int y = 0; y + 1 < shown.height(); y += 2)
        for (int x = 0; x + 1 < shown.width(); x += 2) {
            const QRgb a = shown.pixel(x, y);
            edges += shown.pixel(x + 1, y) != a || shown.pixel(x, y + 1) != a || shown.pixel(x + 1, y + 1) != a;
        }
    return edges;
}

QRect device(const QWidget* control)
{
    const qreal r = control->devicePixelRatioF();
    return QRect(control->geometry().topLeft() * r, control->size() * r);
}

// A small window with two level bars, a scope and a scrolling caption.
struct Face {
    QWidget top;
    TALProgressBar* left;
    TALProgressBar* right;
    TScope* scope;
    TSkinLabel* caption;

    Face()
    {
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setGeometry(50, 50, 260, 90);
        top.setStyleSheet("background: #203040");
        left = new TALProgressBar(&top, QRect(10, 10, 100, 8), TALProgressBar::pdRightToLeft);
        right = new TALProgressBar(&top, QRect(120, 10, 100, 8), TALProgressBar::pdLeftToRight);
        scope = new TScope(&top, QRect(10, 30, 173, 27));
        scope->setColors(Qt::black, Qt::black, Qt::cyan, Qt::gray);
        scope->setInterval(2);
        caption = new TSkinLabel(&top, QRect(10, 70, 80, 9), ":/skins/font_caption.png");
        caption->setCaption("A caption much wider than its place on the face");
        caption->setInterval(20);
        caption->setWaitOnEnd(0);
        caption->setActive(true);
        top.show();
    }
};

// Counts the paint events Qt sends a widget.
struct PaintCount : QObject {
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++n;
        return false;
    }
};

}  // namespace

class DirectPaintTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X server");
        QVERIFY(DirectPaint::available());
    }

    void screenShowsWhatTheControlsPaint()
    {
        Face f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.top));
        QTest::qWait(50);
        const int leftPaints = f.left->paintCount(), rightPaints = f.right->paintCount();
        f.scope->setActive(true);
        // Readings up and down, as music gives them; the scope trace follows.
        for (int v : {10, 80, 35, 100, 0, 62, 61, 5}) {
            f.left->setPosition(v);
            f.right->setPosition(100 - v);
            f.scope->setPosition(v);
            if (v == 100)   // a new caption while the old one scrolls
                f.caption->setCaption("Another caption, also wider than its place");
            QTest::qWait(30);
        }
        f.scope->setActive(false);
        f.caption->setActive(false);
        QCOMPARE(f.left->paintCount(), leftPaints);   // none of it went through Qt's painting
        QCOMPARE(f.right->paintCount(), rightPaints);
        const QImage screen = onScreen(f.top);
        QCOMPARE(screen, painted(f.top));
        QVERIFY(screen.pixel(device(f.scope).center()) != QColor(Qt::black).rgb()
                || screen.copy(device(f.scope)) != QImage(device(f.scope).size(), QImage::Format_RGB32));
        if (f.top.devicePixelRatioF() == 2)
            QVERIFY(fineEdges(screen.copy(device(f.caption))) > 20);
    }

    // The seek bar and the time captions change a few times a second while
    // playing; they too go straight to the screen.
    void seekBarAndStillCaptionsToo()
    {
        QWidget top;
        top.setWindowFlags(Qt::FramelessWindowHint);
        top.setGeometry(50, 50, 240, 40);
        auto* bar = new TTrackBar(&top, QRect(10, 5, 215, 7));
        auto* time = new TSkinLabel(&top, QRect(10, 20, 150, 9), ":/skins/font_time.png");
        time->setCaption("Current position : 00:00:00");
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QTest::qWait(50);
        PaintCount barPaints, timePaints;
        bar->installEventFilter(&barPaints);
        time->installEventFilter(&timePaints);
        for (int s : {1, 2, 3, 59, 60, 61}) {
            bar->setPosition(s * 6);
            bar->setPosition(s * 6 + 1);   // within the same pixel
            time->setCaption(QString::asprintf("Current position : 00:%02d:%02d", s / 60, s % 60).toLatin1());
            const QImage screen = onScreen(top);
            QCOMPARE(barPaints.n, 0);   // none of it went through Qt's painting
            QCOMPARE(timePaints.n, 0);
            QCOMPARE(screen, painted(top));
            if (top.devicePixelRatioF() == 2)
                QVERIFY(fineEdges(screen.copy(device(time))) > 20);
            barPaints.n = timePaints.n = 0;   // grab() paints them
        }
    }

    void uncoveredWindowShowsTheLatestPicture()
    {
        Face f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.top));
        f.caption->setActive(false);
        f.left->setPosition(20);
        QWidget cover;
        cover.setWindowFlags(Qt::FramelessWindowHint);
        cover.setGeometry(f.top.geometry());
        cover.setStyleSheet("background: #ff00ff");
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        // Readings while nothing of the window shows reach no pixel of it.
        f.left->setPosition(90);
        f.right->setPosition(70);
        QTest::qWait(30);
        cover.hide();
        QTRY_COMPARE(onScreen(f.top), painted(f.top));
    }

    void controlUnderAnotherIsPaintedAsUsual()
    {
        Face f;
        QWidget over(&f.top);
        over.setGeometry(40, 5, 20, 20);   // across the middle of the left bar
        over.setStyleSheet("background: #ff8000");
        over.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.top));
        f.caption->setActive(false);
        const int paints = f.left->paintCount();
        for (int v : {100, 40, 100}) {
            f.left->setPosition(v);
            f.right->setPosition(v);
            QTest::qWait(30);
        }
        QVERIFY(f.left->paintCount() > paints);
        QTRY_COMPARE(onScreen(f.top), painted(f.top));
    }

    // Widgets shown over a running scope and caption, a bar moved, bars in
    // a native child window: each time the screen still shows what the
    // controls paint.
    void changesAroundDrawnControls()
    {
        Face f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.top));
        f.scope->setActive(true);
        for (int v : {10, 90, 30, 70}) {
            f.scope->setPosition(v);
            f.left->setPosition(v);
            QTest::qWait(30);
        }
        QWidget over(&f.top);
        over.setGeometry(60, 25, 20, 60);   // across the scope and the caption
        over.setStyleSheet("background: #ff8000");
        over.show();
        for (int v : {20, 80, 40}) {
            f.scope->setPosition(v);
            QTest::qWait(30);
        }
        f.scope->setActive(false);
        f.caption->setActive(false);
        // A widget already shown, moved over a bar that is drawn straight.
        QWidget mover(&f.top);
        mover.setGeometry(230, 60, 10, 10);
        mover.setStyleSheet("background: #00ff80");
        mover.show();
        f.left->setPosition(50);
        QTest::qWait(30);
        mover.move(50, 5);
        QTest::qWait(30);
        for (int v : {100, 0, 100}) {
            f.left->setPosition(v);
            QTest::qWait(30);
        }
        QTRY_COMPARE(onScreen(f.top), painted(f.top));
        f.left->move(f.left->pos() + QPoint(1, 0));
        QTRY_COMPARE(onScreen(f.top), painted(f.top));

        QWidget native(&f.top);
        native.setAttribute(Qt::WA_NativeWindow);
        native.setGeometry(0, 20, 260, 50);
        auto* bar = new TALProgressBar(&native, QRect(10, 40, 100, 8), TALProgressBar::pdLeftToRight);
        native.show();
        QTest::qWait(30);
        for (int v : {30, 90, 10}) {
            bar->setPosition(v);
            QTest::qWait(30);
        }
        QTRY_COMPARE(onScreen(native), painted(native));
    }

    void switchedOffEverythingGoesThroughQt()
    {
        DirectPaint::disable(true);
        Face f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.top));
        f.caption->setActive(false);
        const int paints = f.right->paintCount();
        f.right->setPosition(70);
        QTRY_VERIFY(f.right->paintCount() > paints);
        QTRY_COMPARE(onScreen(f.top), painted(f.top));
        DirectPaint::disable(false);
    }
};

QTEST_MAIN(DirectPaintTest)
#include "tst_direct_paint.moc"
