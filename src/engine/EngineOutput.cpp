#include "engine/Engine.h"
#include "engine/EngineDetail.h"
#include "engine/FrameRing.h"

#include <algorithm>
#include <cstdlib>

namespace orlix {

using namespace enginedetail;

// ---- audio callback: no locks, no allocation, no I/O ----

void Engine::audioCallback(void* self, std::uint8_t* stream, int len)
{
    static_cast<Engine*>(self)->fillOutput(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

void Engine::applyMarker() noexcept
{
    const std::uint32_t s = markerSeq_.load(std::memory_order_acquire);
    if (s == cbSeq_ || (s & 1))
        return;
    const std::uint64_t index = markerIndex_.load(std::memory_order_relaxed);
    const std::uint64_t base = markerBase_.load(std::memory_order_relaxed);
    const std::uint32_t epoch = markerEpoch_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (markerSeq_.load(std::memory_order_relaxed) != s)
        return; // being rewritten; take it next time
    cbSeq_ = s;
    cbEpoch_ = epoch;
    cbJoinArmed_ = false;
    cbJoinPublish_ = false;
    const std::uint64_t read = ring_->readIndex();
    // Frames of the new place already played count from its base.
    const std::uint64_t from = std::max(read, index);
    cbPos_ = base + (from - index);
    cbDrained_ = 0;
    ring_->setReadIndex(from);
    played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
}

// A join that belongs to the place being played is watched for; one made
// before the newest marker is void, one after a marker not taken yet waits.
void Engine::armJoin() noexcept
{
    const std::uint32_t s = joinSeq_.load(std::memory_order_acquire);
    if (s == cbJoinSeq_ || (s & 1))
        return;
    const std::uint64_t index = joinIndex_.load(std::memory_order_relaxed);
    const std::uint32_t epoch = joinEpochShared_.load(std::memory_order_relaxed);
    const std::uint32_t after = joinMarkerSeq_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (joinSeq_.load(std::memory_order_relaxed) != s || after != cbSeq_)
        return;
    cbJoinSeq_ = s;
    cbJoinArmed_ = true;
    cbJoinAt_ = index;
    cbJoinEpoch_ = epoch;
}

void Engine::fillOutput(std::int16_t* out, int frames) noexcept
{
    applyMarker();
    armJoin();
    if (cbJoinPublish_) {
        // The block that crossed the join has been handed on: the next
        // input is being heard.
        cbJoinPublish_ = false;
        played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
    }
    std::size_t done = 0;
    if (run_.load(std::memory_order_acquire) && primed_.load(std::memory_order_acquire)
        && hush_.load(std::memory_order_acquire) == 0) {
        const std::uint64_t read = ring_->readIndex();
        const std::size_t want = std::min(ring_->available(), static_cast<std::size_t>(frames));
        const std::int64_t gl = gainL_.load(std::memory_order_relaxed);
        const std::int64_t gr = gainR_.load(std::memory_order_relaxed);
        while (done < want) {
            std::size_t contiguous = 0;
            const std::int16_t* src = ring_->at(read + done, &contiguous);
            const std::size_t n = std::min(want - done, contiguous);
            std::int16_t* dst = out + done * 2;
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t l = std::clamp<std::int64_t>((src[2 * i] * gl + 32768) >> 16, -32768, 32767);
                const std::int64_t r = std::clamp<std::int64_t>((src[2 * i + 1] * gr + 32768) >> 16, -32768, 32767);
                dst[2 * i] = static_cast<std::int16_t>(l);
                dst[2 * i + 1] = static_cast<std::int16_t>(r);
            }
            done += n;
        }
        ring_->setReadIndex(read + want);
        cbPos_ += want;
        if (cbJoinArmed_ && read + want >= cbJoinAt_) {
            cbJoinArmed_ = false;
            cbJoinPublish_ = true;
            cbEpoch_ = cbJoinEpoch_;
            cbPos_ = read + want - cbJoinAt_;
        } else if (!cbJoinPublish_) {
            played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
        }
        // The end counts once the block with the last sample has been
        // handed on and the device has asked twice more.
        if (read + want == endIndex_.load(std::memory_order_acquire)) {
            if (cbDrained_ < 3 && ++cbDrained_ == 3)
                endedEpoch_.store(cbEpoch_, std::memory_order_release);
        } else {
            cbDrained_ = 0;
        }
    }
    if (done < static_cast<std::size_t>(frames))
        std::fill(out + done * 2, out + static_cast<std::size_t>(frames) * 2, std::int16_t{0});

    // Peaks of what was just handed over, in short stretches, each stamped
    // with when it will start to sound relative to this block's start.
    const std::int64_t now = PeakTap::nowNs();
    const std::int64_t rate = cbRate_.load(std::memory_order_relaxed);
    for (int at = 0; at < frames; at += kPeakFrames) {
        const int end = std::min(frames, at + kPeakFrames);
        std::int32_t peakL = 0, peakR = 0;
        for (int i = at; i < end; ++i) {
            peakL = std::max(peakL, std::abs(static_cast<std::int32_t>(out[2 * i])));
            peakR = std::max(peakR, std::abs(static_cast<std::int32_t>(out[2 * i + 1])));
        }
        peaks_.record(peakL, peakR, now + static_cast<std::int64_t>(at) * 1000000000LL / rate);
    }
}

} // namespace orlix
