/*
 * Shows the core's equalizer as sixteen sliders and a switch, and sends the user's changes back to
 * it. A moved slider or a clicked box leads to ApplyEqualizer, which hands over the complete state
 * in one call. Changes made elsewhere return through the equalizer's signals to showBands and
 * showSwitch, which update the controls without sending anything back. The switch also sets the
 * range of the player's two level bars, which this window only borrows.
 */
#include "controls/EqualizerWindow.h"

#include "controls/MixerWindow.h"
#include "core/Equalizer.h"
#include "layout/Layout.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TGlowLabel.h"
#include "widgets/Skin.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TSlideBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

// Null until CreateWindowSet makes the window and again after DestroyWindowSet; users such as the
// tray test it first.
TForm4* Form4 = nullptr;

namespace {
namespace L = orlix::layout::equalizer;
// The band sliders are 5 px wide; presses this close beside one still grab it.
constexpr int kSliderHitMargin = 4;
} // namespace

// The equalizer and both bars are used without a null check, and all must outlive the window's use
// of them. Controls get their starting values before their signals are connected, an order to keep
// when adding one.
TForm4::TForm4(orlix::Equalizer* equalizer, TALProgressBar* leftBar, TALProgressBar* rightBar, QWidget* owner)
    : SkinnedWindow(owner, Qt::Tool, QStringLiteral("Orlix Equalizer"), QStringLiteral("equalizer"), L::kPlace,
                    L::kSize),
      equalizer_(equalizer),
      leftBar_(leftBar),
      rightBar_(rightBar)
{
    for (int i = 0; i < 16; ++i) {
        // The layout counts bands from 1, the equalizer and the array from 0: i = 0 takes the
        // place of slider 1 and the value of band 0.
        auto* s = new TSlideBar(PlasmaForm1, L::slideBar(i + 1), TSlideBar::orVertical);
        s->setMin(0);
        s->setMax(100);
        s->setThickness(4);
        s->setThumbStyle(TSlideBar::stStdLeftRight);
        s->setStepPage(10);
        s->setHitMargin(kSliderHitMargin);
        s->setAccessibleName(QStringLiteral("Equalizer band %1").arg(i + 1));   // for a screen reader
        s->setPosition(equalizer->band(i));   // not connected yet: start-up sends nothing
        sliders_[i] = s;
    }
    // The named members are second pointers to the same sliders, so SlideBar16 and sliders_[15]
    // are one object.
    SlideBar1 = sliders_[0];
    SlideBar2 = sliders_[1];
    SlideBar3 = sliders_[2];
    SlideBar4 = sliders_[3];
    SlideBar5 = sliders_[4];
    SlideBar6 = sliders_[5];
    SlideBar7 = sliders_[6];
    SlideBar8 = sliders_[7];
    SlideBar9 = sliders_[8];
    SlideBar10 = sliders_[9];
    SlideBar11 = sliders_[10];
    SlideBar12 = sliders_[11];
    SlideBar13 = sliders_[12];
    SlideBar14 = sliders_[13];
    SlideBar15 = sliders_[14];
    SlideBar16 = sliders_[15];

    CheckBox1 = orlixskin::makeCheckBox(PlasmaForm1, L::CheckBox1, QColor(0, 255, 0));
    CheckBox1->setChecked(equalizer->on());
    const QColor lime(0, 255, 0);
    Label1 = orlixskin::makeLabel(PlasmaForm1, L::Label1.topLeft(), "E", lime, 16);
    Label1->resize(L::Label1.size());
    Label2 = orlixskin::makeLabel(PlasmaForm1, L::Label2.topLeft(), "Q", lime, 16);
    Label2->resize(L::Label2.size());

    GlowLabel1 = makeCloseLabel(L::GlowLabel1, 13);
    auto recolour = [this] {
        for (QLabel* l : {Label1, Label2})
            orlixskin::setLabelColor(l, Skin::current().colors().caption);
    };
    // The labels were made in lime, so they are restyled now only if the skin's caption colour
    // differs.
    if (Skin::current().colors().caption != lime)
        recolour();
    connect(&Skin::current(), &Skin::changed, this, recolour);

    // The table pairs each slider with its own slot by index, so its order must follow sliders_.
    void (TForm4::*const changed[16])() = {
        &TForm4::SlideBar1Change,  &TForm4::SlideBar2Change,  &TForm4::SlideBar3Change,
        &TForm4::SlideBar4Change,  &TForm4::SlideBar5Change,  &TForm4::SlideBar6Change,
        &TForm4::SlideBar7Change,  &TForm4::SlideBar8Change,  &TForm4::SlideBar9Change,
        &TForm4::SlideBar10Change, &TForm4::SlideBar11Change, &TForm4::SlideBar12Change,
        &TForm4::SlideBar13Change, &TForm4::SlideBar14Change, &TForm4::SlideBar15Change,
        &TForm4::SlideBar16Change};
    for (int i = 0; i < 16; ++i)
        connect(sliders_[i], &TSlideBar::OnChange, this, changed[i]);
    // Connected to clicked, which setChecked does not emit, so showSwitch can set the box without
    // coming back here.
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm4::CheckBox1Click);
    connect(GlowLabel1, &TGlowLabel::OnClick, this, &TForm4::GlowLabel1Click);
    // Set elsewhere (the kept settings, a preset): shown here.
    connect(equalizer_, &orlix::Equalizer::bandsChanged, this, &TForm4::showBands);
    connect(equalizer_, &orlix::Equalizer::switched, this, &TForm4::showSwitch);
    hide();
}

// Numbers count from 1: slider(1) is sliders_[0], while 0 and 17 give null.
TSlideBar* TForm4::slider(int n) const
{
    return n >= 1 && n <= 16 ? sliders_[n - 1] : nullptr;
}

// Reads all sixteen sliders even if just one moved. Sliders that lag behind the equalizer would
// therefore overwrite its other bands, which is why showBands has to keep them current.
void TForm4::ApplyEqualizer()
{
    orlix::Equalizer::Bands bands{};
    for (int i = 0; i < 16; ++i)
        bands[std::size_t(i)] = sliders_[i]->position();
    equalizer_->set(bands, CheckBox1->isChecked());
}

// Calls showSwitch itself, so the level bars follow the click without relying on the switched
// signal.
void TForm4::CheckBox1Click()
{
    ApplyEqualizer();
    showSwitch(CheckBox1->isChecked());
}

void TForm4::showBands()
{
    for (int i = 0; i < 16; ++i) {
        // Without the blocker, the first slider moved would run ApplyEqualizer while the rest
        // still showed old values. Going from all 50 to all 80, it would send one 80 and fifteen
        // 50s back.
        const QSignalBlocker quiet(sliders_[i]);
        sliders_[i]->setPosition(equalizer_->band(i));
    }
}

void TForm4::showSwitch(bool on)
{
    CheckBox1->setChecked(on);
    // With the equalizer on the output can exceed full scale: widen the bars.
    const int max = on ? 220 : 100;
    // Both bars get the same maximum, so left and right stay comparable: 220 with the equalizer
    // on, 100 with it off.
    leftBar_->setMax(max);
    rightBar_->setMax(max);
}

void TForm4::GlowLabel1Click()
{
    close();
}

// The sixteen slots are alike because ApplyEqualizer does not need to know which slider moved.
void TForm4::SlideBar1Change() { ApplyEqualizer(); }
void TForm4::SlideBar2Change() { ApplyEqualizer(); }
void TForm4::SlideBar3Change() { ApplyEqualizer(); }
void TForm4::SlideBar4Change() { ApplyEqualizer(); }
void TForm4::SlideBar5Change() { ApplyEqualizer(); }
void TForm4::SlideBar6Change() { ApplyEqualizer(); }
void TForm4::SlideBar7Change() { ApplyEqualizer(); }
void TForm4::SlideBar8Change() { ApplyEqualizer(); }
void TForm4::SlideBar9Change() { ApplyEqualizer(); }
void TForm4::SlideBar10Change() { ApplyEqualizer(); }
void TForm4::SlideBar11Change() { ApplyEqualizer(); }
void TForm4::SlideBar12Change() { ApplyEqualizer(); }
void TForm4::SlideBar13Change() { ApplyEqualizer(); }
void TForm4::SlideBar14Change() { ApplyEqualizer(); }
void TForm4::SlideBar15Change() { ApplyEqualizer(); }
void TForm4::SlideBar16Change() { ApplyEqualizer(); }
