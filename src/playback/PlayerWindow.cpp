#include "playback/PlayerWindow.h"

#include "about/AboutWindow.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "levels/VUMeter.h"
#include "levels/WaveMixer.h"
#include "engine/XaudioPlayer.h"
#include "playlist/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/CoverWatch.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TImgBtn.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TTrackBar.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <algorithm>
#include <climits>

TForm2* Form2 = nullptr;
bool IsPlaying = true;

namespace {

const char* const kCaptionFont = ":/skins/font_caption.png";
const char* const kTimeFont = ":/skins/font_time.png";

// One reading a frame of the shared clock: a screen shows no more, and the
// scope that shows the readings steps once a frame.
constexpr int kLevelPollMs = FrameTimer::kFrameMs;

QByteArray clockText(unsigned hours, unsigned minutes, unsigned seconds)
{
    return QString::asprintf("%.2u:%.2u:%.2u", hours, minutes, seconds).toLatin1();
}

// Shows another window of the set, or brings it to the front.
void showWindow(QWidget* w)
{
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

TForm2::TForm2(TXaudioPlayer* engine)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Orlix"));

    PlasmaForm1 = new TPlasmaForm(this);
    PlasmaForm1->LoadSkin(QStringLiteral("player"));
    PlasmaForm1->Moveable = true;
    QWidget* face = PlasmaForm1;

    scrol1 = new TSkinLabel(face, {68, 46, 189, 9}, kCaptionFont);
    scrol1->setScrollBy(1);
    scrol1->setInterval(50);
    scrol1->setWaitOnEnd(1000);
    scrol1->setStretch(false);
    scrol1->setCaption("Welcome to Orlix ver 1.0a ! ! !" + QByteArray(44, ' '));
    scrol1->setActive(true);

    scrol2 = new TSkinLabel(face, {58, 58, 219, 9}, kCaptionFont);
    scrol2->setScrollBy(2);
    scrol2->setInterval(100);
    scrol2->setWaitOnEnd(1000);
    scrol2->setStretch(false);
    scrol2->setCaption("Arno Kessel - - - Version 1.0a");
    scrol2->setActive(true);

    total = new TSkinLabel(face, {48, 68, 135, 9}, kTimeFont);
    total->setActive(false);
    total->setCaption("Total time : 00:00:00");

    curent = new TSkinLabel(face, {44, 78, 147, 9}, kTimeFont);
    curent->setActive(false);
    curent->setCaption(" Curent position : 00:00:00");

    infotext = new TDigitalDisplay(face, {202, 65, 79, 21}, QColor(0, 255, 0));
    infotext->setText(QStringLiteral("Stopped"));

    slidebar1 = new TTrackBar(face, {40, 90, 215, 7}, 0, 400);
    slidebar1->setPosition(0);

    Scope1 = new TScope(face, {40, 100, 173, 27});
    Scope1->setPosition(50);
    Scope1->setBaseline(50);
    Scope1->setGridsize(20);
    Scope1->setInterval(2);
    Scope1->setColors(Qt::black, Qt::black, Qt::cyan, Qt::gray);
    Scope1->setActive(true);

    const QColor btnFace(0xF0, 0xF0, 0xF0);
    left = new TALProgressBar(face, {46, 130, 75, 7}, TALProgressBar::pdRightToLeft);
    right = new TALProgressBar(face, {126, 130, 75, 7}, TALProgressBar::pdLeftToRight);
    for (TALProgressBar* bar : {left, right}) {
        bar->setMin(0);
        bar->setMax(100);
        bar->setPosition(0);
        bar->setBarColors(QColor(0, 0, 128), QColor(0, 0, 255), QColor(0, 255, 255));
        bar->setShowBorder(true);
        bar->setBorderColors(Qt::black, Qt::black);
        bar->setBackgroundColor(btnFace);
    }

    struct ButtonPlace {
        TImgBtn** button;
        const char* name;
        QRect place;
    };
    const ButtonPlace buttons[] = {
        {&ImgBtn5, "ImgBtn5", {167, 148, 53, 26}},   // play
        {&ImgBtn3, "ImgBtn3", {266, 94, 53, 26}},    // pause
        {&ImgBtn2, "ImgBtn2", {306, 66, 53, 27}},    // stop
        {&ImgBtn4, "ImgBtn4", {222, 121, 54, 27}},   // next
        {&ImgBtn6, "ImgBtn6", {117, 173, 53, 27}},   // previous
        {&ImgBtn7, "ImgBtn7", {66, 177, 40, 26}},    // playlist
        {&ImgBtn8, "ImgBtn8", {22, 159, 40, 27}},    // mixer
        {&ImgBtn9, "ImgBtn9", {22, 197, 40, 26}},    // equalizer
        {&ImgBtn1, "ImgBtn1", {14, 26, 40, 13}},     // close
    };
    for (const ButtonPlace& b : buttons) {
        *b.button = new TImgBtn(face, b.place);
        (*b.button)->LoadSkin(QStringLiteral("player"), QString::fromLatin1(b.name));
    }
    ImgBtn10 = new TImgBtn(face, {287, 18, 100, 37});   // hot area over the logo
    ImgBtn10->setCursor(Qt::PointingHandCursor);
    ImgBtn3->setEnabled(false);

    player = engine ? engine : new TXaudioPlayer();
    player->setParent(this);
    player->setPriority(4);
    orlix::winmm::AttachWaveOut(player);
    Vumeter1 = new TVumeter(this);

    Timer1 = new FrameTimer(this);
    Timer1->setInterval(kLevelPollMs);
    Timer1->setFirstInFrame(true);   // read before the scope steps in the same frame
    connect(Timer1, &FrameTimer::timeout, this, &TForm2::Timer1Timer);
    connect(Vumeter1, &TVumeter::OnOpen, this, &TForm2::SyncLevelTimer);
    connect(&CoverWatch::instance(), &CoverWatch::changed, this, &TForm2::SyncLevelTimer);

    connect(ImgBtn1, &TImgBtn::OnClick, this, &TForm2::ImgBtn1Click);
    connect(ImgBtn2, &TImgBtn::OnClick, this, &TForm2::ImgBtn2Click);
    connect(ImgBtn3, &TImgBtn::OnClick, this, &TForm2::ImgBtn3Click);
    connect(ImgBtn4, &TImgBtn::OnClick, this, &TForm2::ImgBtn4Click);
    connect(ImgBtn5, &TImgBtn::OnClick, this, &TForm2::ImgBtn5Click);
    connect(ImgBtn6, &TImgBtn::OnClick, this, &TForm2::ImgBtn6Click);
    connect(ImgBtn7, &TImgBtn::OnClick, this, &TForm2::ImgBtn7Click);
    connect(ImgBtn8, &TImgBtn::OnClick, this, &TForm2::ImgBtn8Click);
    connect(ImgBtn9, &TImgBtn::OnClick, this, &TForm2::ImgBtn9Click);
    connect(ImgBtn10, &TImgBtn::OnClick, this, &TForm2::ImgBtn10Click);
    connect(scrol1, &TSkinLabel::OnClick, this, &TForm2::scrol1Click);
    connect(scrol2, &TSkinLabel::OnClick, this, &TForm2::scrol2Click);
    connect(slidebar1, &TTrackBar::OnChange, this, &TForm2::SlideBar1Change);
    connect(Scope1, &TScope::OnMouseDown, this, &TForm2::Scope1MouseDown);

    connect(player, &TXaudioPlayer::OnNotifyPlayerState, this, &TForm2::playerNotifyPlayerState);
    connect(player, &TXaudioPlayer::OnNotifyInputPosition, this, &TForm2::playerNotifyInputPosition);
    connect(player, &TXaudioPlayer::OnNotifyInputTimecode, this, &TForm2::playerNotifyInputTimecode);
    connect(player, &TXaudioPlayer::OnNotifyInputDuration, this, &TForm2::playerNotifyInputDuration);
    connect(player, &TXaudioPlayer::OnNotifyInputStreamInfo, this, &TForm2::playerNotifyInputStreamInfo);
    connect(player, &TXaudioPlayer::OnNotifyOutputBalance, this, &TForm2::playerNotifyOutputBalance);
    connect(player, &TXaudioPlayer::OnNotifyOutputPcmLevel, this, &TForm2::playerNotifyOutputPcmLevel);
    connect(player, &TXaudioPlayer::OnNotifyOutputMasterLevel, this, &TForm2::playerNotifyOutputMasterLevel);

    move(6, 6);
}

TForm2::~TForm2()
{
    Timer1->stop();
    Vumeter1->CloseMeter();
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::SetTransportButtons(bool playing)
{
    if (Form1) {
        Form1->ImgBtn3->setEnabled(!playing);
        Form1->ImgBtn4->setEnabled(playing);
        Form1->ImgBtn5->setEnabled(true);
    }
    ImgBtn5->setEnabled(!playing);
    ImgBtn3->setEnabled(playing);
    ImgBtn2->setEnabled(true);
}

// Play
void TForm2::ImgBtn5Click()
{
    if (!Form1 || !Form1->ImgBtn3->isEnabled())
        return;
    player->Play();
    Vumeter1->OpenMeter();
    SetTransportButtons(true);
    IsPlaying = true;
    Scope1->setActive(true);
}

// Pause and resume
void TForm2::ImgBtn3Click()
{
    if (!Form1 || Form1->ImgBtn3->isEnabled())
        return;
    if (IsPlaying)
        player->Pause();
    else
        player->Play();
    IsPlaying = !IsPlaying;
}

// Stop: works in every state, also when nothing plays
void TForm2::ImgBtn2Click()
{
    try {
        SetTransportButtons(false);
        player->Stop();
        Vumeter1->CloseMeter();
    } catch (...) {
    }
}

// Next song
void TForm2::ImgBtn4Click()
{
    if (!Form1)
        return;
    const int target = Form1->list->selectedIndex() + 1;
    if (target < Form1->list->count() && Form1->list->selectItem(target))
        Form1->OpenSelectedSong();
}

// Previous song
void TForm2::ImgBtn6Click()
{
    if (!Form1)
        return;
    const int target = Form1->list->selectedIndex() - 1;
    if (target >= 0 && Form1->list->selectItem(target))
        Form1->OpenSelectedSong();
}

void TForm2::ImgBtn7Click() { showWindow(Form1); }
void TForm2::ImgBtn8Click() { showWindow(Form3); }
void TForm2::ImgBtn9Click() { showWindow(Form4); }

void TForm2::ImgBtn10Click()
{
    if (Form5)
        Form5->exec();
}

void TForm2::ImgBtn1Click() { close(); }

void TForm2::scrol1Click() { scrol1->setActive(!scrol1->active()); }
void TForm2::scrol2Click() { scrol2->setActive(!scrol2->active()); }

// Only user moves reach here; a position report never seeks.
void TForm2::SlideBar1Change()
{
    player->InputSeek(quint32(slidebar1->position()), quint32(slidebar1->max()));
}

void TForm2::FormActivate()
{
    left->setBackgroundColor(Qt::black);
    right->setBackgroundColor(Qt::black);
}

bool TForm2::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        FormActivate();
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::WindowStateChange)
        SyncLevelTimer();
    return result;
}

void TForm2::playerNotifyPlayerState(int State)
{
    switch (State) {
    case 0:
        infotext->setText(QStringLiteral("Stopped"));
        player->InputSeek(0, 1);
        break;
    case 1:
        infotext->setText(QStringLiteral("Playing"));
        Scope1->setActive(true);
        break;
    case 2:
        infotext->setText(QStringLiteral("Paused"));
        break;
    case 3:
        NextSongAtEnd();
        break;
    default:
        break;
    }
}

// The song has ended: open and play the entry after it, or show the end
// of the list.
void TForm2::NextSongAtEnd()
{
    if (Form1) {
        const int target = Form1->list->selectedIndex() + 1;
        if (target < Form1->list->count() && Form1->list->selectItem(target)) {
            Form1->OpenSelectedSong();
            player->Play();
            return;
        }
    }
    infotext->setText(QStringLiteral("End"));
    player->InputSeek(0, 1);
    SetTransportButtons(false);
    Scope1->setActive(false);
}

void TForm2::playerNotifyInputPosition(quint32 Offset, quint32)
{
    slidebar1->setPosition(int(std::min<quint32>(Offset, INT_MAX)));
}

void TForm2::playerNotifyInputTimecode(quint8 Hours, quint8 Minutes, quint8 Seconds, quint8)
{
    curent->setCaption("Current position : " + clockText(Hours, Minutes, Seconds));
}

void TForm2::playerNotifyInputDuration(quint32 Duration)
{
    total->setCaption("Total length : "
                      + clockText(Duration / 3600, (Duration % 3600) / 60, Duration % 60));
}

void TForm2::playerNotifyInputStreamInfo(quint8 Level, quint8 Layer, quint16 Bitrate,
                                         quint16 Frequency, quint8)
{
    scrol2->setCaption(QString::asprintf("Mpeg %u Layer %u - %u KBps %u Hz", unsigned(Level),
                                            unsigned(Layer), unsigned(Bitrate), unsigned(Frequency))
                           .toLatin1());
}

// Stops the engine, then writes the playlist beside the program.
void TForm2::SavePlaylist()
{
    player->Stop();
    if (!Form1)
        return;
    Form1->list->finishEditing();
    orlix::playlistfile::write(orlix::playlistfile::location(), Form1->list->items());
    Form1->list->selectItem(0);
}

// FormClose: save, slide off the top of the screen, end the program.
void TForm2::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (closing_)
        return;
    closing_ = true;
    SavePlaylist();
    // Counted on our own top, so a window manager that holds the window
    // on the screen cannot keep the slide going.
    int top = y();
    int step = 1;
    while (top > -height()) {
        top -= step;
        move(x(), top);
        ++step;
        QCoreApplication::processEvents();
    }
    QCoreApplication::quit();
}
