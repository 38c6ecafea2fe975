#pragma once
#include <QWidget>

#include <initializer_list>

class TPlasmaForm;
class TImgBtn;
class TGlowLabel;

// What every skinned window has: a borderless window whose face and outline
// come from its skin, dragged by the bare face (by the window system where
// it moves windows itself), sized to its face and placed where it was
// designed; picture buttons with their tips, and the red close label.
class SkinnedWindow : public QWidget {
    Q_OBJECT
public:
    TPlasmaForm* PlasmaForm1;

protected:
    // kind: Qt::Window for the main window, Qt::Tool for those it owns.
    // designedSize: the size while the face picture is not loaded.
    SkinnedWindow(QWidget* owner, Qt::WindowType kind, const QString& title, const QString& skin,
                  const QPoint& place, const QSize& designedSize);

    struct Button {
        TImgBtn** button;
        const char* name;   // its pictures in the skin
        QRect place;
        const char* tip;
    };
    void makeButtons(std::initializer_list<Button> buttons);
    // The "x" that closes (or hides) the window.
    TGlowLabel* makeCloseLabel(const QRect& place, int pixelSize);

private:
    QString skin_;
};
