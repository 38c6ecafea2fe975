#include "widgets/DirectPaint.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "widgets/FrameTimer.h"

namespace {

// How to draw onto one top-level window: its graphics context and depth.
struct Target {
    QWindow* window = nullptr;   // the same id may come back for another window
    xcb_gcontext_t gc = 0;
    uint8_t depth = 0;
    bool ok = false;
    int ratio = 1;   // device pixels a layout pixel, a whole number
};

// A copy of a scrolling control's picture kept on the server.
struct Mirror {
    xcb_pixmap_t pixmap = 0;
    QSize size;
    uint8_t depth = 0;
};

struct State {
    bool checked = false, usable = false, off = false;
    xcb_connection_t* c = nullptr;
    size_t maxBytes = 0;
    QHash<xcb_window_t, Target> targets;
    std::vector<QPointer<QWidget>> drawn;   // controls whose backing store is behind
    QHash<const QWidget*, Mirror> mirrors;
    std::vector<uint32_t> rows;
    bool pending = false;
    // Which controls were last found uncovered, and when: any widget shown,
    // hidden, moved, resized, restacked or reparented anywhere makes that old.
    quint64 layout = 1;
    struct Seen {
        quint64 layout = 0;
        QPoint at;   // the control's place in its window
    };
    QHash<const QWidget*, Seen> uncoveredAt;
};

State& state()
{
    static State s;
    return s;
}

// Controls drawn here (of one window, or all for 0) are painted anew the
// usual way, so that what Qt holds of them is current again.
void repaintDrawn(WId window)
{
    auto& drawn = state().drawn;
    drawn.erase(std::remove(drawn.begin(), drawn.end(), nullptr), drawn.end());
    for (const QPointer<QWidget>& w : drawn)
        if (!window || w->window()->internalWinId() == window)
            w->update();
}

// Qt moves what it holds of a moved control without painting it again.
class MoveWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize)
            static_cast<QWidget*>(o)->update();
        return false;
    }
};

// When the X server asks for part of a window again, Qt fills it from its
// backing store, which is behind for the controls drawn here: have them
// repainted the usual way.
// A QObject as well, so the application object owns it and it goes
// (taking itself off the filter list) when the application does.
class ExposeFilter : public QObject, public QAbstractNativeEventFilter {
public:
    using QObject::QObject;
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        WId window = 0;
        switch (ev->response_type & 0x7f) {
        case XCB_EXPOSE:
            window = static_cast<const xcb_expose_event_t*>(message)->window;
            break;
        case XCB_MAP_NOTIFY:   // Qt shows what it holds at once on a map
            window = static_cast<const xcb_map_notify_event_t*>(message)->window;
            break;
        default:
            return false;
        }
        repaintDrawn(window);
        return false;
    }
};

// Counts the changes that can put one widget over another.
class LayoutWatch : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
        case QEvent::ChildAdded:
        case QEvent::ChildRemoved:
            if (o->isWidgetType())
                ++state().layout;
            break;
        default:
            break;
        }
        return false;
    }
};

bool usable()
{
    State& s = state();
    if (s.checked)
        return s.usable && !s.off;
    s.checked = true;
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb") || qgetenv("ORLIX_DIRECT_PAINT") == "0")
        return false;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    s.c = x11 ? x11->connection() : nullptr;
    if (!s.c || Q_BYTE_ORDER != Q_LITTLE_ENDIAN
        || xcb_get_setup(s.c)->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return false;
    s.maxBytes = size_t(xcb_get_maximum_request_length(s.c)) * 4;
    qApp->installNativeEventFilter(new ExposeFilter(qApp));   // owned by the application
    qApp->installEventFilter(new LayoutWatch(qApp));          // likewise
    // what a frame drew goes out in one write at its end
    FrameTimer::setFrameEndHook(&DirectPaint::flush);
    s.usable = true;
    return !s.off;
}

// Our pictures are 32-bit 0xAARRGGBB words, low byte first: the window must
// take exactly that (a true-colour visual of depth 24 or 32, 32 bits a pixel).
bool takesRgb32(xcb_connection_t* c, xcb_visualid_t visual, uint8_t* depthOut)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto sc = xcb_setup_roots_iterator(setup); sc.rem; xcb_screen_next(&sc))
        for (auto d = xcb_screen_allowed_depths_iterator(sc.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual)
                    continue;
                const xcb_visualtype_t* t = v.data;
                if (t->_class != XCB_VISUAL_CLASS_TRUE_COLOR || t->red_mask != 0xff0000
                    || t->green_mask != 0xff00 || t->blue_mask != 0xff
                    || (d.data->depth != 24 && d.data->depth != 32))
                    return false;
                for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
                    if (f.data->depth == d.data->depth) {
                        *depthOut = d.data->depth;
                        return f.data->bits_per_pixel == 32 && f.data->scanline_pad == 32;
                    }
                return false;
            }
    return false;
}

const Target* target(QWidget* top)
{
    State& s = state();
    QWindow* handle = top->windowHandle();
    // At a whole scale (2 on a HiDPI screen) every layout pixel is a square
    // of device pixels; at 1.5 Qt's own smoothing is left to do it.
    const qreal scale = handle ? handle->devicePixelRatio() : 0;
    const int ratio = qRound(scale);
    if (!handle || !handle->isExposed() || ratio < 1 || scale != ratio
        || handle->surfaceType() != QSurface::RasterSurface)
        return nullptr;
    const auto id = xcb_window_t(top->internalWinId());
    auto it = s.targets.find(id);
    if (it != s.targets.end() && it->window == handle) {
        it->ratio = ratio;   // the window may have moved to another screen
        return it->ok ? &*it : nullptr;
    }
    if (it != s.targets.end() && it->gc)
        xcb_free_gc(s.c, it->gc);   // its window is gone; the id came back
    // Once per window: one round trip for its visual.
    Target t;
    t.window = handle;
    t.ratio = ratio;
    if (xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(s.c, xcb_get_window_attributes(s.c, id), nullptr)) {
        t.ok = takesRgb32(s.c, a->visual, &t.depth);
        std::free(a);
    }
    if (t.ok) {
        t.gc = xcb_generate_id(s.c);
        const uint32_t noExposures = 0;   // PutImage needs no answer
        xcb_create_gc(s.c, t.gc, id, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    it = s.targets.insert(id, t);
    return it->ok ? &*it : nullptr;
}

// Nothing of the window lies over the control: no widget above it, at any
// level, overlaps it, and each level lies wholly inside its parent. Qt would
// paint such a widget after the control; a put would paint over it.
bool uncovered(const QWidget* control)
{
    for (const QWidget* w = control; !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent || !parent->rect().contains(w->geometry()))
            return false;
        const QObjectList& siblings = parent->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
            const QObject* o = siblings.at(i);
            if (!o->isWidgetType())
                continue;
            const auto* above = static_cast<const QWidget*>(o);
            if (!above->isWindow() && above->isVisible() && above->geometry().intersects(w->geometry()))
                return false;
        }
    }
    return control->children().isEmpty() || std::none_of(control->children().begin(), control->children().end(),
                                                          [](const QObject* o) { return o->isWidgetType(); });
}

// The window to draw `area` of the control on, or null when it cannot be
// drawn straight there now; `at` is where the control sits in it.
const Target* ready(QWidget* control, const QRect& area, QPoint* at)
{
    State& s = state();
    if (!usable() || area.isEmpty() || !control->isVisible())
        return nullptr;
    // A native window between the control and its top-level window would
    // clip every put away; a window that Qt shows through OpenGL, or one
    // whose updates are held back, must not be drawn on beside Qt.
    if (!control->updatesEnabled() || control->nativeParentWidget() != control->window())
        return nullptr;
    // Looking at every widget above the control each frame costs more than
    // the put: the answer, and the control's place, hold until the layout
    // changes.
    State::Seen& seen = s.uncoveredAt[control];
    if (seen.layout != s.layout) {
        if (!uncovered(control))
            return nullptr;
        seen.layout = s.layout;
        seen.at = control->mapTo(control->window(), QPoint());
    }
    *at = seen.at;
    const Target* t = target(control->window());
    if (t && size_t(area.width()) * size_t(area.height()) * size_t(t->ratio * t->ratio) * 4 + 64 > s.maxBytes)
        return nullptr;
    return t;
}

// Puts `area` of the picture (in the control's layout pixels) at `at` (in
// the window's layout pixels). A picture of the window's own ratio goes as
// it is; one drawn in layout pixels has each pixel made a square of the
// window's ratio, as Qt shows it (no smoothing), so it looks the same
// either way.
void putImage(xcb_drawable_t to, const Target* t, const QImage& picture, const QRect& area, const QPoint& at)
{
    State& s = state();
    const int r = t->ratio;
    const int from = qRound(picture.devicePixelRatio());   // 1 or r, checked by the callers
    const QRect src(area.topLeft() * from, area.size() * from);
    const int w = area.width() * r, h = area.height() * r;
    const qsizetype stride = picture.bytesPerLine();
    const size_t rowBytes = size_t(w) * 4;
    const uchar* data = picture.constBits() + src.top() * stride + src.left() * 4;
    if (from != r) {
        s.rows.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const uint32_t*>(data + (y / r) * stride);
            uint32_t* out = s.rows.data() + size_t(y) * size_t(w);
            if (y % r) {
                std::memcpy(out, out - w, rowBytes);   // the row above, again
                continue;
            }
            for (int x = 0; x < w; ++x)
                out[x] = in[x / r];
        }
        data = reinterpret_cast<const uchar*>(s.rows.data());
    } else if (stride != qsizetype(rowBytes)) {
        s.rows.resize(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y)
            std::memcpy(s.rows.data() + size_t(y) * size_t(w), data + y * stride, rowBytes);
        data = reinterpret_cast<const uchar*>(s.rows.data());
    }
    xcb_put_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, to, t->gc, uint16_t(w), uint16_t(h), int16_t(at.x() * r),
                  int16_t(at.y() * r), 0, t->depth, uint32_t(rowBytes * size_t(h)), data);
}

// A picture the window can take: in layout pixels, or in its device pixels.
bool fits(const QImage& picture, const QWidget* control, const Target* t)
{
    const qreal from = picture.devicePixelRatio();
    return (from == 1 || from == t->ratio) && picture.size() == control->size() * from;
}

// The control now shows on screen what its backing store does not.
void drawn(QWidget* control)
{
    State& s = state();
    if (std::find(s.drawn.begin(), s.drawn.end(), control) == s.drawn.end()) {
        static QPointer<MoveWatch> watch;
        if (!watch)
            watch = new MoveWatch(qApp);   // owned by the application
        control->installEventFilter(watch);
        s.drawn.emplace_back(control);
    }
    s.pending = true;
    if (!FrameTimer::inFrame())
        DirectPaint::flush();   // nothing else would send it soon
}

}  // namespace

namespace DirectPaint {

bool available()
{
    return usable();
}

bool put(QWidget* control, const QImage& picture, const QRect& area)
{
    if (picture.format() != QImage::Format_RGB32)
        return false;
    const QRect r = (area.isNull() ? control->rect() : area) & control->rect();
    QPoint at;
    const Target* t = ready(control, r, &at);
    if (!t || !fits(picture, control, t))
        return false;
    putImage(xcb_window_t(control->window()->internalWinId()), t, picture, r, at + r.topLeft());
    drawn(control);
    return true;
}

bool scroll(QWidget* control, const QImage& picture, int dx, const QRect& fresh, bool continues)
{
    if (picture.format() != QImage::Format_RGB32)
        return false;
    const QRect all = control->rect();
    QPoint at;
    const Target* t = ready(control, all, &at);
    if (!t || !fits(picture, control, t))
        return false;
    State& s = state();
    Mirror& m = s.mirrors[control];
    const int r = t->ratio;
    const QSize device = all.size() * r;   // the copy is kept in device pixels
    if (!m.pixmap || m.size != device || m.depth != t->depth) {
        if (m.pixmap)
            xcb_free_pixmap(s.c, m.pixmap);
        else
            QObject::connect(control, &QObject::destroyed, [control] {
                State& s = state();
                const Mirror gone = s.mirrors.take(control);
                if (gone.pixmap && qApp)
                    xcb_free_pixmap(s.c, gone.pixmap);
            });
        m.pixmap = xcb_generate_id(s.c);
        m.size = device;
        m.depth = t->depth;
        xcb_create_pixmap(s.c, t->depth, m.pixmap, xcb_window_t(control->window()->internalWinId()),
                          uint16_t(m.size.width()), uint16_t(m.size.height()));
        continues = false;
    }
    // The copy on the server moves as the picture did; only what came in
    // travels, then the copy goes onto the window.
    const int w = device.width(), h = device.height(), move = dx * r;
    if (continues && std::abs(dx) < all.width()) {
        xcb_copy_area(s.c, m.pixmap, m.pixmap, t->gc, int16_t(std::max(0, -move)), 0, int16_t(std::max(0, move)), 0,
                      uint16_t(w - std::abs(move)), uint16_t(h));
        const QRect in = fresh & all;
        if (!in.isEmpty())
            putImage(m.pixmap, t, picture, in, in.topLeft());
    } else {
        putImage(m.pixmap, t, picture, all, QPoint());
    }
    xcb_copy_area(s.c, m.pixmap, xcb_window_t(control->window()->internalWinId()), t->gc, 0, 0, int16_t(at.x() * r),
                  int16_t(at.y() * r), uint16_t(w), uint16_t(h));
    drawn(control);
    return true;
}

void flush()
{
    State& s = state();
    if (!s.pending)
        return;
    s.pending = false;
    xcb_flush(s.c);
}

void disable(bool off)
{
    state().off = off;
    if (off)
        repaintDrawn(0);
}

}  // namespace DirectPaint
