/*
 * Turns mouse, wheel and key input into a position within min_..max_ and paints a groove and thumb
 * for it. Mouse input, from the widget itself or from its parent through the event filter, goes
 * through press() and drag(), where track_ turns pixels into positions; wheel and keys work out a
 * position directly. All of them end in userMove(), which clamps, repaints and emits OnChange only
 * on a real change. The owner's way in is setPosition(), which keeps the old position while
 * track_.dragging is set.
 */
#include "widgets/TSlideBar.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

namespace {
// Dark metal: a sunken groove and a brushed thumb with a bevel.
const QColor kGrooveDark(8, 9, 11);
const QColor kGrooveLight(96, 102, 110);
const QColor kGrooveLit(40, 150, 190);
const QColor kThumbTop(214, 220, 226);
const QColor kThumbBottom(112, 118, 126);
const QColor kBevelLight(246, 248, 250);
const QColor kBevelDark(34, 36, 40);
const QColor kMark(20, 22, 26);
} // namespace

TSlideBar::TSlideBar(QWidget* parent, const QRect& place, Orientation o)
    : QWidget(parent), orientation_(o)
{
    setGeometry(place);
    setFocusPolicy(Qt::ClickFocus);
}

void TSlideBar::setPosition(int pos)
{
    // Out of range is not taken; a value reported while the user holds the
    // thumb is not taken either, so the thumb stays under the mouse.
    if (pos >= min_ && pos <= max_ && pos != position_ && !track_.dragging) {
        position_ = pos;
        update();
    }
    // Emitted even when nothing was taken, so a slot connected directly must not call
    // setPosition() on the same slider: it would recurse without end.
    emit OnChange();
}

void TSlideBar::setHitMargin(int px)
{
    // The filter goes in once, on the step from zero to a positive margin; a change from 4 to 6
    // only alters the number.
    if (hitMargin_ == 0 && px > 0 && parentWidget())
        parentWidget()->installEventFilter(this);
    else if (hitMargin_ > 0 && px == 0 && parentWidget())
        parentWidget()->removeEventFilter(this);
    hitMargin_ = px;
}

int TSlideBar::thumbLength() const
{
    if (orientation_ == orHorizontal)
        return thumbStyle_ == tsBar1 ? 7 : 9;
    return width() <= 7 ? 9 : 7;
}

// Size, range and style can change between calls, so the geometry is refreshed each time. The
// fields dragging and grab are left alone, so a resize does not end a drag.
const ThumbTrack& TSlideBar::track() const
{
    const bool vertical = orientation_ == orVertical;
    track_.min = min_;
    track_.max = max_;
    track_.length = vertical ? height() : width();
    track_.thumb = thumbLength();
    track_.reversed = vertical;   // Max at the top
    return track_;
}

QRect TSlideBar::thumbRect() const
{
    const int start = track().thumbStart(position_);
    if (orientation_ == orVertical)
        return QRect(0, start, width(), track_.thumb);
    return QRect(start, 0, track_.thumb, height());
}

void TSlideBar::userMove(int pos)
{
    // std::clamp needs min_ <= max_, so the owner must keep the range in order. Callers may
    // overshoot: a page of 10 up from 95 gives 100 when max_ is 100.
    pos = std::clamp(pos, min_, max_);
    if (pos == position_)
        return;
    position_ = pos;
    update();
    emit OnChange();
}

void TSlideBar::press(const QPoint& p)
{
    // On the thumb: keep the grab point; elsewhere the thumb jumps there.
    track();
    // With height 107, a 7 pixel thumb, range 0..100 and position 30, a vertical thumb covers
    // pixels 70 to 76. A press at 20 misses it and sets grab to 3; dragTo(20) then gives 83, which
    // centres the thumb on the press.
    if (!track_.press(along(p), position_))
        userMove(track_.dragTo(along(p)));
}

void TSlideBar::drag(const QPoint& p)
{
    if (track_.dragging)
        userMove(track().dragTo(along(p)));
}

void TSlideBar::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    press(e->position().toPoint());
}

void TSlideBar::mouseMoveEvent(QMouseEvent* e)
{
    drag(e->position().toPoint());
}

void TSlideBar::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        track_.dragging = false;
}

bool TSlideBar::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != parentWidget() || !isVisible() || !isEnabled())
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint p = m->position().toPoint();
        // Both p and geometry() are in the parent's coordinates. The margin widens only left and
        // right: a slider at x 50, 6 wide, with margin 4 takes x 46 to 59.
        if (m->button() == Qt::LeftButton && geometry().adjusted(-hitMargin_, 0, hitMargin_, 0).contains(p)) {
            setFocus(Qt::MouseFocusReason);
            press(mapFromParent(p));
            return true;
        }
        break;
    }
    // The parent received the press and so holds the mouse grab: the moves and the release come
    // here, not to the slider's own handlers.
    case QEvent::MouseMove:
        if (track_.dragging) {
            drag(mapFromParent(static_cast<QMouseEvent*>(e)->position().toPoint()));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (track_.dragging && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            track_.dragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

void TSlideBar::wheelEvent(QWheelEvent* e)
{
    // A usual wheel notch is 120. The division drops smaller deltas, so 60 moves nothing and no
    // remainder is kept.
    const int steps = e->angleDelta().y() / 120;
    if (steps != 0)
        userMove(position_ + steps);
    e->accept();
}

void TSlideBar::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        userMove(position_ + 1);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        userMove(position_ - 1);
        break;
    case Qt::Key_PageUp:
        userMove(position_ + stepPage_);
        break;
    case Qt::Key_PageDown:
        userMove(position_ - stepPage_);
        break;
    case Qt::Key_Home:
        userMove(min_);
        break;
    case Qt::Key_End:
        userMove(max_);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

void TSlideBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool vertical = orientation_ == orVertical;
    const QRect thumb = thumbRect();
    const int len = thumbLength();
    const int t = std::max(1, thickness_);

    // Groove: a sunken channel along the middle, lit from Min up to the thumb.
    QRect groove;
    // The groove joins the thumb's centres at its two ends: height 107 with a 7 pixel thumb gives
    // rows 3 to 103. At Max the thumb's centre is row 3, so the lit part starts at the very top.
    if (vertical)
        groove = QRect((width() - t) / 2, len / 2, t, height() - len + 1);
    else
        groove = QRect(len / 2, (height() - t) / 2, width() - len + 1, t);
    p.fillRect(groove, kGrooveDark);
    QRect lit = groove;
    if (vertical)
        lit.setTop(thumb.center().y());
    else
        lit.setRight(thumb.center().x());
    if (t > 2)
        lit.adjust(1, 1, -1, -1);
    // darker(100) leaves the colour as it is; a groove of one or two pixels has no dark rim and
    // takes the dimmer shade.
    p.fillRect(lit, kGrooveLit.darker(t > 2 ? 100 : 160));
    p.setPen(kGrooveLight);
    if (vertical)
        p.drawLine(groove.right() + 1, groove.top(), groove.right() + 1, groove.bottom());
    else
        p.drawLine(groove.left(), groove.bottom() + 1, groove.right(), groove.bottom() + 1);

    // Thumb: brushed metal with a light top-left and a dark bottom-right edge.
    QRect body = thumb;
    if (thumbStyle_ == stStdLeftRight && vertical && width() > 7)
        body.adjust(1, 0, -1, 0);   // leave room for the side points
    QLinearGradient g(body.topLeft(), vertical ? body.bottomLeft() : body.topRight());
    if (thumbStyle_ == tsBar1) {
        g.setStart(body.topLeft());
        g.setFinalStop(body.bottomLeft());
    }
    g.setColorAt(0, kThumbTop);
    g.setColorAt(1, kThumbBottom);
    p.fillRect(body, g);
    p.setPen(kBevelLight);
    p.drawLine(body.topLeft(), body.topRight());
    p.drawLine(body.topLeft(), body.bottomLeft());
    // Drawn after the light edges, so the shared bottom-left and top-right corners end up dark.
    p.setPen(kBevelDark);
    p.drawLine(body.bottomLeft(), body.bottomRight());
    p.drawLine(body.topRight(), body.bottomRight());

    if (thumbStyle_ == stStdLeftRight && vertical && width() > 7) {
        // Points to the left and the right at the thumb's centre line.
        const int cy = body.center().y();
        p.setPen(kThumbBottom);
        p.drawLine(0, cy, body.left() - 1, cy);
        p.drawLine(body.right() + 1, cy, width() - 1, cy);
    }
    // A centre mark across the thumb.
    p.setPen(kMark);
    if (vertical) {
        const int cy = body.center().y();
        p.drawLine(body.left() + 1, cy, body.right() - 1, cy);
    } else {
        const int cx = body.center().x();
        p.drawLine(cx, body.top() + 2, cx, body.bottom() - 2);
    }
}
