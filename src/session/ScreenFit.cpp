/*
 * Decides where a remembered window goes by testing its top strip against each screen, then
 * clamping it onto the nearest one.
 */
#include "session/ScreenFit.h"

#include <algorithm>
#include <limits>

namespace orlix {

namespace {
// Zero inside the rectangle; the squares order distances without a root.
qint64 distanceSquared(const QPoint& p, const QRect& r)
{
    const qint64 dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const qint64 dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return dx * dx + dy * dy;
}
} // namespace

QPoint fitOnScreens(const QRect& window, const QList<QRect>& screens, int gripHeight)
{
    if (screens.isEmpty())
        return window.topLeft();
    const int grip = std::max(1, std::min(gripHeight, window.height()));
    const int wide = std::min(48, window.width());
    const QRect top(window.left(), window.top(), window.width(), grip);
    for (const QRect& s : screens) {
        // The strip must lie on one screen at full height; pieces on two screens are not added up.
        const QRect on = top.intersected(s);
        if (on.height() == grip && on.width() >= wide)
            return window.topLeft();
    }
    const QRect* nearest = &screens.first();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect& s : screens) {
        const qint64 d = distanceSquared(window.center(), s);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    const QRect& s = *nearest;
    // A window as wide as the screen or wider is left-aligned, since std::clamp needs low <= high.
    // Else, on a screen from 0 to 1919, a 300-wide window at 1800 moves to 1620.
    const int x = window.width() >= s.width() ? s.left() : std::clamp(window.left(), s.left(), s.right() + 1 - window.width());
    const int y = window.height() >= s.height() ? s.top() : std::clamp(window.top(), s.top(), s.bottom() + 1 - window.height());
    return {x, y};
}

} // namespace orlix
