/*
 * Shows one of four pictures, chosen at paint time from the enabled state and two flags, hovered_
 * and down_. The event handlers keep the flags current and ask for repaints; presses and releases
 * then go on to TSkinControl. The pictures arrive through setPictures, called directly or by way
 * of LoadSkin.
 */
#include "widgets/TImgBtn.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "widgets/Skin.h"

TImgBtn::TImgBtn(QWidget* parent, const QRect& place) : TSkinControl(parent, place) {}

void TImgBtn::LoadSkin(const QString& skin, const QString& name) {
    // base_ is empty only before the first call, so later calls change the name without connecting
    // a second time.
    if (base_.isEmpty())
        connect(&Skin::current(), &Skin::changed, this, [this] { loadPictures(); });
    base_ = QStringLiteral("%1/%2_").arg(skin, name);
    loadPictures();
}

void TImgBtn::loadPictures() {
    const Skin& s = Skin::current();
    setPictures(s.pixmap(base_ + QStringLiteral("normal.png")), s.pixmap(base_ + QStringLiteral("hover.png")),
                s.pixmap(base_ + QStringLiteral("pressed.png")), s.pixmap(base_ + QStringLiteral("disabled.png")));
}

void TImgBtn::setPictures(const QPixmap& normal, const QPixmap& hover, const QPixmap& pressed,
                          const QPixmap& disabled) {
    normal_ = normal;
    hover_ = hover.isNull() ? normal : hover;
    // Falls back to hover_, already resolved above, so with only a normal picture given all four
    // are the same.
    pressed_ = pressed.isNull() ? hover_ : pressed;
    disabled_ = disabled.isNull() ? normal : disabled;
    update();
}

void TImgBtn::paintEvent(QPaintEvent*) {
    // With the button held and the pointer dragged outside, the hover picture shows instead of the
    // pressed one.
    const QPixmap* pic = &normal_;
    if (!isEnabled())
        pic = &disabled_;
    else if (down_ && hovered_)
        pic = &pressed_;
    else if (hovered_ || down_)
        pic = &hover_;
    if (pic->isNull()) return;   // a hot area: the face shows through
    QPainter p(this);
    const qreal ratio = pic->devicePixelRatio();
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1 && ratio != devicePixelRatioF());
    p.drawPixmap(rect(), *pic);
}

void TImgBtn::enterEvent(QEnterEvent*) {
    if (!hovered_) {
        hovered_ = true;
        update();
    }
}

void TImgBtn::leaveEvent(QEvent*) {
    if (hovered_) {
        hovered_ = false;
        update();
    }
}

void TImgBtn::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        down_ = true;
        hovered_ = true;
        update();
    }
    TSkinControl::mousePressEvent(e);
}

void TImgBtn::mouseMoveEvent(QMouseEvent* e) {
    // A held button keeps the mouse, so moves arrive from outside too and tell when the pointer
    // leaves or returns.
    const bool inside = rect().contains(e->position().toPoint());
    if (inside != hovered_) {
        hovered_ = inside;
        update();
    }
}

void TImgBtn::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && down_) {
        down_ = false;
        hovered_ = rect().contains(e->position().toPoint());
        update();
    }
    TSkinControl::mouseReleaseEvent(e);
}

void TImgBtn::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // A button disabled in mid-press must not come back pressed when it is enabled again.
        down_ = false;
        cancelClick();
        hovered_ = isEnabled() && underMouse();
        update();
    }
    TSkinControl::changeEvent(e);
}
