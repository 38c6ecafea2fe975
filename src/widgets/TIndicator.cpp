/*
 * Draws a level as a stack of bars, worked out afresh from position_ at each paint; the setters
 * just store and schedule one. A press of any button is accepted and reported through OnMouseDown.
 */
#include "widgets/TIndicator.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

TIndicator::TIndicator(QWidget* parent, const QRect& place) : QWidget(parent)
{
    setGeometry(place);
    // Qt skips clearing the background, so paintEvent must fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TIndicator::setPosition(int pos)
{
    pos = std::clamp(pos, 0, 100);
    if (pos == position_)
        return;
    position_ = pos;
    update();
}

void TIndicator::setBackground(const QColor& c)
{
    background_ = c;
    update();
}

void TIndicator::setForeground(const QColor& c)
{
    foreground_ = c;
    update();
}

void TIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), background_);
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const int filled = inner.height() * position_ / 100;
    if (filled <= 0)
        return;
    // Segments 3 px high with a 1 px gap, the top one cut to the level.
    const int bottom = inner.bottom() + 1;
    const int top = bottom - filled;
    // With 6 rows filled, the lowest bar takes 3, the gap 1 and the top bar 2.
    for (int y = bottom; y > top; y -= 4) {
        const int h = std::min(3, y - top);
        p.fillRect(inner.left(), y - h, inner.width(), h, foreground_);
    }
}

void TIndicator::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    emit OnMouseDown();
}
