#include "widgets/TGlowLabel.h"

#include <QPainter>

#include "widgets/SmallFont.h"

TGlowLabel::TGlowLabel(QWidget* parent, const QRect& place, const QString& caption, const QColor& color,
                       int pixelSize, bool bold, const QColor& glowColor)
    : TSkinControl(parent, place), caption_(caption), color_(color), glow_(glowColor), pixelSize_(pixelSize),
      bold_(bold) {}

void TGlowLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(smallSansFont(pixelSize_, bold_));
    const int flags = Qt::AlignCenter | Qt::TextDontClip;
    if (hovered_) {
        // A halo: the caption in the glow colour around the caption itself.
        QColor halo = glow_;
        halo.setAlpha(150);
        p.setPen(halo);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (dx || dy) p.drawText(rect().translated(dx, dy), flags, caption_);
    }
    p.setPen(color_);
    p.drawText(rect(), flags, caption_);
}

void TGlowLabel::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void TGlowLabel::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void TGlowLabel::hideEvent(QHideEvent* e) {
    // A hidden label gets no leave event; the mouse may be elsewhere when
    // it shows again, and a label under the mouse then gets an enter event.
    hovered_ = false;
    TSkinControl::hideEvent(e);
}
