#include "widgets/TALProgressBar.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

#include "widgets/DirectPaint.h"
#include "widgets/NamedColors.h"

TALProgressBar::TALProgressBar(QWidget* parent, const QRect& place, Direction dir)
    : QWidget(parent), dir_(dir), c1_(Qt::darkBlue), c2_(Qt::blue), c3_(Qt::cyan),
      background_(namedcolor::clBtnFace()), border1_(Qt::black), border2_(Qt::black) {
    setGeometry(place);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);
}

namespace {
// What differs between two fills of the bar: they span the same rows and
// share the edge they grow from, so it is the strip between their other
// edges. Runs at every reading, so it allocates nothing.
QRect between(const QRect& a, const QRect& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty() || a == b) return a == b ? QRect() : a;
    if (a.left() == b.left())
        return QRect(QPoint(qMin(a.right(), b.right()) + 1, a.top()), QPoint(qMax(a.right(), b.right()), a.bottom()));
    return QRect(QPoint(qMin(a.left(), b.left()), a.top()), QPoint(qMax(a.left(), b.left()) - 1, a.bottom()));
}
}  // namespace

void TALProgressBar::setPosition(int pos) {
    if (pos == position_ || pos < min_) return;
    pos = qMin(pos, max_);   // a reading above the scale shows the bar full
    if (pos == position_) return;
    // Only the pixels between the old and the new end of the fill change;
    // a reading that moves no pixel paints nothing.
    const QRect changed = between(fillRect(position_), fillRect(pos));
    position_ = pos;
    if (changed.isEmpty()) return;
    if (face_.size() == size()) {
        drawStrip(changed);
        if (DirectPaint::put(this, face_, changed)) return;
    }
    update(changed);
}

QRect TALProgressBar::innerRect() const {
    return showBorder_ ? rect().adjusted(1, 1, -1, -1) : rect();
}

QRect TALProgressBar::fillRect(int pos) const {
    const QRect inner = innerRect();
    if (max_ <= min_ || inner.width() <= 0) return QRect();
    const int shown = qBound(min_, pos, max_);
    // The product is taken in 64 bits, as a large position times the width could exceed an int. On
    // a 0..100 scale with 98 inner pixels, position 50 gives 50 * 98 / 100 = 49.
    const int len = int(qint64(shown - min_) * inner.width() / (max_ - min_));
    if (len <= 0) return QRect();
    QRect fill = inner;
    // right() is the last pixel inside, hence the + 1: for an inside of 1..98 and a len of 49 the
    // fill covers 50..98.
    if (dir_ == pdRightToLeft)
        fill.setLeft(inner.right() + 1 - len);
    else
        fill.setWidth(len);
    return fill;
}

void TALProgressBar::restyle() {
    face_ = QImage();
    update();
}

void TALProgressBar::setMin(int v) {
    if (v == min_) return;
    min_ = v;
    position_ = qMax(position_, min_);
    restyle();
}

void TALProgressBar::setMax(int v) {
    max_ = v;
    // The same position now means another length, so the face goes; the gradient stays, as it does
    // not depend on the scale.
    face_ = QImage();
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
    // drawFace compares the gradient's size but not its colours, so new colours must drop it here.
    gradient_ = QImage();
    restyle();
}

void TALProgressBar::setBackgroundColor(const QColor& c) {
    if (c == background_) return;
    background_ = c;
    restyle();
}

void TALProgressBar::setBorderColors(const QColor& c1, const QColor& c2) {
    border1_ = c1;
    border2_ = c2;
    restyle();
}

void TALProgressBar::setShowBorder(bool on) {
    if (on == showBorder_) return;
    showBorder_ = on;
    gradient_ = QImage();
    restyle();
}

void TALProgressBar::drawFace() {
    face_ = QImage(size(), QImage::Format_RGB32);
    const QRect inner = innerRect();
    // The gradient is fixed to the whole bar and the fill uncovers it: it is
    // drawn once, and the fill copies the uncovered part.
    if (gradient_.size() != inner.size() && !inner.isEmpty()) {
        gradient_ = QImage(inner.size(), QImage::Format_RGB32);
        gradient_.fill(background_);
        QPainter g(&gradient_);
        const bool rtl = dir_ == pdRightToLeft;
        QLinearGradient lg(rtl ? inner.width() : 0, 0, rtl ? 0 : inner.width(), 0);
        lg.setColorAt(0, c1_);
        lg.setColorAt(0.5, c2_);
        lg.setColorAt(1, c3_);
        g.fillRect(gradient_.rect(), lg);
    }
    drawStrip(inner);
    if (showBorder_) {
        QPainter p(&face_);
        const QRect r = rect();
        p.setPen(border1_);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        // Drawn second, border2_ takes the bottom-left and top-right corners that both pairs of
        // lines share.
        p.setPen(border2_);
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }
}

void TALProgressBar::drawStrip(const QRect& area) {
    // Runs at every new reading: plain pixel copies, no painter.
    const QRect inner = innerRect();
    const QRect r = area & inner;
    const QRect fill = fillRect(position_);
    const QRgb bg = background_.rgb();
    // face_ counts from the widget's corner and gradient_ from the inside's: with a border, x = 1
    // reads gradient column 0.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(face_.scanLine(y));
        const auto* grad = reinterpret_cast<const QRgb*>(gradient_.constScanLine(y - inner.top()));
        for (int x = r.left(); x <= r.right(); ++x)
            row[x] = fill.contains(x, y) ? grad[x - inner.left()] : bg;
    }
}

void TALProgressBar::resizeEvent(QResizeEvent*) {
    face_ = QImage();
}

void TALProgressBar::paintEvent(QPaintEvent* e) {
    ++paints_;
    if (face_.size() != size()) drawFace();
    QPainter p(this);
    p.drawImage(e->rect().topLeft(), face_, e->rect());
}
