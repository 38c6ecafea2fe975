#pragma once
#include <QByteArray>
#include <QWidget>

#include "widgets/SkinnedWindow.h"

#include "core/Transport.h"   // IsPlaying
#include "widgets/FrameTimer.h"

class TPlasmaForm;
class TSkinLabel;
class TDigitalDisplay;
class TTrackBar;
class TScope;
class TToggleMark;
class TALProgressBar;
class TImgBtn;
class TVumeter;
class TXaudioPlayer;
namespace orlix {
class Player;
class Transport;
}

// The player window, the main window. It owns the engine component.
class TForm2 : public SkinnedWindow {
    Q_OBJECT
public:
    // Takes ownership of the engine; null creates the real one.
    explicit TForm2(TXaudioPlayer* engine = nullptr);
    ~TForm2() override;

    TSkinLabel* scrol1;
    TSkinLabel* scrol2;
    TSkinLabel* total;
    TSkinLabel* curent;
    TDigitalDisplay* infotext;
    TTrackBar* slidebar1;
    TScope* Scope1;
    TToggleMark* shuffleMark;   // lit while shuffling; a click switches it
    TToggleMark* repeatMark;    // repeat off, the list or the song; a click steps on
    TALProgressBar* left;
    TALProgressBar* right;
    TImgBtn* ImgBtn1;   // close
    TImgBtn* ImgBtn2;   // stop
    TImgBtn* ImgBtn3;   // pause
    TImgBtn* ImgBtn4;   // next
    TImgBtn* ImgBtn5;   // play
    TImgBtn* ImgBtn6;   // previous
    TImgBtn* ImgBtn7;   // playlist
    TImgBtn* ImgBtn8;   // mixer
    TImgBtn* ImgBtn9;   // equalizer
    TImgBtn* ImgBtn10;  // about (hot area)
    TXaudioPlayer* player;
    TVumeter* Vumeter1 = nullptr;
    FrameTimer* Timer1 = nullptr;   // level polling, while the meter is open and the window shown
    orlix::Player* core = nullptr;              // the player core, over `player`
    orlix::Transport* transport = nullptr;      // core's transport

    void SavePlaylist();
    // Closes as the close button does, without the slide: the program was
    // asked to end from outside (a signal).
    void CloseWithoutSlide();

public slots:
    void ImgBtn1Click();
    void ImgBtn2Click();
    void ImgBtn3Click();
    void ImgBtn4Click();
    void ImgBtn5Click();
    void ImgBtn6Click();
    void ImgBtn7Click();
    void ImgBtn8Click();
    void ImgBtn9Click();
    void ImgBtn10Click();
    void scrol1Click();
    void scrol2Click();
    void SlideBar1Change();
    void FormActivate();

    void playerNotifyPlayerState(orlix::EngineState State);
    void playerNotifyInputPosition(quint32 Offset, quint32 Range);
    void playerNotifyInputTimecode(quint8 Hours, quint8 Minutes, quint8 Seconds, quint8 Fractions);
    void playerNotifyInputDuration(quint32 Duration);
    void songRefused(const QByteArray& path, const QString& reason);
    void showStreamFace();
    void playerNotifyInputFormat(const QString& Format, quint32 Bitrate, quint32 Frequency, quint8 Channels);
    void playerNotifyInputStreamInfo(quint8 Level, quint8 Layer, quint16 Bitrate,
                                     quint16 Frequency, quint8 Mode);

    // level bars and scope (PlayerLevels.cpp)
    void Timer1Timer();
    void Scope1MouseDown();
    void SyncLevelTimer();

protected:
    void closeEvent(QCloseEvent*) override;   // FormClose
    bool event(QEvent*) override;             // activation runs FormActivate
    void keyPressEvent(QKeyEvent*) override;  // the keys users try first (PlayerKeys.cpp)

private:
    void makeDisplays();
    void makeButtons();
    void applySkinColors();   // the skin's colours on the displays and level bars
    void startCore(TXaudioPlayer* engine);
    void connectHandlers();
    void showState(orlix::PlayState s);
    void StopLevelTimer();   // and the engine's reports come by themselves again
    bool closing_ = false;
    bool slide_ = true;
};

extern TForm2* Form2;
