#pragma once
#include <QImage>

class QWidget;

// Shapes a top-level window in its device pixels, which Qt's own masks
// cannot (they are in layout pixels: at a scale of 2 the outline would be
// stepped two pixels at a time, and the fine face's edge would show the
// window's black around it). Only on X11 with the SHAPE extension, for a
// created window whose device pixel ratio is the outline's.
namespace WindowShape {

// Whether windows can be shaped here at all.
bool available();

// Inside: every pixel of `outline` that is not fully transparent. False
// (nothing done) where it cannot be done here; Qt's mask then stands.
bool set(QWidget* window, const QImage& outline);

// The outline in layout pixels for Qt's mask: a pixel is in where any of
// its device pixels is, so what the fine shape shows is always painted.
QImage coarse(const QImage& outline);

}  // namespace WindowShape
