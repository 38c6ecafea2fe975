/*
 * Turns the pixels of an image that are not fully transparent into rectangles and hands them to
 * the X server as a window's outline, or reduces the image to layout pixels for a Qt mask. Setting
 * a shape first asks shapeConnection, whose null result ends the attempt before anything is sent.
 */
#include "widgets/WindowShape.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace WindowShape {

namespace {

xcb_connection_t* shapeConnection()
{
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return nullptr;
    // The server is asked about the extension once, on the first call that has a connection; later
    // calls reuse the answer.
    static const bool shape = [c] {
        const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_shape_id);
        return e && e->present;
    }();
    return shape ? c : nullptr;
}

}  // namespace

bool available() { return shapeConnection() != nullptr; }

bool set(QWidget* window, const QImage& outline)
{
    xcb_connection_t* c = shapeConnection();
    QWindow* handle = window ? window->windowHandle() : nullptr;
    // The outline must match the window pixel for pixel: a window of 300 x 100 at a ratio of 2
    // needs an image of 600 x 200.
    if (!c || !handle || outline.isNull() || handle->devicePixelRatio() != outline.devicePixelRatio()
        || outline.size() != window->size() * outline.devicePixelRatio())
        return false;
    const QImage a = outline.convertToFormat(QImage::Format_ARGB32);
    // Runs of inside pixels, row by row; a run that the row below repeats
    // grows downwards, so a plain face is a few hundred rectangles.
    std::vector<xcb_rectangle_t> rects;
    // Indices are kept, not pointers, because push_back may move the rectangles in memory.
    std::vector<size_t> open, next;   // the runs of the row above, by index
    for (int y = 0; y < a.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        next.clear();
        size_t k = 0;
        for (int x = 0; x < a.width();) {
            if (!qAlpha(row[x])) {
                ++x;
                continue;
            }
            const int from = x;
            while (x < a.width() && qAlpha(row[x]))
                ++x;
            // Both lists of runs go from left to right, so k moves only forward and a row is
            // matched in one pass.
            while (k < open.size() && rects[open[k]].x < from)
                ++k;
            if (k < open.size() && rects[open[k]].x == from && rects[open[k]].width == x - from) {
                ++rects[open[k]].height;
                next.push_back(open[k++]);
            } else {
                rects.push_back({int16_t(from), int16_t(y), uint16_t(x - from), 1});
                next.push_back(rects.size() - 1);
            }
        }
        open.swap(next);
    }
    const auto id = xcb_window_t(window->winId());
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0,
                         uint32_t(rects.size()), rects.data());
    // Without the flush the request could wait in the client's buffer.
    xcb_flush(c);
    return true;
}

QImage coarse(const QImage& outline)
{
    const int r = qMax(1, qRound(outline.devicePixelRatio()));
    const QImage a = outline.convertToFormat(QImage::Format_ARGB32);
    QImage out(a.width() / r, a.height() / r, QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    for (int y = 0; y < a.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        // The rounded-down size can leave a rest: 5 rows at a ratio of 2 give 2, and row 4 is held
        // to index 1 instead of 2.
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(qMin(y / r, out.height() - 1)));
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(row[x]))
                to[qMin(x / r, out.width() - 1)] = 0xffffffffu;
    }
    return out;
}

}  // namespace WindowShape
