#include "core/Transport.h"

#include "core/Playlist.h"
#include "engine/XaudioPlayer.h"
#include "files/Where.h"
#include "files/RegularFile.h"
#include "tags/ReadingMark.h"

#include <algorithm>

bool IsPlaying = true;

namespace orlix {

Transport::Transport(TXaudioPlayer* engine, Playlist* list, QObject* parent)
    : QObject(parent), engine_(engine), list_(list)
{
    connect(engine_, &TXaudioPlayer::OnNotifyPlayerState, this, &Transport::engineState);
    connect(engine_, &TXaudioPlayer::OnNotifyInputError, this,
            [this](const QByteArray& path, const QString& reason) { inputFailed(path, reason); });
    connect(engine_, &TXaudioPlayer::OnNotifyInputEnding, this, &Transport::queueNext);
    // An entry that cannot be opened is passed over before the join, so
    // the one after it still follows without a gap.
    connect(engine_, &TXaudioPlayer::OnNotifyQueuedInputRefused, this, [this](const QByteArray& path) {
        if (path == queued_ && state_ != PlayState::Stopped) {
            queueAfter(queuedIndex_);
            emit songPassedOver(path, QStringLiteral("cannot be opened"));
        }
    });
    connect(engine_, &TXaudioPlayer::OnNotifyOutputError, this, &Transport::outputFailed);
    // Facts that come in after a song opened or was queued: its gain.
    connect(list_, &Playlist::factsChanged, this, [this](const QVector<QByteArray>& wheres) {
        for (const QByteArray& path : {opened_, queued_})
            if (!path.isEmpty() && wheres.contains(path))
                tellGain(path);
    });
    // The song queued to follow is the one after the current entry as the
    // list stands: edits move it with its row, and what follows is chosen
    // again once the edits are done.
    connect(list_, &Playlist::inserted, this, [this](int first, int count) { followEdit(first, count, -1); });
    connect(list_, &Playlist::removed, this, [this](int index) { followEdit(index + 1, -1, index); });
    connect(list_, &Playlist::rowsRemoved, this, [this](const QVector<int>& rows) {
        if (queuedIndex_ >= 0) {
            const auto at = std::lower_bound(rows.cbegin(), rows.cend(), queuedIndex_);
            queuedIndex_ = at != rows.cend() && *at == queuedIndex_ ? -1 : queuedIndex_ - int(at - rows.cbegin());
        }
        followEdit(0, 0, -1);
    });
    connect(list_, &Playlist::moved, this, [this](int from, int to) {
        if (queuedIndex_ >= 0)
            queuedIndex_ = rowAfterMove(queuedIndex_, from, to);
        followEdit(0, 0, -1);
    });
    connect(list_, &Playlist::replaced, this, [this] { followEdit(0, 0, -1); });
    connect(list_, &Playlist::reordered, this, [this](const QVector<int>& order) {
        const int was = queuedIndex_;
        queuedIndex_ = -1;
        for (int i = 0; was >= 0 && i < order.size(); ++i)
            if (order[i] == was)
                queuedIndex_ = i;
        followEdit(0, 0, -1);
    });
    connect(list_, &Playlist::cleared, this, [this] { followEdit(0, 0, queuedIndex_); });
    connect(list_, &Playlist::shuffleChanged, this, [this] { followEdit(0, 0, -1); });
    connect(list_, &Playlist::repeatChanged, this, [this] { followEdit(0, 0, -1); });
}

// Rows from `first` on moved by `shift`; the row `gone` was removed.
void Transport::followEdit(int first, int shift, int gone)
{
    if (!queueAsked_)
        return;
    if (queuedIndex_ >= 0 && queuedIndex_ == gone)
        queuedIndex_ = -1;
    else if (queuedIndex_ >= 0 && queuedIndex_ >= first)
        queuedIndex_ += shift;
    if (!requeuePending_) {
        requeuePending_ = true;
        QMetaObject::invokeMethod(this, &Transport::requeue, Qt::QueuedConnection);
    }
}

void Transport::requeue()
{
    requeuePending_ = false;
    if (!queueAsked_ || state_ == PlayState::Stopped || engine_->queuedInputHeard())
        return;
    const int next = followingInPlay();
    if (next == queuedIndex_ && list_->at(next) == queued_)
        return;
    queueAfter(-1);
}

void Transport::engineState(EngineState state)
{
    if (state == EngineState::Stopped)
        rewind();   // the next Play starts from the beginning
    else if (state == EngineState::Ended)
        advanceAtEnd();
}

void Transport::rewind()
{
    engine_->InputSeek(0, 1);
}

// The song has been decoded to its end: hand the engine the entry the
// end-of-song advance will open, so that it follows without a gap. The
// advance still opens it when the join is heard.
void Transport::queueNext()
{
    if (state_ == PlayState::Stopped)
        return;
    queueAfter(-1);
}

// Queues the entry after `index` (-1: the one after the current entry).
void Transport::queueAfter(int index)
{
    const int next = notSkipped(index < 0 ? followingInPlay() : list_->after(index));
    queueAsked_ = true;
    const bool hadOne = !queued_.isEmpty();
    queuedIndex_ = next;
    queued_ = list_->at(next);
    if (next >= 0 || hadOne)
        engine_->InputQueueNext(queued_);   // nothing after it: clears
    tellGain(queued_);
}

// The engine reads no tags: it is told what the song's facts store of its
// ReplayGain. Facts not read yet are told when they come in (factsChanged);
// until then the song plays as it is.
void Transport::tellGain(const QByteArray& path)
{
    if (path.isEmpty())
        return;
    if (const FactsPtr f = list_->facts(path))
        engine_->SetStoredGain(path, storedGain(f->tags));
}

// What the end-of-song advance opens: the entry queued (the engine may be
// playing it already), else the next one.
int Transport::followingEntry()
{
    const int queued = queuedIndex_;
    const bool valid = queued >= 0 && !queued_.isEmpty() && list_->at(queued) == queued_;
    queuedIndex_ = -1;
    queued_.clear();
    queueAsked_ = false;
    return valid ? queued : notSkipped(followingInPlay());
}

// What plays after the current entry. A station never ends by itself: one
// that ended has dropped us for good (the engine has tried again already),
// so "repeat this song" does not dial it once more but goes on down the list.
int Transport::followingInPlay() const
{
    if (list_->repeat() == Repeat::One && list_->current() >= 0
        && isStream(std::string_view(opened_.constData(), size_t(opened_.size()))))
        return list_->neighbour(+1);
    return list_->following();
}

// The entry at index, or the first after it in play order that is not
// skipped: a song whose reading stopped the player is played only when
// opened by hand, never reached by the advance.
int Transport::notSkipped(int index) const
{
    for (int n = 0; index >= 0 && n <= list_->count(); ++n) {
        if (!readingmark::skipped(list_->at(index)))
            return index;
        index = list_->after(index);
    }
    return -1;
}

void Transport::setState(PlayState s)
{
    const bool changed = s != state_;
    state_ = s;
    IsPlaying = s != PlayState::Paused;
    if (changed)
        emit stateChanged(s);
}

void Transport::catchUp()
{
    if (state_ == PlayState::Playing && engine_->queuedInputHeard())
        advanceAtEnd();
}

void Transport::Play()
{
    catchUp();
    if (state_ != PlayState::Stopped)
        return;
    // An entry that cannot be opened: on to the next one that can.
    if (openFailed_ && !opened_.isEmpty()) {
        ended_ = false;
        if (openFollowing(true))
            setState(PlayState::Playing);
        return;
    }
    // Nothing to play: stay stopped rather than show a playing player that
    // plays nothing.
    if (opened_.isEmpty())
        return;
    ended_ = false;
    engine_->Play();
    setState(PlayState::Playing);
}

void Transport::Pause()
{
    catchUp();
    if (state_ == PlayState::Stopped)
        return;
    if (state_ == PlayState::Playing) {
        engine_->Pause();
        setState(PlayState::Paused);
    } else {
        engine_->Play();
        setState(PlayState::Playing);
    }
}

QByteArray cannotPlayText(const QByteArray& path, const QString& reason)
{
    // a station by its whole address: its last part may be empty. No more
    // of a name than a path can hold: a damaged list's entry may be
    // megabytes, and the caption shows a line of it.
    const bool station = isStream(std::string_view(path.constData(), size_t(path.size())));
    return ("CANNOT PLAY - " + reason.toUpper()).toUtf8() + ": "
        + (station ? path.left(qsizetype(kLongestPath)) : path.mid(path.lastIndexOf('/') + 1, qsizetype(kLongestPath)));
}

void Transport::PlayPause()
{
    if (state_ == PlayState::Stopped)
        Play();
    else
        Pause();
}

void Transport::Stop()
{
    catchUp();
    ended_ = false;
    advancing_ = false;
    setState(PlayState::Stopped);
    engine_->Stop();
}

bool Transport::Step(int delta)
{
    if (!inAdvance_)
        catchUp();
    const int target = list_->neighbour(delta);
    if (target < 0)
        return false;
    Open(target);
    return true;
}

// Opens the next entry (and plays it); an entry that fails to open passes
// the turn on to the one after it.
bool Transport::openFollowing(bool play)
{
    const int target = followingEntry();
    if (target < 0)
        return false;
    inAdvance_ = true;
    Open(target);
    inAdvance_ = false;
    if (play)
        engine_->Play();
    return true;
}

void Transport::advanceAtEnd()
{
    if (!openFailed_) {   // the song that ended was heard
        lastPlayed_ = opened_;
        lastPlayedIndex_ = list_->current();
        failedInRow_ = 0;
    }
    // Stopped or paused since the song ended (the report came late): the
    // next song is the engine's now, held as the user left it. Round a
    // repeated list, entries that all fail end it after one round.
    if (failedInRow_ <= list_->count() && openFollowing(state_ == PlayState::Playing))
        return;
    advancing_ = false;
    ended_ = true;
    // Ended on entries that cannot be opened: the song heard last is
    // current again, from its start, so Play plays it.
    if (openFailed_ && !lastPlayed_.isEmpty() && list_->at(lastPlayedIndex_) == lastPlayed_) {
        Open(lastPlayedIndex_);
        ended_ = true;
    } else {
        rewind();
    }
    setState(PlayState::Stopped);
    emit listEnded();
}

void Transport::Open(int index)
{
    if (index < 0 || index >= list_->count())
        return;
    const QByteArray path = list_->at(index);
    list_->select(index);
    list_->setCurrent(index);
    opened_ = path;
    openFailed_ = false;
    advancing_ = inAdvance_;
    if (!inAdvance_) {
        failedInRow_ = 0;
        ended_ = false;
        queued_.clear();   // the engine forgets it too
        queuedIndex_ = -1;
        queueAsked_ = false;
    }
    engine_->InputOpen(path);
    tellGain(path);
    emit songOpened(index, path);
}

void Transport::OpenAndPlay(int index)
{
    catchUp();
    if (index < 0 || index >= list_->count())
        return;
    Open(index);
    if (state_ == PlayState::Stopped)
        Play();
    else if (state_ == PlayState::Paused)
        Pause();
}

// The engine could not open the song last handed to it. Reached by the end
// of a song, the next entry that opens plays; opened by hand, the player
// shows stopped.
void Transport::inputFailed(const QByteArray& path, const QString& reason)
{
    if (path != opened_)
        return;
    openFailed_ = true;
    if (advancing_) {
        ++failedInRow_;
        advanceAtEnd();
        emit songPassedOver(path, reason);
        return;
    }
    setState(PlayState::Stopped);
    emit songRefused(path, reason);
}

// Play found no sound output: the engine stayed where it was, and so does
// the player; Play tries again.
void Transport::outputFailed()
{
    advancing_ = false;
    setState(PlayState::Stopped);
}

} // namespace orlix
