#include "widgets/TRxLabel.h"

#include <QPainter>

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
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(11);
    f.setBold(bold_);
    p.setFont(f);
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    if (shadow_.isValid()) {
        p.setPen(shadow_);
        p.drawText(r.translated(1, 1), flags, caption_);
    }
    p.setPen(color_);
    p.drawText(r, flags, caption_);
}
