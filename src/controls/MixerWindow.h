#pragma once
#include <QWidget>

#include <deque>

class QCheckBox;
class QLabel;
class TPlasmaForm;
class TSlideBar;
class TLEDIndicator;
class TGlowLabel;
class TXaudioPlayer;

// The mixer window: master, PCM and balance sliders with LED read-outs, mute.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    explicit TForm3(TXaudioPlayer* engine, QWidget* owner = nullptr);

    TPlasmaForm* PlasmaForm1;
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

public:
    // An engine report for SlideBar1 (master), 2 (PCM) or 3 (balance).
    // A report that echoes a value this mixer sent is consumed: the user may
    // have moved on since. Any other report is a change made elsewhere;
    // those that arrive together are applied as one, the newest, on the
    // next turn of the event loop: applying each stale report would send it
    // back, change the engine again and never settle.
    void ReportLevel(int slideBar, int value);

private:
    void ApplyReports();
    TXaudioPlayer* engine_;
    void sendLevel(int slideBar);
    int reported_[3] = {-1, -1, -1};
    bool reportsPosted_ = false;
    // Per slider: values sent whose echo has not come back yet, oldest
    // first, and the level the engine holds once it has taken them all.
    std::deque<int> unechoed_[3];
    int engineLevel_[3] = {-1, -1, -1};
};

extern TForm3* Form3;

// Standard controls styled for the dark skin faces, shared with the equalizer.
namespace orlixskin {
// Sizes the window and its face to the face picture, or to designedSize
// while no picture is loaded.
void fitFace(QWidget* window, TPlasmaForm* face, const QSize& designedSize);
// A captionless 12x12 check box lit in litColor when checked.
QCheckBox* makeCheckBox(QWidget* parent, const QRect& place, const QColor& litColor);
// A transparent bold label sized to its caption.
QLabel* makeLabel(QWidget* parent, const QPoint& at, const QString& caption, const QColor& color,
                  int pixelSize);
} // namespace orlixskin
