#include "widgets/TPlasmaForm.h"

#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <utility>

#include "widgets/CoverWatch.h"
#include "widgets/Docking.h"
#include "widgets/Skin.h"
#include "widgets/WindowShape.h"

TPlasmaForm::TPlasmaForm(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(window->rect());
}

void TPlasmaForm::LoadSkin(const QString& skin) {
    if (skin_.isEmpty())
        connect(&Skin::current(), &Skin::changed, this, [this] { LoadSkin(skin_); });
    skin_ = skin;
    // The windows that start hidden would hold their decoded faces for
    // nothing: the picture waits for the first show or paint.
    const QSize size = Skin::current().size(skin + QStringLiteral("/face.png"));
    if (!size.isValid()) return;
    face_ = QPixmap();
    faceSize_ = size;
    pending_ = true;
    window()->setFixedSize(size);
    setGeometry(QRect(QPoint(0, 0), size));
    if (window()->isVisible()) decodeSkin();
    update();
}

void TPlasmaForm::decodeSkin() {
    if (!pending_) return;
    setPicture(Skin::current().pixmap(skin_ + QStringLiteral("/face.png")));   // takes the mask too
}

QPixmap TPlasmaForm::picture() {
    decodeSkin();
    return face_;
}

void TPlasmaForm::setPicture(const QPixmap& face) {
    // A face set while the skin's was still waiting replaces that face but
    // not the skin's shape.
    if (std::exchange(pending_, false)) {
        // At a scale of 2 the fine outline shapes the window where it can:
        // the 1x one, doubled, would show the window's black beside the
        // fine face's edge.
        const QString name = skin_ + QStringLiteral("/mask.png");
        fineOutline_ = window()->devicePixelRatioF() == 2 && WindowShape::available()
                           ? Skin::current().fineImage(name)
                           : QImage();
        const QImage mask = fineOutline_.isNull() ? Skin::current().image(name) : WindowShape::coarse(fineOutline_);
        if (!mask.isNull())
            setOutline(QBitmap::fromImage(mask.createAlphaMask(Qt::MonoOnly | Qt::ThresholdDither)));
    }
    face_ = face;
    if (!face_.isNull()) {
        faceSize_ = face_.deviceIndependentSize().toSize();
        window()->setFixedSize(faceSize_);
        setGeometry(QRect(QPoint(0, 0), faceSize_));
    }
    update();
}

void TPlasmaForm::setOutline(const QBitmap& mask) {
    mask_ = mask;
    if (!mask_.isNull())
        window()->setMask(mask_);
    if (!fineOutline_.isNull())
        WindowShape::set(window(), fineOutline_);   // once the window is made, else when it shows
}

void TPlasmaForm::paintEvent(QPaintEvent* e) {
    decodeSkin();
    QPainter p(this);
    // Whole-pixel scale only: the skin must stay crisp at 2x, never
    // smeared; twice-as-fine art on a screen of 1.5 is brought down smoothly.
    const qreal ratio = face_.devicePixelRatio();
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1 && ratio != devicePixelRatioF());
    // Source copy: outside the outline the face is clear, and the opaque
    // window shows black there where a platform cannot shape windows.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (face_.isNull())
        p.fillRect(e->rect(), Qt::black);
    else
        p.drawPixmap(QRectF(e->rect()), face_,
                     QRectF(e->rect().x() * ratio, e->rect().y() * ratio, e->rect().width() * ratio,
                            e->rect().height() * ratio));
}

void TPlasmaForm::mousePressEvent(QMouseEvent* e) {
    // Only the left button alone, with no modifier, on the bare face drags
    // the window. A control that let the press pass (a plain label, a
    // read-out) still counts as a control; a disabled one counts as face.
    const QWidget* control = childAt(e->position().toPoint());
    const bool onFace = !control || !control->isEnabled();
    if (Moveable && onFace && e->button() == Qt::LeftButton && e->buttons() == Qt::LeftButton &&
        e->modifiers() == Qt::NoModifier) {
        // A Wayland compositor places windows itself: it is asked to drag
        // this one. On X11 the window follows the mouse pixel for pixel.
        QWindow* handle = window()->windowHandle();
        if (handle && QGuiApplication::platformName().startsWith(QLatin1String("wayland"))
            && handle->startSystemMove()) {
            dragging_ = false;
            e->accept();
            return;
        }
        dragging_ = true;
        pressGlobal_ = e->globalPosition().toPoint();
        windowAtPress_ = window()->pos();
        Docking::instance().begin(window());
    } else {
        dragging_ = false;
    }
    e->accept();
}

void TPlasmaForm::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    if (e->buttons() != Qt::LeftButton || e->modifiers() != Qt::NoModifier) return;
    const QPoint target = windowAtPress_ + (e->globalPosition().toPoint() - pressGlobal_);
    // The picture moves with the window: nothing to repaint. It snaps to
    // the others' edges, and takes the windows docked to it along.
    Docking::instance().dragTo(window(), target);
}

void TPlasmaForm::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && std::exchange(dragging_, false)) Docking::instance().end(window());
}

void TPlasmaForm::showEvent(QShowEvent*) {
    decodeSkin();   // the shape must be there before the window maps
    // Some window managers drop the shape when the window is mapped again.
    if (!mask_.isNull()) window()->setMask(mask_);
    if (!fineOutline_.isNull()) WindowShape::set(window(), fineOutline_);
    CoverWatch::instance().watch(window());
}
