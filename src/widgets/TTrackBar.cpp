/*
 * Maps a position in min_..max_ to a thumb along the width, and mouse pixels back to a position.
 * Reports enter by setPosition(), which emits nothing; mouse and keys enter by userMove(), which
 * emits OnChange. Both write the same position_, while track_ keeps the drag state between press,
 * move and release. All painting is in draw(), used by paintEvent() and by the direct path with
 * face_.
 */
#include "widgets/TTrackBar.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/DirectPaint.h"

namespace {
constexpr int kThumbW = 11;
}

TTrackBar::TTrackBar(QWidget* parent, const QRect& place, int min, int max)
    : QWidget(parent), min_(min), max_(qMax(min, max)) {
    setGeometry(place);
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background first, so draw() has to fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTrackBar::setPosition(int pos) {
    pos = qBound(min_, pos, max_);
    if (pos == position_) return;
    // Taken before position_ changes. With width 211 and range 0..400 the thumb travels 200
    // pixels: from 1 to 2 it stays at pixel 1, and 3 moves it to pixel 2.
    const int before = track().thumbStart(position_);
    position_ = pos;
    // Playing moves the thumb a pixel now and then: only then is there
    // anything to show, and it goes straight to the screen where it can.
    if (track().thumbStart(position_) == before) return;
    if (!DirectPaint::redraw(this, face_, [this](QPainter& p) { draw(p); })) update();
}

const ThumbTrack& TTrackBar::track() const {
    track_.min = min_;
    track_.max = max_;
    track_.length = width();
    track_.thumb = kThumbW;
    return track_;
}

void TTrackBar::userMove(int pos) {
    pos = qBound(min_, pos, max_);
    if (pos != position_) {
        position_ = pos;
        update();
    }
    // Emitted also without a change, as for a key at the end of the range; mouseMoveEvent() holds
    // back moves that stay on the same position.
    emit OnChange();
}

void TTrackBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p);
}

void TTrackBar::draw(QPainter& p) {
    const int h = height();
    const int thumbX = track().thumbStart(position_);
    // the groove, with the played part lit
    p.fillRect(rect(), QColor(6, 8, 10));
    const int gy = h / 2 - 1;
    p.fillRect(2, gy, width() - 4, 2, QColor(28, 34, 40));
    // The gradient spans the full width, so the colour at a given pixel stays the same as the
    // thumb moves.
    QLinearGradient played(0, 0, width(), 0);
    played.setColorAt(0, QColor(0, 90, 110));
    played.setColorAt(1, QColor(60, 220, 255));
    p.fillRect(QRect(2, gy, qMax(0, thumbX + kThumbW / 2 - 2), 2), played);
    // the thumb: a small bevelled metal cap
    const QRect t(thumbX, 0, kThumbW, h);
    QLinearGradient cap(0, 0, 0, h);
    cap.setColorAt(0, dragging() ? QColor(150, 230, 250) : QColor(200, 208, 216));
    cap.setColorAt(1, dragging() ? QColor(40, 120, 150) : QColor(92, 100, 110));
    p.fillRect(t.adjusted(1, 0, -1, 0), cap);
    p.setPen(QColor(235, 240, 245));
    p.drawLine(t.left() + 1, 0, t.right() - 1, 0);
    p.setPen(QColor(20, 24, 28));
    p.drawLine(t.left(), 0, t.left(), h - 1);
    p.drawLine(t.right(), 0, t.right(), h - 1);
    p.setPen(QColor(30, 40, 48));
    p.drawLine(t.center().x(), 2, t.center().x(), h - 3);
}

void TTrackBar::mousePressEvent(QMouseEvent* e) {
    e->accept();
    if (e->button() != Qt::LeftButton) return;
    const int x = int(e->position().x());
    track();
    if (track_.press(x, position_))
        update();   // the held thumb lights up
    else
        userMove(track_.dragTo(x));   // a press in the channel jumps there and goes on as a drag
}

void TTrackBar::mouseMoveEvent(QMouseEvent* e) {
    if (!track_.dragging) return;
    const int pos = track().dragTo(int(e->position().x()));
    if (pos != position_) userMove(pos);
}

void TTrackBar::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !track_.dragging) return;
    // Cleared before the emit, so a slot that reads dragging() can tell the end from a step.
    track_.dragging = false;
    update();
    emit OnChange();   // the end of the movement
}

void TTrackBar::keyPressEvent(QKeyEvent* e) {
    // A fifth of the range, 80 for 0..400, and at least 1 so that a short range still moves.
    const int page = qMax(1, (max_ - min_) / 5);
    int pos = position_;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up: pos -= 1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: pos += 1; break;
    case Qt::Key_PageUp: pos -= page; break;
    case Qt::Key_PageDown: pos += page; break;
    case Qt::Key_Home: pos = min_; break;
    case Qt::Key_End: pos = max_; break;
    default: QWidget::keyPressEvent(e); return;
    }
    userMove(pos);
}
