#include "playback/PlayerWindow.h"

#include "about/AboutWindow.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "levels/VUMeter.h"
#include "levels/WaveMixer.h"
#include "engine/XaudioPlayer.h"
#include "layout/Layout.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/NamedColors.h"
#include "widgets/CoverWatch.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TImgBtn.h"
#include "widgets/Skin.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TScope.h"
#include "widgets/TToggleMark.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TTrackBar.h"

#include <QCloseEvent>
#include <QPointer>
#include <QCoreApplication>
#include <algorithm>
#include <climits>

TForm2* Form2 = nullptr;

namespace {

const char* const kCaptionFont = ":/skins/font_caption.png";
const char* const kTimeFont = ":/skins/font_time.png";

// One reading a frame of the shared clock: a screen shows no more, and the
// scope that shows the readings steps once a frame.
constexpr int kLevelPollMs = FrameTimer::kFrameMs;

// Pads each part to at least two digits: 1, 2 and 5 give "01:02:05".
QByteArray clockText(unsigned hours, unsigned minutes, unsigned seconds)
{
    return QString::asprintf("%.2u:%.2u:%.2u", hours, minutes, seconds).toLatin1();
}

// Shows another window of the set, or brings it to the front.
void showWindow(QWidget* w)
{
    // The click handlers pass the window globals unchecked; with a null one the click does
    // nothing.
    if (!w)
        return;
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

namespace L = orlix::layout::player;

// The order matters: startCore already sets buttons and the scope through showState, so both must
// exist by then, and connectHandlers needs the engine and core that startCore makes.
TForm2::TForm2(TXaudioPlayer* engine)
    : SkinnedWindow(nullptr, Qt::Window, QStringLiteral("Orlix"), QStringLiteral("player"), L::kPlace, L::kSize)
{
    makeDisplays();
    makeButtons();
    startCore(engine);
    connectHandlers();
}

void TForm2::makeDisplays()
{
    QWidget* face = PlasmaForm1;
    scrol1 = new TSkinLabel(face, L::scrol1, kCaptionFont);
    scrol1->setScrollBy(1);
    scrol1->setInterval(50);
    scrol1->setWaitOnEnd(1000);
    scrol1->setStretch(false);
    scrol1->setCaption("Welcome to Orlix ver 1.0a ! ! !" + QByteArray(44, ' '));
    scrol1->setActive(true);

    scrol2 = new TSkinLabel(face, L::scrol2, kCaptionFont);
    scrol2->setScrollBy(2);
    scrol2->setInterval(100);
    scrol2->setWaitOnEnd(1000);
    scrol2->setStretch(false);
    scrol2->setCaption("Arno Kessel - - - Version 1.0a");
    scrol2->setActive(true);

    total = new TSkinLabel(face, L::total, kTimeFont);
    total->setActive(false);
    total->setCaption("Total time : 00:00:00");

    curent = new TSkinLabel(face, L::curent, kTimeFont);
    curent->setActive(false);
    curent->setCaption(" Curent position : 00:00:00");

    infotext = new TDigitalDisplay(face, L::infotext, Skin::current().colors().lcd);
    infotext->setText(QStringLiteral("Stopped"));

    slidebar1 = new TTrackBar(face, L::slidebar1, 0, 400);
    slidebar1->setPosition(0);
    // The window's own keys work until the seek bar is clicked; then the
    // arrows move the thumb, as on any slider.
    slidebar1->setFocusPolicy(Qt::ClickFocus);
    slidebar1->setAccessibleName(QStringLiteral("Position in the song"));   // for a screen reader

    Scope1 = new TScope(face, L::Scope1);
    Scope1->setPosition(50);
    Scope1->setBaseline(50);
    Scope1->setGridsize(20);
    Scope1->setInterval(2);
    Scope1->setActive(true);

    shuffleMark = new TToggleMark(face, L::shuffleMark,
                                  {{QStringLiteral("player/shuffleMark_off.png"), QStringLiteral("SHUFFLE")},
                                   {QStringLiteral("player/shuffleMark_on.png"), QStringLiteral("SHUFFLE")}});
    // In the order of orlix::Repeat: off, the whole list, this song.
    shuffleMark->setAccessibleName(QStringLiteral("Shuffle"));
    repeatMark = new TToggleMark(face, L::repeatMark,
                                 {{QStringLiteral("player/repeatMark_off.png"), QStringLiteral("REPEAT")},
                                  {QStringLiteral("player/repeatMark_all.png"), QStringLiteral("REPEAT ALL")},
                                  {QStringLiteral("player/repeatMark_one.png"), QStringLiteral("REPEAT 1")}});

    const QColor btnFace = namedcolor::clBtnFace();
    left = new TALProgressBar(face, L::left, TALProgressBar::pdRightToLeft);
    right = new TALProgressBar(face, L::right, TALProgressBar::pdLeftToRight);
    for (TALProgressBar* bar : {left, right}) {
        bar->setMin(0);
        bar->setMax(100);
        bar->setPosition(0);
        bar->setShowBorder(true);
        bar->setBorderColors(Qt::black, Qt::black);
        bar->setBackgroundColor(btnFace);
    }
    applySkinColors();
    connect(&Skin::current(), &Skin::changed, this, &TForm2::applySkinColors);
}

void TForm2::applySkinColors()
{
    const SkinColors& c = Skin::current().colors();
    infotext->setColor(c.lcd);
    Scope1->setColors(Qt::black, Qt::black, c.scopeLine, c.scopeBase);
    for (TALProgressBar* bar : {left, right})
        bar->setBarColors(c.level1, c.level2, c.level3);
}

void TForm2::makeButtons()
{
    // Each row hands over the address of a member pointer to be filled in, so no ImgBtn may be
    // used before this call.
    SkinnedWindow::makeButtons({
        {&ImgBtn5, "ImgBtn5", L::ImgBtn5, "Play"},
        {&ImgBtn3, "ImgBtn3", L::ImgBtn3, "Pause"},
        {&ImgBtn2, "ImgBtn2", L::ImgBtn2, "Stop"},
        {&ImgBtn4, "ImgBtn4", L::ImgBtn4, "Next song"},
        {&ImgBtn6, "ImgBtn6", L::ImgBtn6, "Previous song"},
        {&ImgBtn7, "ImgBtn7", L::ImgBtn7, "Show playlist"},
        {&ImgBtn8, "ImgBtn8", L::ImgBtn8, "Mixer"},
        {&ImgBtn9, "ImgBtn9", L::ImgBtn9, "Equalizer"},
        {&ImgBtn1, "ImgBtn1", L::ImgBtn1, "Close"},
        {&ImgBtn10, nullptr, L::ImgBtn10, "About"},   // hot area over the logo
    });
    ImgBtn10->setCursor(Qt::PointingHandCursor);
}

// The engine, the player core over it, and the level meter.
void TForm2::startCore(TXaudioPlayer* engine)
{
    player = engine ? engine : new TXaudioPlayer();
    // Takes ownership of a passed-in engine as well: Qt deletes it with the window's other
    // children.
    player->setParent(this);
    player->setPriority(4);
    // These callbacks can outlive the engine. The QPointer turns null when the engine is deleted,
    // and they then report no devices, no channels and no peak source.
    orlix::winmm::AttachWaveOut({
        [p = QPointer(player)] { return p ? p->outputDeviceCount() : 0; },
        [p = QPointer(player)] { return p ? p->outputChannels() : 0; },
        [p = QPointer(player)] { return p ? p->peakSource() : nullptr; },
    });
    Vumeter1 = new TVumeter(this);
    core = new orlix::Player(player, this);
    transport = core->transport();
    // Brings the buttons in line before the first change is signalled. Vumeter1 must exist by now,
    // as showState opens or closes it.
    showState(transport->state());
    connect(transport, &orlix::Transport::stateChanged, this, &TForm2::showState);
    // Stops the scope at the end of the list; the next change to playing starts it again.
    connect(transport, &orlix::Transport::listEnded, this, [this] {
        infotext->setText(QStringLiteral("End"));
        Scope1->setActive(false);
    });

    Timer1 = new FrameTimer(this);
    Timer1->setInterval(kLevelPollMs);
    Timer1->setFirstInFrame(true);   // read before the scope steps in the same frame
    connect(Timer1, &FrameTimer::timeout, this, &TForm2::Timer1Timer);
    // Nothing starts the timer here. SyncLevelTimer does so when the meter is open and the window
    // shown, and looks again whenever either may have changed.
    connect(Vumeter1, &TVumeter::OnOpen, this, &TForm2::SyncLevelTimer);
    connect(&CoverWatch::instance(), &CoverWatch::changed, this, &TForm2::SyncLevelTimer);
}

void TForm2::connectHandlers()
{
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
    orlix::Playlist* list = core->playlist();
    connect(shuffleMark, &TToggleMark::OnClick, this, [list] { orlix::toggleOrder(list, true); });
    connect(repeatMark, &TToggleMark::OnClick, this, [list] { orlix::toggleOrder(list, false); });
    auto showOrder = [this, list] {
        shuffleMark->setState(list->shuffle() ? 1 : 0);
        repeatMark->setState(int(list->repeat()));
    };
    showOrder();
    connect(list, &orlix::Playlist::shuffleChanged, this, showOrder);
    connect(list, &orlix::Playlist::repeatChanged, this, showOrder);

    connect(player, &TXaudioPlayer::OnNotifyPlayerState, this, &TForm2::playerNotifyPlayerState);
    connect(player, &TXaudioPlayer::OnNotifyInputPosition, this, &TForm2::playerNotifyInputPosition);
    connect(player, &TXaudioPlayer::OnNotifyInputTimecode, this, &TForm2::playerNotifyInputTimecode);
    connect(player, &TXaudioPlayer::OnNotifyInputDuration, this, &TForm2::playerNotifyInputDuration);
    connect(player, &TXaudioPlayer::OnNotifyInputStreamInfo, this, &TForm2::playerNotifyInputStreamInfo);
    connect(player, &TXaudioPlayer::OnNotifyInputFormat, this, &TForm2::playerNotifyInputFormat);
    // The sound moved off the chosen device or back: said on the stream line.
    connect(player, &TXaudioPlayer::OnNotifyOutputNews, this,
            [this](const QString& text) { scrol2->setCaption(text.toLatin1()); });
    connect(transport, &orlix::Transport::songRefused, this, &TForm2::songRefused);
    connect(transport, &orlix::Transport::songOpened, this, &TForm2::showStreamFace);
    connect(core, &orlix::Player::streamNewsChanged, this, [this] {
        scrol1->setCaption(core->streamCaption());
        scrol2->setCaption(core->streamLine());
    });
    // Passed over as the list plays on: the bars hold nothing of it.
    connect(transport, &orlix::Transport::songPassedOver, this, [this] {
        left->setPosition(0);
        right->setPosition(0);
    });
}

TForm2::~TForm2()
{
    // The engine, timer and meter are still alive here; as children they are deleted only after
    // this body has run.
    StopLevelTimer();
    Vumeter1->CloseMeter();
    // Another window may have taken the global, so it is cleared only when it points to this one.
    if (Form2 == this)
        Form2 = nullptr;
}

// The buttons (Play while stopped, Pause while playing or paused, Stop
// always), the level meter and the scope follow the transport.
void TForm2::showState(orlix::PlayState s)
{
    ImgBtn5->setEnabled(s == orlix::PlayState::Stopped);
    ImgBtn3->setEnabled(s != orlix::PlayState::Stopped);
    ImgBtn2->setEnabled(true);
    if (s == orlix::PlayState::Playing) {
        // Pausing leaves the meter open, so on resuming there is nothing to open.
        if (!Vumeter1->IsOpen())
            Vumeter1->OpenMeter();
        // Also restarts a scope that the user had clicked to a halt.
        Scope1->setActive(true);
    } else if (s == orlix::PlayState::Stopped) {
        // The timer is not stopped here: a Timer1 tick that finds the meter closed does that.
        Vumeter1->CloseMeter();
    }
}

// The Z, X, C, V and B keys call these five directly, so a call can come while the matching button
// is disabled.
void TForm2::ImgBtn5Click() { transport->Play(); }
void TForm2::ImgBtn3Click() { transport->Pause(); }
void TForm2::ImgBtn2Click() { transport->Stop(); }
void TForm2::ImgBtn4Click() { transport->Step(+1); }
void TForm2::ImgBtn6Click() { transport->Step(-1); }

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
    // Passes the thumb as a fraction of the bar: at 100 on the 0 to 400 scale it asks for a
    // quarter of the song.
    core->position()->seekFraction(quint32(slidebar1->position()), quint32(slidebar1->max()));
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
    // The base class handles the event first, and its result is kept because the timer check comes
    // in between. Events during construction do no harm there, as SyncLevelTimer returns until the
    // timer and meter exist.
    const bool result = QWidget::event(e);
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide || e->type() == QEvent::WindowStateChange)
        SyncLevelTimer();
    return result;
}

void TForm2::playerNotifyPlayerState(orlix::EngineState State)
{
    switch (State) {
    case orlix::EngineState::Stopped:
        // A song that failed to open at the end of the list stops the
        // engine after "End" is shown; the end stays in view.
        if (!transport->endShown())
            infotext->setText(QStringLiteral("Stopped"));
        break;
    case orlix::EngineState::Playing:
        infotext->setText(QStringLiteral("Playing"));
        Scope1->setActive(true);
        break;
    case orlix::EngineState::Paused:
        infotext->setText(QStringLiteral("Paused"));
        break;
    default:
        break;
    }
}

// A station has no length and no place to seek to: the length line says
// it is live, the seek bar stays at its start and takes no clicks, and the
// stream line names the station rather than the decoder's format.
void TForm2::showStreamFace()
{
    const bool live = core->songIsStream();
    slidebar1->setEnabled(!live);
    if (!live)
        return;
    slidebar1->setPosition(0);
    total->setCaption("Total length : LIVE");
    scrol2->setCaption(core->streamLine());
}

void TForm2::playerNotifyInputPosition(quint32 Offset, quint32)
{
    if (core->songIsStream())
        return;
    slidebar1->setPosition(int(std::min<quint32>(Offset, INT_MAX)));
}

void TForm2::playerNotifyInputTimecode(quint8 Hours, quint8 Minutes, quint8 Seconds, quint8)
{
    curent->setCaption("Current position : " + clockText(Hours, Minutes, Seconds));
}

void TForm2::playerNotifyInputDuration(quint32 Duration)
{
    if (core->songIsStream())
        return;
    total->setCaption("Total length : "
                      + clockText(Duration / 3600, (Duration % 3600) / 60, Duration % 60));
}

void TForm2::playerNotifyInputStreamInfo(quint8 Level, quint8 Layer, quint16 Bitrate,
                                         quint16 Frequency, quint8)
{
    if (core->songIsStream())
        return;
    scrol2->setCaption(QString::asprintf("Mpeg %u Layer %u - %u KBps %u Hz", unsigned(Level),
                                            unsigned(Layer), unsigned(Bitrate), unsigned(Frequency))
                           .toLatin1());
}

// Nothing of the song before stays on show: no length, place or stream
// line, and the caption says which song does not play and why.
void TForm2::songRefused(const QByteArray& path, const QString& reason)
{
    total->setCaption("Total length : " + clockText(0, 0, 0));
    curent->setCaption("Current position : " + clockText(0, 0, 0));
    slidebar1->setPosition(0);
    scrol2->setCaption(QByteArray());
    scrol1->setCaption(orlix::cannotPlayText(path, reason));
    Vumeter1->CloseMeter();
    left->setPosition(0);
    right->setPosition(0);
}

// Every format but MPEG audio: its name, then the same figures, with the
// channels the file holds.
void TForm2::playerNotifyInputFormat(const QString& Format, quint32 Bitrate, quint32 Frequency,
                                     quint8 Channels)
{
    if (core->songIsStream())
        return;
    const QString channels = Channels == 1   ? QStringLiteral("MONO")
                             : Channels == 2 ? QStringLiteral("STEREO")
                                             : QStringLiteral("%1 CHANNELS").arg(Channels);
    scrol2->setCaption(QStringLiteral("%1 - %2 KBPS %3 HZ %4").arg(Format).arg(Bitrate).arg(Frequency).arg(channels)
                           .toLatin1());
}

// Stops, then writes the playlist beside the program.
void TForm2::SavePlaylist()
{
    transport->Stop();
    // An entry still being edited is finished before the list is read for writing.
    if (Form1)
        Form1->list->finishEditing();
    orlix::Playlist* list = core->playlist();
    orlix::playlistfile::write(orlix::playlistfile::location(), list->entries());
    // Selects the first entry, or none (-1) when the list is empty.
    list->select(list->count() > 0 ? 0 : -1);
}

void TForm2::CloseWithoutSlide()
{
    // Only the slide loop in closeEvent looks at this; saving and quitting go on as usual.
    slide_ = false;
    close();
}

// FormClose: save, slide off the top of the screen, end the program.
void TForm2::closeEvent(QCloseEvent* e)
{
    e->accept();
    // The slide below runs the event loop, so a second close can arrive in the middle of it. It is
    // accepted but neither saves nor slides again.
    if (closing_)
        return;
    closing_ = true;
    SavePlaylist();
    // Counted on our own top, so a window manager that holds the window
    // on the screen cannot keep the slide going.
    int top = y();
    // Grows by one each pass, so the window speeds up: from y 100 it goes to 99, 97, 94. A window
    // 200 high has to travel 300 and is gone after 24 passes (1 + 2 + ... + 24 = 300).
    int step = 1;
    while (slide_ && top > -height()) {
        top -= step;
        move(x(), top);
        ++step;
        // Lets the move and repaints take effect while this handler is still running.
        QCoreApplication::processEvents();
    }
    // Asked for outright, as other windows of the set may still be open and would keep the program
    // running.
    QCoreApplication::quit();
}
