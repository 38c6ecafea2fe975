#include "widgets/TALProgressBar.h"

#include <QLinearGradient>
#include <QPainter>

#include "widgets/NamedColors.h"

TALProgressBar::TALProgressBar(QWidget* parent, const QRect& place, Direction dir)
    : QWidget(parent), dir_(dir), c1_(Qt::darkBlue), c2_(Qt::blue), c3_(Qt::cyan),
      background_(namedcolor::clBtnFace()), border1_(Qt::black), border2_(Qt::black) {
    setGeometry(place);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);
}

void TALProgressBar::setPosition(int pos) {
    if (pos == position_ || pos < min_) return;
    pos = qMin(pos, max_);   // a reading above the scale shows the bar full
    if (pos == position_) return;
    // Only the pixels between the old and the new end of the fill change;
    // a reading that moves no pixel paints nothing.
    const QRegion changed = QRegion(fillRect(position_)).xored(QRegion(fillRect(pos)));
    position_ = pos;
    if (!changed.isEmpty()) update(changed);
}

QRect TALProgressBar::innerRect() const {
    return showBorder_ ? rect().adjusted(1, 1, -1, -1) : rect();
}

QRect TALProgressBar::fillRect(int pos) const {
    const QRect inner = innerRect();
    if (max_ <= min_ || inner.width() <= 0) return QRect();
    const int shown = qBound(min_, pos, max_);
    const int len = int(qint64(shown - min_) * inner.width() / (max_ - min_));
    if (len <= 0) return QRect();
    QRect fill = inner;
    if (dir_ == pdRightToLeft)
        fill.setLeft(inner.right() + 1 - len);
    else
        fill.setWidth(len);
    return fill;
}

void TALProgressBar::setMin(int v) {
    if (v == min_) return;
    min_ = v;
    position_ = qMax(position_, min_);
    update();
}

void TALProgressBar::setMax(int v) {
    max_ = v;
    // A new scale shows at once; the caller switches it rarely.
    if (isVisible())
        repaint();
    else
        update();
}

void TALProgressBar::setBarColors(const QColor& c1, const QColor& c2, const QColor& c3) {
    c1_ = c1;
    c2_ = c2;
    c3_ = c3;
    gradient_ = QPixmap();
    update();
}

void TALProgressBar::setBackgroundColor(const QColor& c) {
    if (c == background_) return;
    background_ = c;
    update();
}

void TALProgressBar::setBorderColors(const QColor& c1, const QColor& c2) {
    border1_ = c1;
    border2_ = c2;
    update();
}

void TALProgressBar::setShowBorder(bool on) {
    if (on == showBorder_) return;
    showBorder_ = on;
    gradient_ = QPixmap();
    update();
}

void TALProgressBar::paintEvent(QPaintEvent*) {
    ++paints_;
    QPainter p(this);
    const QRect inner = innerRect();
    const QRect fill = fillRect(position_);
    // The gradient is fixed to the whole bar and the fill uncovers it: it is
    // drawn once into a picture, and each paint copies the uncovered part.
    if (!fill.isEmpty()) {
        if (gradient_.size() != inner.size()) {
            gradient_ = QPixmap(inner.size());
            gradient_.fill(background_);
            QPainter g(&gradient_);
            const bool rtl = dir_ == pdRightToLeft;
            QLinearGradient lg(rtl ? inner.width() : 0, 0, rtl ? 0 : inner.width(), 0);
            lg.setColorAt(0, c1_);
            lg.setColorAt(0.5, c2_);
            lg.setColorAt(1, c3_);
            g.fillRect(gradient_.rect(), lg);
        }
        p.drawPixmap(fill.topLeft(), gradient_, fill.translated(-inner.topLeft()));
    }
    p.fillRect(QRegion(inner).subtracted(QRegion(fill)).boundingRect() & inner, background_);
    if (showBorder_) {
        const QRect r = rect();
        p.setPen(border1_);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(border2_);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}
