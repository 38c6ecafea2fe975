#include "widgets/TToggleMark.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/SmallFont.h"

namespace {
// The display's lime, lit and unlit, as the level meter's lamps.
const QColor kLit(57, 255, 20);
const QColor kDim(22, 74, 22);
} // namespace

TToggleMark::TToggleMark(QWidget* parent, const QRect& place, const QString& caption)
    : QWidget(parent), caption_(caption)
{
    setGeometry(place);
    setAttribute(Qt::WA_NoMousePropagation);   // a press on it never drags the window
    setCursor(Qt::PointingHandCursor);
}

void TToggleMark::setOn(bool on, const QString& caption)
{
    if (on == on_ && (caption.isEmpty() || caption == caption_))
        return;
    on_ = on;
    if (!caption.isEmpty())
        caption_ = caption;
    update();
}

void TToggleMark::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A small inset plate, as the displays are set into the metal.
    p.fillRect(rect(), QColor(9, 11, 13));
    p.setPen(QColor(74, 80, 88));
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    const QColor c = on_ ? kLit : kDim;
    const int lamp = 4;
    const int top = (height() - lamp) / 2;
    p.fillRect(3, top, lamp, lamp, c);
    p.setFont(smallSansFont(9, false));
    p.setPen(c);
    p.drawText(QRect(lamp + 6, 0, width() - lamp - 7, height()), Qt::AlignLeft | Qt::AlignVCenter, caption_);
}

void TToggleMark::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit OnClick();
}
