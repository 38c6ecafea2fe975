#include "core/Position.h"

#include "core/Transport.h"
#include "engine/XaudioPlayer.h"
#include "files/Where.h"

#include <algorithm>
#include <limits>

namespace orlix {

namespace {
// A station plays on as it comes: there is nowhere to seek to.
bool live(const QByteArray& path) { return isStream(std::string_view(path.constData(), size_t(path.size()))); }
} // namespace

Position::Position(TXaudioPlayer* engine, Transport* transport, QObject* parent)
    : QObject(parent), engine_(engine), transport_(transport)
{
    since_.start();
    connect(engine_, &TXaudioPlayer::OnNotifyInputTimecode, this, &Position::onTimecode);
    connect(engine_, &TXaudioPlayer::OnNotifyInputDuration, this, &Position::onDuration);
    connect(engine_, &TXaudioPlayer::OnNotifyInputLength, this, &Position::onLength);
    connect(transport_, &Transport::stateChanged, this, &Position::onState);
    connect(transport_, &Transport::songOpened, this, &Position::onSongOpened);
    running_ = transport_->state() == PlayState::Playing;
}

qint64 Position::positionMs() const
{
    qint64 ms = baseMs_;
    if (running_)
        ms += since_.elapsed();
    if (lengthMs_ > 0)
        ms = std::min(ms, lengthMs_);
    return std::max<qint64>(0, ms);
}

bool Position::seekTo(qint64 ms)
{
    transport_->catchUp();   // a seek is in the song heard now
    if (live(transport_->openedPath()) || lengthMs_ <= 0 || lengthMs_ > std::numeric_limits<quint32>::max())
        return false;
    ms = std::clamp<qint64>(ms, 0, lengthMs_);
    baseMs_ = ms;
    since_.restart();
    jumpPending_ = true;
    engine_->InputSeek(quint32(ms), quint32(lengthMs_));
    return true;
}

bool Position::seekBy(qint64 deltaMs)
{
    transport_->catchUp();
    const qint64 now = positionMs();
    // Saturating: a step near the limits must not wrap round.
    const qint64 target = deltaMs > 0 && now > std::numeric_limits<qint64>::max() - deltaMs ? lengthMs_
                          : deltaMs < 0 && now < std::numeric_limits<qint64>::min() - deltaMs ? 0
                                                                                               : now + deltaMs;
    return seekTo(target);
}

void Position::seekFraction(quint32 offset, quint32 range)
{
    transport_->catchUp();
    if (live(transport_->openedPath()))
        return;
    jumpPending_ = true;
    if (range > 0 && lengthMs_ > 0) {
        baseMs_ = qint64(double(std::min(offset, range)) / range * lengthMs_);
        since_.restart();
    }
    engine_->InputSeek(offset, range);
}

void Position::onTimecode(quint8 h, quint8 m, quint8 s, quint8 hundredths)
{
    const qint64 expected = positionMs();
    baseMs_ = ((qint64(h) * 3600 + m * 60 + s) * 100 + hundredths) * 10;
    since_.restart();
    // A report far from where the clock had got to is a jump made
    // elsewhere; seeks made here are known beforehand, whatever their size.
    constexpr qint64 kJumpMs = 1500;
    if (jumpPending_ || std::abs(baseMs_ - expected) > kJumpMs) {
        jumpPending_ = false;
        emit seeked(positionMs());
    }
}

void Position::onDuration(quint32 seconds)
{
    // Whole seconds, until the length to the millisecond comes.
    if (lengthExact_ || seconds == 0)
        return;
    const qint64 ms = qint64(seconds) * 1000;
    if (ms != lengthMs_) {
        lengthMs_ = ms;
        emit lengthChanged(ms);
    }
}

void Position::onLength(qint64 ms)
{
    if (ms <= 0)
        return;
    lengthExact_ = true;
    if (ms != lengthMs_) {
        lengthMs_ = ms;
        emit lengthChanged(ms);
    }
}

void Position::onState(PlayState s)
{
    baseMs_ = positionMs();   // the clock stops or starts moving it
    since_.restart();
    if (s == PlayState::Stopped)
        baseMs_ = 0;   // the next Play starts from the beginning
    running_ = s == PlayState::Playing;
}

void Position::onSongOpened()
{
    baseMs_ = 0;
    since_.restart();
    lengthMs_ = 0;
    lengthExact_ = false;
    jumpPending_ = true;   // a new song is a jump to its start
}

} // namespace orlix
