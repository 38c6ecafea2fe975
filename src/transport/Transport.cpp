#include "transport/Transport.h"

#include "engine/XaudioPlayer.h"
#include "levels/VUMeter.h"

#include <QWidget>

bool IsPlaying = true;

namespace orlix {

Transport::Transport(TXaudioPlayer* engine, TVumeter* meter, QObject* parent)
    : QObject(parent), engine_(engine), meter_(meter)
{
    connect(engine_, &TXaudioPlayer::OnNotifyInputError, this,
            [this](const QByteArray& path, const QString&) { inputFailed(path); });
    connect(engine_, &TXaudioPlayer::OnNotifyInputEnding, this, &Transport::queueNext);
    connect(engine_, &TXaudioPlayer::OnNotifyOutputError, this, &Transport::outputFailed);
}

// The song has been decoded to its end: hand the engine the entry the
// end-of-song advance will open, so that it follows without a gap. The
// advance still opens it when the join is heard.
void Transport::queueNext()
{
    if (!list_ || state_ == PlayState::Stopped)
        return;
    const int next = list_->selectedIndex() + 1;
    if (next >= 0 && next < list_->count())
        engine_->InputQueueNext(list_->entryText(next));
}

void Transport::attachButtons(QWidget* play, QWidget* pause, QWidget* stop)
{
    buttons_.append({play, pause, stop});
    showState();
}

// The one place where the transport buttons are set: Play while stopped,
// Pause while playing or paused, Stop always.
void Transport::showState()
{
    for (const Buttons& b : buttons_) {
        b.play->setEnabled(state_ == PlayState::Stopped);
        b.pause->setEnabled(state_ != PlayState::Stopped);
        b.stop->setEnabled(true);
    }
}

void Transport::setState(PlayState s)
{
    const bool changed = s != state_;
    state_ = s;
    showState();
    if (changed)
        emit stateChanged(s);
}

void Transport::Play()
{
    if (state_ != PlayState::Stopped)
        return;
    // Nothing to play: stay stopped rather than show a playing player that
    // plays nothing.
    if (opened_.isEmpty() || openFailed_)
        return;
    ended_ = false;
    engine_->Play();
    meter_->OpenMeter();
    IsPlaying = true;
    setState(PlayState::Playing);
}

void Transport::Pause()
{
    if (state_ == PlayState::Stopped)
        return;
    if (IsPlaying)
        engine_->Pause();
    else
        engine_->Play();
    IsPlaying = !IsPlaying;
    setState(IsPlaying ? PlayState::Playing : PlayState::Paused);
}

void Transport::Stop()
{
    ended_ = false;
    advancing_ = false;
    setState(PlayState::Stopped);
    engine_->Stop();
    meter_->CloseMeter();
}

bool Transport::Step(int delta)
{
    if (!list_)
        return false;
    const int target = list_->selectedIndex() + delta;
    if (target < 0 || target >= list_->count() || !list_->selectEntry(target))
        return false;
    list_->openSelected();
    return true;
}

void Transport::AdvanceAtEnd()
{
    inAdvance_ = true;
    const bool stepped = Step(+1);
    inAdvance_ = false;
    if (stepped) {
        engine_->Play();
        return;
    }
    advancing_ = false;
    ended_ = true;
    engine_->InputSeek(0, 1);
    setState(PlayState::Stopped);
    emit listEnded();
}

void Transport::Open(const QByteArray& path)
{
    opened_ = path;
    openFailed_ = false;
    advancing_ = inAdvance_;
    if (!inAdvance_)
        ended_ = false;
    engine_->InputOpen(path);
    emit songOpened(path);
}

void Transport::OpenAndPlay(int index)
{
    if (!list_ || !list_->selectEntry(index))
        return;
    list_->openSelected();
    if (state_ == PlayState::Stopped)
        Play();
    else if (state_ == PlayState::Paused)
        Pause();
}

// The engine could not open the song last handed to it. Reached by the end
// of a song, the next entry that opens plays; opened by hand, the player
// shows stopped.
void Transport::inputFailed(const QByteArray& path)
{
    if (path != opened_)
        return;
    openFailed_ = true;
    if (advancing_) {
        AdvanceAtEnd();
        return;
    }
    if (state_ != PlayState::Stopped) {
        setState(PlayState::Stopped);
        meter_->CloseMeter();
    }
}

// Play found no sound output: the engine stayed where it was, and so does
// the player; Play tries again.
void Transport::outputFailed()
{
    advancing_ = false;
    if (state_ != PlayState::Stopped) {
        setState(PlayState::Stopped);
        meter_->CloseMeter();
    }
}

} // namespace orlix
