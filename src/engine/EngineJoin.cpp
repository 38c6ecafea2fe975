// The gapless join: the queued input is decoded into the ring right
// behind the current one, and taken on when the callback has played past it.
#include "engine/Engine.h"
#include "engine/EngineDetail.h"
#include "engine/FrameRing.h"


namespace orlix {

using namespace enginedetail;

// The resampler for an input at `rate`, emptied; none at the output's rate.
bool Engine::useRate(long rate)
{
    resampling_ = rate != outRate_;
    if (resampling_)
        resampler_.reset(rate, outRate_);
    return rate > 0;
}

void Engine::doQueueNext(const Command& c)
{
    if (joined_ && c.path == joinedPath_ && c.gen == nextGen_)
        return;
    // Already decoded into the ring behind the current input: decode again
    // from what is being heard, so that the new choice follows it.
    if (joined_)
        restartAtPlayed();
    queuedPath_ = c.path;
    queuedGen_ = c.gen;
    joinHeld_ = false;
}

// At the end of the current input's decode: go on with the queued input in
// the same ring, so that its first sample follows the last one directly.
bool Engine::tryJoin()
{
    if (queuedPath_.empty() || joined_ || joinHeld_)
        return false;
    // Queued only after the tail was handed to the device: too late.
    if (endMarked_ && ring_->consumerIndex() >= endIndex_.load(std::memory_order_relaxed))
        return false;
    const std::string path = std::move(queuedPath_);
    queuedPath_.clear();
    // The queued input cannot be joined: said at once, so that the owner
    // can queue the one after it while there is time; else the current
    // input ends as usual.
    if (!next_->open(path)) {
        notify(Notification::QueueRefused, queuedGen_, {});
        return false;
    }
    // Following the songs' rates, one at another rate is not joined: the
    // current one ends, and the open that follows opens the device again.
    if (rateMode_ == kRateFollow && next_->rate() != outRate_) {
        next_->close();
        queuedPath_ = path;
        joinHeld_ = true;
        return false;
    }
    if (!useRate(next_->rate())) {
        next_->close();
        notify(Notification::QueueRefused, queuedGen_, {});
        return false;
    }
    joined_ = true;
    joinedPath_ = path;
    nextGen_ = queuedGen_;
    nextLengthFrames_ = next_->lengthSamples() * outRate_ / next_->rate();
    inputEnd_ = false;
    endMarked_ = false;
    endIndex_.store(~0ull, std::memory_order_relaxed);
    outFrames_ = 0;
    outLimit_ = static_cast<std::uint64_t>(nextLengthFrames_);
    joinEpoch_ = ++epochCount_;
    const std::uint32_t s = joinSeq_.load(std::memory_order_relaxed);
    joinSeq_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    joinIndex_.store(ring_->writeIndex(), std::memory_order_relaxed);
    joinEpochShared_.store(joinEpoch_, std::memory_order_relaxed);
    joinGenShared_.store(nextGen_, std::memory_order_relaxed);
    joinMarkerSeq_.store(markerSeq_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    joinSeq_.store(s + 2, std::memory_order_release);
    return true;
}

unsigned Engine::heardJoinGen() const
{
    for (int tries = 0; tries < 4; ++tries) {
        const std::uint32_t s = joinSeq_.load(std::memory_order_acquire);
        if (s & 1)
            continue;   // being published
        const std::uint32_t epoch = joinEpochShared_.load(std::memory_order_relaxed);
        const unsigned gen = joinGenShared_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (joinSeq_.load(std::memory_order_relaxed) != s)
            continue;
        const std::uint64_t p = played_.load(std::memory_order_acquire);
        return epoch != 0 && (p >> 48) == (epoch & 0xFFFF) ? gen : 0;
    }
    return 0;
}

// The callback has played past the join: the old input has ended as at an
// ordinary end, and the next one is the input heard now. It is taken as the
// current input by the open that follows (see doOpen); until then its
// reports carry its own generation, which the owner does not show yet.
void Engine::takeJoin()
{
    if (!joined_)
        return;
    const std::uint64_t p = played_.load(std::memory_order_acquire);
    if ((p >> 48) != (joinEpoch_ & 0xFFFF))
        return;
    reportPlace(static_cast<std::uint64_t>(lengthFrames_), false, false);
    notify(Notification::State, gen_, {int(EngineState::Ended)});
    std::swap(input_, next_);
    next_->close();
    joined_ = false;
    gen_ = nextGen_;
    lengthFrames_ = nextLengthFrames_;
    epoch_ = joinEpoch_;
    adopted_ = false;
    endingSent_ = false;
    streamInfoSent_ = false;
    atEnd_ = false;
    lastOffset_ = -1;
    lastSecond_ = -1;
}

} // namespace orlix
