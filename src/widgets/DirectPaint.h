#pragma once
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QWidget>

// Puts the pixels that an animated control changed straight onto its window
// on the X server, outside Qt's repaint cycle: no posted update, no pass over
// the window's widgets, no backing-store flush, just one PutImage per
// control, sent with the others of its frame in one write. That cycle costs
// far more than the few pixels a level bar or the scope change each frame.
//
// What Qt keeps of such a control (its backing store) is then out of date;
// when the X server asks for any part of the window again (uncovered,
// restored), every control drawn this way is repainted the usual way.
//
// Only on X11, at a whole scale (1, or 2 on a HiDPI screen), for a control
// that nothing else overlaps and whose window shows. Otherwise the calls
// return false and the caller falls back to update() or scroll(), as
// everywhere else.
//
// A picture is the control's size, in its layout pixels (device pixel ratio
// 1: each pixel shows as a square of the window's ratio, as Qt shows it) or
// in the window's device pixels (its device pixel ratio the window's, e.g.
// drawn from the twice-as-fine art). Areas and moves are in layout pixels.
namespace DirectPaint {

// Whether pictures can go straight to the screen here at all.
bool available();

// Puts `area` of `picture` (the control's whole face, in its coordinates)
// on the screen; a null area puts all of it.
bool put(QWidget* control, const QImage& picture, const QRect& area = QRect());

// The control's picture moved `dx` pixels sideways and `fresh` holds what
// came in. A copy of the picture kept on the server moves likewise, so only
// the fresh pixels travel; `continues` says that copy still holds the
// picture as it was before this move (the last call for the control was
// this one and succeeded), else all of the picture is sent.
bool scroll(QWidget* control, const QImage& picture, int dx, const QRect& fresh, bool continues);

// Draws the whole control with `draw(QPainter&)` into `face` (kept by the
// caller between calls) and puts it on the screen. False when the control
// cannot be drawn here; the caller then updates it the usual way.
template <typename Draw>
bool redraw(QWidget* control, QImage& face, Draw&& draw)
{
    if (!available())
        return false;
    const qreal ratio = control->devicePixelRatioF();
    if (face.size() != control->size() * ratio || face.devicePixelRatio() != ratio) {
        face = QImage(control->size() * ratio, QImage::Format_RGB32);
        face.setDevicePixelRatio(ratio);
    }
    QPainter p(&face);
    draw(p);
    p.end();
    return put(control, face);
}

// Sends what was put during this frame of the animation clock.
void flush();

// Switches the whole path off (true) or back on, e.g. to compare.
void disable(bool off);

}  // namespace DirectPaint
