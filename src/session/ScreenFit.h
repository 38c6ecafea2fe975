#pragma once
#include <QList>
#include <QPoint>
#include <QRect>

namespace orlix {

// Where a window kept at `window` goes on the screens now connected: where
// it was, when a grip at its top (`gripHeight` pixels high, at least 48
// pixels of it wide) lies on a screen; else as far onto the screen nearest
// to it as it fits. No screens: where it was.
QPoint fitOnScreens(const QRect& window, const QList<QRect>& screens, int gripHeight);

} // namespace orlix
