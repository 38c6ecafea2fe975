#include "widgets/TScope.h"

#include <QMouseEvent>
#include <QPainter>
#include <cstring>
#include <utility>

#include "widgets/DirectPaint.h"

namespace {
constexpr int kStep = 2;   // pixels the picture moves at each step (the trace fills two columns)
}

TScope::TScope(QWidget* parent, const QRect& place) : TSkinControl(parent, place) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    clearPicture();
}

int TScope::rowOf(int pct) const {
    // pct per cent of the height above the bottom edge; may lie outside
    const int h = image_.height();
    return (h - 1) - int(qint64(pct) * (h - 1) / 100);
}

void TScope::clearPicture() {
    image_ = QImage(qMax(1, width()), qMax(1, height()), QImage::Format_RGB32);
    image_.fill(background_);
    phase_ = 0;
    flatRun_ = 0;
    QPainter p(&image_);
    if (gridsize_ > 0) {
        p.setPen(grid_);
        for (int x = image_.width() - 1; x >= 0; x -= gridsize_) p.drawLine(x, 0, x, image_.height() - 1);
        for (int y = image_.height() - 1; y >= 0; y -= gridsize_) p.drawLine(0, y, image_.width() - 1, y);
    }
    p.setPen(base_);
    const int by = rowOf(baseline_);
    p.drawLine(0, by, image_.width() - 1, by);
    hasLast_ = false;
    resting_ = false;
    mirrored_ = false;
    syncTimer();
    update();
}

void TScope::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    syncTimer();
}

void TScope::setBaseline(int pct) {
    baseline_ = pct;
    clearPicture();
}

void TScope::setGridsize(int px) {
    gridsize_ = px;
    clearPicture();
}

void TScope::setInterval(int tenMs) {
    interval_ = qMax(1, tenMs);
    syncTimer();
}

void TScope::setPosition(int v) {
    position_ = v;
    if (resting_ && rowOf(v) != lastY_) {
        resting_ = false;
        syncTimer();
    }
}

void TScope::setColors(const QColor& background, const QColor& grid, const QColor& line,
                       const QColor& base) {
    background_ = background;
    grid_ = grid;
    line_ = line;
    base_ = base;
    clearPicture();
}

void TScope::step() {
    const int w = image_.width(), h = image_.height();
    if (w <= kStep) return;
    // A level trace across the whole width with no visible grid scrolls
    // into the very same picture: nothing to draw, nothing to repaint.
    const int y = rowOf(position_);
    flatRun_ = hasLast_ && y == lastY_ ? qMin(flatRun_ + kStep, w + kStep) : 0;
    if (flatRun_ >= w + kStep && (gridsize_ <= 0 || grid_ == background_)) {
        resting_ = true;   // wakes again when Position moves
        syncTimer();
        return;
    }
    // Runs 50 times a second while music plays: plain pixel work, no painter.
    const QRgb bg = background_.rgb(), grid = grid_.rgb(), base = base_.rgb(), line = line_.rgb();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::memmove(row, row + kStep, size_t(w - kStep) * sizeof(QRgb));
        for (int x = w - kStep; x < w; ++x) row[x] = bg;
    }
    auto put = [&](int x, int y, QRgb c) {
        if (y >= 0 && y < h) reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = c;
    };
    if (gridsize_ > 0) {
        phase_ = (phase_ + kStep) % gridsize_;
        for (int y = h - 1; y >= 0; y -= gridsize_)
            for (int x = w - kStep; x < w; ++x) put(x, y, grid);
        for (int i = 0; i < kStep; ++i)
            if ((phase_ - i + gridsize_) % gridsize_ == 0)
                for (int y = 0; y < h; ++y) put(w - 1 - i, y, grid);
    }
    const int by = rowOf(baseline_);
    for (int x = w - kStep; x < w; ++x) put(x, by, base);
    // The trace runs on from the last point to the new one: the first new
    // column covers the first half of the rise, the second the rest. Rows
    // beyond the edges are cut off.
    const int from = hasLast_ ? lastY_ : y;
    const int mid = from + (y - from) / 2;
    auto span = [&](int x, int a, int b) {
        if (a > b) std::swap(a, b);
        for (int r = qMax(a, 0); r <= qMin(b, h - 1); ++r) put(x, r, line);
    };
    span(w - 2, from, mid);
    span(w - 1, mid, y);
    lastY_ = y;
    hasLast_ = true;
    // Straight to the screen where it can; else the picture on screen moves
    // with the image (the backing store and the X server shift it), and only
    // the new columns are painted and sent.
    const bool wasDirect = mirrored_;
    mirrored_ = DirectPaint::scroll(this, image_, -kStep, QRect(w - kStep, 0, kStep, h), mirrored_);
    if (mirrored_)
        return;
    if (wasDirect)
        update();   // what Qt holds of the scope is behind: no shifting that
    else
        scroll(-kStep, 0);
}

void TScope::animationStep(int steps) {
    for (int i = 0; i < steps && !resting_; ++i) step();
}

void TScope::syncTimer() {
    animate(active_ && !resting_, interval_ * 10);
}

void TScope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(0, 0, image_);   // the picture is the widget's size
}

void TScope::mousePressEvent(QMouseEvent* e) {
    e->accept();
    emit OnMouseDown();
}

void TScope::resizeEvent(QResizeEvent*) {
    if (image_.size() != size()) clearPicture();
}
