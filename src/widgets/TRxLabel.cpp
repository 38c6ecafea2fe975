#include "widgets/TRxLabel.h"

#include <QPainter>

#include "widgets/SmallFont.h"

TRxLabel::TRxLabel(QWidget* parent, const QRect& place, const QString& caption, const QColor& color,
                   bool bold, const QColor& shadow)
    : QWidget(parent), caption_(caption), color_(color), shadow_(shadow), bold_(bold) {
    setGeometry(place);
    setAttribute(Qt::WA_NoMousePropagation);   // a press on a label never drags
}

void TRxLabel::setCaption(const QString& text) {
    if (text == caption_) return;
    caption_ = text;
    update();
}

void TRxLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(smallSansFont(11, bold_));
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    QRect r = rect().adjusted(0, 0, -1, -1);
    // A caption a little too wide for its place (another font's metrics)
    // is narrowed rather than cut, up to a point.
    const int needed = p.fontMetrics().horizontalAdvance(caption_) + (shadow_.isValid() ? 1 : 0);
    if (needed > width() && needed * 4 <= width() * 5) {
        const qreal k = qreal(width()) / needed;
        p.scale(k, 1);
        r.setWidth(int(r.width() / k) + 1);
    }
    if (shadow_.isValid()) {
        p.setPen(shadow_);
        p.drawText(r.translated(1, 1), flags, caption_);
    }
    p.setPen(color_);
    p.drawText(r, flags, caption_);
}
