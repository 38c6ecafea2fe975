#include "widgets/TScope.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <cstring>

namespace {
constexpr int kStep = 2;   // pixels the picture moves at each step
}

TScope::TScope(QWidget* parent, const QRect& place) : QWidget(parent) {
    setGeometry(place);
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
    if (timer_.isActive()) timer_.start(interval_ * 10, this);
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
    // Move the picture left.
    for (int y = 0; y < h; ++y) {
        uchar* row = image_.scanLine(y);
        std::memmove(row, row + kStep * 4, size_t(w - kStep) * 4);
    }
    QPainter p(&image_);
    p.fillRect(w - kStep, 0, kStep, h, background_);
    phase_ = (phase_ + kStep) % qMax(1, gridsize_);
    if (gridsize_ > 0) {
        p.setPen(grid_);
        for (int y = h - 1; y >= 0; y -= gridsize_) p.drawLine(w - kStep, y, w - 1, y);
        for (int i = 0; i < kStep; ++i)
            if ((phase_ - i + gridsize_) % gridsize_ == 0) p.drawLine(w - 1 - i, 0, w - 1 - i, h - 1);
    }
    p.setPen(base_);
    const int by = rowOf(baseline_);
    p.drawLine(w - kStep, by, w - 1, by);
    // The trace runs on to the new point; rows beyond the edges are cut off.
    const int y = rowOf(position_);
    const int from = hasLast_ ? lastY_ : y;
    p.setPen(line_);
    p.drawLine(w - 1 - kStep, from, w - 1, y);
    lastY_ = y;
    hasLast_ = true;
    p.end();
    update();
}

void TScope::syncTimer() {
    if (active_ && isVisible())
        timer_.start(interval_ * 10, this);
    else
        timer_.stop();
}

void TScope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    p.drawImage(rect(), image_);
}

void TScope::timerEvent(QTimerEvent* e) {
    if (e->timerId() == timer_.timerId())
        step();
    else
        QWidget::timerEvent(e);
}

void TScope::mousePressEvent(QMouseEvent* e) {
    e->accept();
    emit OnMouseDown();
}

void TScope::showEvent(QShowEvent*) {
    syncTimer();
}

void TScope::hideEvent(QHideEvent*) {
    timer_.stop();
}

void TScope::resizeEvent(QResizeEvent*) {
    if (image_.size() != size()) clearPicture();
}
