// The windows' outlines on a real X server (Xvfb): at a scale of 2 each
// window is shaped by its twice-as-fine outline pixel for pixel, and where
// the fine face is cut away the desktop behind shows, not the window's
// black; at a scale of 1 by the outline as drawn.
#include <QtTest>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "widgets/Skin.h"
#include "widgets/TPlasmaForm.h"

namespace {

xcb_connection_t* connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// The window's bounding shape as the X server holds it, opaque inside.
QImage shapeOf(QWidget& top, QSize device)
{
    QImage out(device, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    xcb_connection_t* c = connection();
    auto* reply = xcb_shape_get_rectangles_reply(
        c, xcb_shape_get_rectangles(c, xcb_window_t(top.winId()), XCB_SHAPE_SK_BOUNDING), nullptr);
    if (!reply)
        return out;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    QPainter p(&out);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply); ++i)
        p.fillRect(QRect(r[i].x, r[i].y, r[i].width, r[i].height), Qt::white);
    std::free(reply);
    return out;
}

// Inside or out, pixel by pixel: the pixels where two outlines differ.
int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (qAlpha(a.pixel(x, y)) != 0) != (qAlpha(b.pixel(x, y)) != 0);
    return n;
}

void whiteDesktop()
{
    xcb_connection_t* c = connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const uint32_t white = screen->white_pixel;
    xcb_change_window_attributes(c, screen->root, XCB_CW_BACK_PIXEL, &white);
    xcb_clear_area(c, 0, screen->root, 0, 0, 0, 0);
    xcb_flush(c);
}

} // namespace

class TestWindowShape : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == "xcb", "needs an X server");
        whiteDesktop();
    }
    void theOutlineIsTheFineOne_data();
    void theOutlineIsTheFineOne();
};

void TestWindowShape::theOutlineIsTheFineOne_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("window");
    for (const char* w : {"player", "playlist", "mixer", "equalizer"})
        QTest::newRow(w) << 0 << w;
    QTest::newRow("ember player") << 1 << "player";
}

void TestWindowShape::theOutlineIsTheFineOne()
{
    QFETCH(int, skin);
    QFETCH(QString, window);
    Skin::current().set(Skin::builtIn().at(skin));
    QWidget top(nullptr, Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&top);
    face->LoadSkin(window);
    top.move(20, 20);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    QTest::qWait(50);
    const qreal ratio = top.devicePixelRatioF();
    const QString root = Skin::current().data().root + window;
    const QImage outline(root + (ratio == 2 ? "/mask@2x.png" : "/mask.png"));
    QCOMPARE(outline.size(), top.size() * ratio);
    QCOMPARE(differing(shapeOf(top, outline.size()), outline), 0);

    // On screen: the fine face inside, the desktop outside.
    const QImage faceArt = QImage(root + (ratio == 2 ? "/face@2x.png" : "/face.png")).convertToFormat(QImage::Format_RGB32);
    const QImage screen = top.screen()
                              ->grabWindow(0, top.x(), top.y(), top.width(), top.height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), outline.size());
    int wrong = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x) {
            const QRgb want = qAlpha(outline.pixel(x, y)) ? faceArt.pixel(x, y) : qRgb(255, 255, 255);
            wrong += screen.pixel(x, y) != want;
        }
    QCOMPARE(wrong, 0);
}

QTEST_MAIN(TestWindowShape)
#include "tst_window_shape.moc"
