#pragma once
#include <QWidget>

#include "widgets/SkinnedWindow.h"

class QCheckBox;
class QLabel;
class TSlideBar;
class TLEDIndicator;
class TGlowLabel;
namespace orlix { class Volume; }

// The mixer window: master, PCM and balance sliders with LED read-outs,
// mute; a view of the player core's levels.
class TForm3 : public SkinnedWindow {
    Q_OBJECT
public:
    explicit TForm3(orlix::Volume* volume, QWidget* owner = nullptr);

    TSlideBar* SlideBar1;   // master
    TSlideBar* SlideBar2;   // PCM
    TSlideBar* SlideBar3;   // balance
    TLEDIndicator* lcd1;
    TLEDIndicator* lcd2;
    TLEDIndicator* lcd3;
    QCheckBox* CheckBox1;   // mute
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    TGlowLabel* GlowLabel1;

public slots:
    void SlideBar1Change();
    void SlideBar2Change();
    void SlideBar3Change();
    void CheckBox1Click();
    void GlowLabel1Click();

private:
    // A level set elsewhere (keys, media controls, the engine): shown
    // without running the slider's handler.
    void showLevel(int channel, int value);
    void showMuted(bool muted);
    orlix::Volume* volume_;
};

extern TForm3* Form3;

// Standard controls styled for the dark skin faces, shared with the equalizer.
namespace orlixskin {
// A captionless 12x12 check box lit in litColor when checked.
QCheckBox* makeCheckBox(QWidget* parent, const QRect& place, const QColor& litColor);
// A transparent bold label sized to its caption.
QLabel* makeLabel(QWidget* parent, const QPoint& at, const QString& caption, const QColor& color,
                  int pixelSize);
void setLabelColor(QLabel* label, const QColor& color);
} // namespace orlixskin
