#pragma once
#include <QBitmap>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// The face of a skinned window: paints the face picture, shapes the window
// by the outline mask and drags the window when the bare face is pressed.
// Controls are children of this widget; a press that a control does not
// take (a disabled picture button, for example) reaches the face and drags.
class TPlasmaForm : public QWidget {
    Q_OBJECT
public:
    explicit TPlasmaForm(QWidget* window);

    // Takes "<skin>/face.png" and "<skin>/mask.png" of the current skin
    // (widgets/Skin.h), and again whenever the skin changes: the face sets
    // the window's client size, the mask becomes its shape. A window never
    // shown never decodes them: only their size is read.
    void LoadSkin(const QString& skin);
    void setPicture(const QPixmap& face);   // resizes the window to the face
    void setOutline(const QBitmap& mask);   // set bits = inside the window
    QPixmap picture();
    QSize pictureSize() const { return faceSize_; }

    bool Moveable = true;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void decodeSkin();

    QString skin_;           // which pictures of the skin: "player", "mixer" ...
    bool pending_ = false;   // taken by LoadSkin, not decoded yet
    QSize faceSize_;
    QPixmap face_;
    QBitmap mask_;
    QImage fineOutline_;     // the window's shape in device pixels, where it is so shaped
    bool dragging_ = false;
    QPoint pressGlobal_, windowAtPress_;
};
