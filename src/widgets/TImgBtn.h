#pragma once
#include <QPixmap>

#include "widgets/TSkinControl.h"

// Picture button: normal, hover, pressed and disabled pictures. Clicks on
// release inside itself. Disabled (QWidget::setEnabled(false)) it takes no
// mouse input, so a press falls through to the face beneath.
// Without pictures it is an invisible hot area over the face.
class TImgBtn : public TSkinControl {
    Q_OBJECT
public:
    TImgBtn(QWidget* parent, const QRect& place);

    // Takes "<skin>/<name>_normal.png", "_hover", "_pressed", "_disabled" of
    // the current skin, and again whenever the skin changes.
    void LoadSkin(const QString& skin, const QString& name);
    void setPictures(const QPixmap& normal, const QPixmap& hover,
                     const QPixmap& pressed, const QPixmap& disabled);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void loadPictures();

    QString base_;   // "<skin>/<name>_" once LoadSkin named the pictures
    QPixmap normal_, hover_, pressed_, disabled_;
    bool hovered_ = false, down_ = false;
};
