#pragma once
#include <QWidget>

#include "widgets/SkinnedWindow.h"

class QCheckBox;
class QLabel;
class TSlideBar;
class TGlowLabel;
class TALProgressBar;
namespace orlix {
class Equalizer;
}

// The equalizer window: sixteen band sliders and the on/off box, a view
// of the core's equalizer.
class TForm4 : public SkinnedWindow {
    Q_OBJECT
public:
    // Switching the equalizer on widens the player's level bars, since the
    // output can then pass full scale.
    TForm4(orlix::Equalizer* equalizer, TALProgressBar* leftBar, TALProgressBar* rightBar,
           QWidget* owner = nullptr);

    TSlideBar *SlideBar1, *SlideBar2, *SlideBar3, *SlideBar4, *SlideBar5, *SlideBar6,
              *SlideBar7, *SlideBar8, *SlideBar9, *SlideBar10, *SlideBar11, *SlideBar12,
              *SlideBar13, *SlideBar14, *SlideBar15, *SlideBar16;
    TSlideBar* slider(int n) const;   // n = 1..16
    QCheckBox* CheckBox1;
    QLabel* Label1;
    QLabel* Label2;
    TGlowLabel* GlowLabel1;

    // The sliders and the box, as they stand, to the equalizer.
    void ApplyEqualizer();

public slots:
    void SlideBar1Change();
    void SlideBar2Change();
    void SlideBar3Change();
    void SlideBar4Change();
    void SlideBar5Change();
    void SlideBar6Change();
    void SlideBar7Change();
    void SlideBar8Change();
    void SlideBar9Change();
    void SlideBar10Change();
    void SlideBar11Change();
    void SlideBar12Change();
    void SlideBar13Change();
    void SlideBar14Change();
    void SlideBar15Change();
    void SlideBar16Change();
    void CheckBox1Click();
    void GlowLabel1Click();

private:
    void showBands();
    void showSwitch(bool on);

    orlix::Equalizer* equalizer_;
    TALProgressBar* leftBar_;
    TALProgressBar* rightBar_;
    TSlideBar* sliders_[16] = {};   // SlideBar1..SlideBar16
};

extern TForm4* Form4;
