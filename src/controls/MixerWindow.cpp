/*
 * Shows master, PCM and balance levels with a mute box, and passes the user's changes to the
 * shared volume object. Each slider's handler sets its level and then its read-out; a level
 * changed elsewhere arrives through showLevel, which moves the slider silently and updates the
 * read-out itself. Mute works the same way through CheckBox1Click and showMuted. The styled check
 * box and label makers in the middle also serve the equalizer window.
 */
#include "controls/MixerWindow.h"

#include "core/Volume.h"
#include "layout/Layout.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TLEDIndicator.h"
#include "widgets/Skin.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TSlideBar.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

// Null before CreateWindowSet and after DestroyWindowSet, so code outside can test whether the
// mixer exists.
TForm3* Form3 = nullptr;

namespace {
// A caption that, like every control on the face, keeps presses from
// dragging the window.
class FaceLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // QLabel would ignore these events, and Qt would then offer them to the parent face; accepting
    // them ends their journey here.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};
} // namespace

namespace orlixskin {

// The indicator is 10 px plus a 1 px border on each side, 12 px in all, so a smaller place would
// cut it off. The border colours run top, right, bottom, left: dark above and left, light below
// and right, which makes the well look sunken. The lit gradient runs from a lighter to a darker
// shade of litColor.
QCheckBox* makeCheckBox(QWidget* parent, const QRect& place, const QColor& litColor)
{
    auto* box = new QCheckBox(parent);
    box->setGeometry(place);
    // Clicking the box must not take the keyboard focus away from whatever has it.
    box->setFocusPolicy(Qt::NoFocus);
    // A sunken dark well that lights up when checked.
    box->setStyleSheet(QString("QCheckBox { spacing: 0px; background: transparent; }"
                               "QCheckBox::indicator { width: 10px; height: 10px; background: #101216;"
                               " border: 1px solid; border-color: #050607 #8c939b #8c939b #050607; }"
                               "QCheckBox::indicator:hover { background: #1c2026; }"
                               "QCheckBox::indicator:checked { background: qradialgradient(cx:0.4, cy:0.4,"
                               " radius:0.7, fx:0.35, fy:0.35, stop:0 %1, stop:1 %2); }")
                           .arg(litColor.lighter(150).name(), litColor.darker(130).name()));
    return box;
}

// Replaces the label's whole style sheet. Any other styling put there would be lost at the next
// skin change, which is why makeLabel sets the font through QFont.
void setLabelColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QString("QLabel { color: %1; background: transparent; }").arg(color.name()));
}

QLabel* makeLabel(QWidget* parent, const QPoint& at, const QString& caption, const QColor& color,
                  int pixelSize)
{
    auto* label = new FaceLabel(caption, parent);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setBold(true);
    label->setFont(f);
    label->setAttribute(Qt::WA_TranslucentBackground);
    setLabelColor(label, color);
    // Has to follow the font setup, since the size is worked out from the caption in the current
    // font.
    label->adjustSize();
    label->move(at);
    return label;
}

} // namespace orlixskin

namespace {
// Gives the three sliders the same 0 to 100 range, so balance has its middle at 50.
TSlideBar* makeSlider(QWidget* face, const QRect& place, TSlideBar::Orientation o, int position)
{
    auto* s = new TSlideBar(face, place, o);
    s->setMin(0);
    s->setMax(100);
    s->setThickness(2);
    s->setStepPage(10);
    s->setPosition(position);   // not connected yet: start-up sends nothing
    return s;
}
} // namespace

namespace L = orlix::layout::mixer;

// The volume object is not asked for its present levels: the sliders begin at 1, 1 and 50, and the
// mute box unchecked, until its signals report a change. The object must not be null, as
// connections are made to it here.
TForm3::TForm3(orlix::Volume* volume, QWidget* owner)
    : SkinnedWindow(owner, Qt::Tool, QStringLiteral("Orlix Mixer"), QStringLiteral("mixer"), L::kPlace, L::kSize),
      volume_(volume)
{
    SlideBar1 = makeSlider(PlasmaForm1, L::SlideBar1, TSlideBar::orVertical, 1);
    SlideBar2 = makeSlider(PlasmaForm1, L::SlideBar2, TSlideBar::orVertical, 1);
    SlideBar3 = makeSlider(PlasmaForm1, L::SlideBar3, TSlideBar::orHorizontal, 50);
    SlideBar3->setThumbStyle(TSlideBar::tsBar1);
    // what a screen reader calls them
    SlideBar1->setAccessibleName(QStringLiteral("Master volume"));
    SlideBar2->setAccessibleName(QStringLiteral("PCM volume"));
    SlideBar3->setAccessibleName(QStringLiteral("Balance"));

    lcd1 = new TLEDIndicator(PlasmaForm1, L::lcd1, 3);
    lcd2 = new TLEDIndicator(PlasmaForm1, L::lcd2, 3);
    lcd3 = new TLEDIndicator(PlasmaForm1, L::lcd3, 3);

    CheckBox1 = orlixskin::makeCheckBox(PlasmaForm1, L::CheckBox1, QColor(255, 210, 40));

    const QColor yellow = Skin::current().colors().mute;
    Label1 = orlixskin::makeLabel(PlasmaForm1, L::Label1, "M", yellow, 11);
    Label2 = orlixskin::makeLabel(PlasmaForm1, L::Label2, "u", yellow, 11);
    Label3 = orlixskin::makeLabel(PlasmaForm1, L::Label3, "t", yellow, 11);
    Label4 = orlixskin::makeLabel(PlasmaForm1, L::Label4, "e", yellow, 11);

    GlowLabel1 = makeCloseLabel(L::GlowLabel1, 13);
    // The captions are coloured once when made, so a skin change has to restyle them. Naming this
    // window as the receiver ends the connection when the window goes.
    connect(&Skin::current(), &Skin::changed, this, [this] {
        for (QLabel* l : {Label1, Label2, Label3, Label4})
            orlixskin::setLabelColor(l, Skin::current().colors().mute);
    });

    connect(SlideBar1, &TSlideBar::OnChange, this, &TForm3::SlideBar1Change);
    connect(SlideBar2, &TSlideBar::OnChange, this, &TForm3::SlideBar2Change);
    connect(SlideBar3, &TSlideBar::OnChange, this, &TForm3::SlideBar3Change);
    connect(CheckBox1, &QCheckBox::clicked, this, &TForm3::CheckBox1Click);
    connect(GlowLabel1, &TGlowLabel::OnClick, this, &TForm3::GlowLabel1Click);
    // The sliders start where they were designed; they follow the levels
    // once those change.
    connect(volume_, &orlix::Volume::levelChanged, this,
            [this](orlix::Volume::Channel c, int value) { showLevel(int(c), value); });
    connect(volume_, &orlix::Volume::mutedChanged, this, &TForm3::showMuted);
    hide();
}

// The slider is read again after setLevel, so if a levelChanged signal moved it during that call,
// the read-out still agrees with the slider. The other two handlers follow the same order.
void TForm3::SlideBar1Change()
{
    volume_->setLevel(orlix::Volume::Master, SlideBar1->position());
    lcd1->setValue(SlideBar1->position());
}

void TForm3::SlideBar2Change()
{
    volume_->setLevel(orlix::Volume::Pcm, SlideBar2->position());
    lcd2->setValue(SlideBar2->position());
}

void TForm3::SlideBar3Change()
{
    volume_->setLevel(orlix::Volume::Balance, SlideBar3->position());
    lcd3->setValue(SlideBar3->position());
}

void TForm3::CheckBox1Click()
{
    volume_->setMuted(CheckBox1->isChecked());
}

// The channel number indexes both arrays, so their order must match the numbering of
// Volume::Channel. Channel 1 with value 70 moves SlideBar2 and lcd2 to 70; a number outside 0 to 2
// is ignored.
void TForm3::showLevel(int channel, int value)
{
    TSlideBar* const sliders[3] = {SlideBar1, SlideBar2, SlideBar3};
    TLEDIndicator* const readOuts[3] = {lcd1, lcd2, lcd3};
    if (channel < 0 || channel > 2)
        return;
    {
        // Keeps OnChange from running the handler, which would send the level just received back
        // to the volume object. The inner braces end the silence as soon as the slider is placed.
        const QSignalBlocker quiet(sliders[channel]);
        sliders[channel]->setPosition(value);
    }
    // Set directly because the blocked handler, which normally updates the read-out, did not run.
    readOuts[channel]->setValue(value);
}

void TForm3::showMuted(bool muted)
{
    // Showing the state must not count as a user's choice. setChecked does not emit clicked, and
    // the blocker silences the box's other signals, such as toggled, as well.
    const QSignalBlocker quiet(CheckBox1);
    CheckBox1->setChecked(muted);
}

void TForm3::GlowLabel1Click()
{
    // Uses close() and not hide(), so the window receives a close event first.
    close();
}
