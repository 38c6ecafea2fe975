#include "widgets/TRxLabel.h"

#include <QPainter>

#include <algorithm>

#include "widgets/ShownText.h"
#include "widgets/SmallFont.h"

TRxLabel::TRxLabel(QWidget* parent, const QRect& place, const QString& caption, const QColor& color,
                   bool bold, const QColor& shadow)
    : QWidget(parent), caption_(caption), color_(color), shadow_(shadow), bold_(bold) {
    setGeometry(place);
    setAttribute(Qt::WA_NoMousePropagation);   // a press on a label never drags
}

void TRxLabel::setCaption(const QString& text) {
    const QString shown = shownText(text);
    if (shown == caption_) return;
    caption_ = shown;
    update();
}

void TRxLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(smallSansFont(11, bold_));
    const QFontMetrics fm = p.fontMetrics();
    const int shadow = shadow_.isValid() ? 1 : 0;
    // Centred, but never so low that descenders, underscores or the shadow
    // fall off the bottom: the whole glyph shows within the label.
    const int room = height() - shadow;
    const int baseline = std::min((room - fm.height()) / 2 + fm.ascent(), room - fm.descent());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    QRect r(0, baseline - fm.ascent(), width() - shadow, fm.height());
    // A caption a little too wide for its place (another font's metrics)
    // is narrowed rather than cut, up to a point.
    const int needed = fm.horizontalAdvance(caption_) + shadow;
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

void TRxLabel::setColors(const QColor& color, const QColor& shadow) {
    if (color == color_ && shadow == shadow_) return;
    color_ = color;
    shadow_ = shadow;
    update();
}
