#include "engine/Engine.h"
#include "engine/EngineDetail.h"
#include "engine/FrameRing.h"
#include "engine/Gains.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace orlix {

using namespace enginedetail;

// ---- audio callback: no locks, no allocation, no I/O ----

void Engine::audioCallback(void* self, std::uint8_t* stream, int len)
{
    auto* e = static_cast<Engine*>(self);
    const int frame = bytesPerSample(e->opened_.sample) * kOutputChannels;
    const int frames = len / frame;
    e->fillOutput(stream, frames);
    if (len > frames * frame)
        std::memset(stream + frames * frame, 0, static_cast<std::size_t>(len - frames * frame));
}

namespace {
// Full scale 1.0 to the device's integers, rounded and clamped.
inline std::int32_t toS32(float x) noexcept
{
    if (x >= 1.0f)
        return 2147483647;
    if (x <= -1.0f)
        return -2147483647 - 1;
    return static_cast<std::int32_t>(std::lrint(static_cast<double>(x) * 2147483648.0));
}

inline std::int16_t clampS16(float y) noexcept
{
    return static_cast<std::int16_t>(std::clamp(y, -32768.0f, 32767.0f));
}
} // namespace

// The mix in the device's format. Only a reduction to 16 bits is dithered
// (TPDF, one step peak to peak each side), and only samples that do not
// already lie on the 16-bit grid: a 16-bit song nothing has changed
// arrives as it was.
void Engine::writeOut(const float* in, std::uint8_t* out, int frames) noexcept
{
    const std::size_t n = static_cast<std::size_t>(frames) * kOutputChannels;
    // A NaN from a damaged stream is silence.
    const auto clean = [](float x) { return x == x ? x : 0.0f; };
    switch (opened_.sample) {
    case OutputFormat::F32: {
        float v[kPeakFrames * kOutputChannels];
        for (std::size_t i = 0; i < n; ++i)
            v[i] = std::clamp(clean(in[i]), -1.0f, 1.0f);
        std::memcpy(out, v, n * sizeof(float));
        break;
    }
    case OutputFormat::S32: {
        std::int32_t v[kPeakFrames * kOutputChannels];
        for (std::size_t i = 0; i < n; ++i)
            v[i] = toS32(clean(in[i]));
        std::memcpy(out, v, n * sizeof(std::int32_t));
        break;
    }
    case OutputFormat::S16: {
        std::int16_t v[kPeakFrames * kOutputChannels];
        for (std::size_t i = 0; i < n; ++i) {
            const float y = clean(in[i]) * 32768.0f;
            const float r = std::nearbyint(y);
            if (r == y) {
                v[i] = clampS16(r);
                continue;
            }
            // Two uniform numbers in [0, 1): their difference is triangular.
            cbNoise_ ^= cbNoise_ << 13;
            cbNoise_ ^= cbNoise_ >> 17;
            cbNoise_ ^= cbNoise_ << 5;
            const float a = static_cast<float>(cbNoise_ >> 8) * (1.0f / 16777216.0f);
            cbNoise_ ^= cbNoise_ << 13;
            cbNoise_ ^= cbNoise_ >> 17;
            cbNoise_ ^= cbNoise_ << 5;
            const float b = static_cast<float>(cbNoise_ >> 8) * (1.0f / 16777216.0f);
            v[i] = clampS16(std::nearbyint(y + a - b));
        }
        std::memcpy(out, v, n * sizeof(std::int16_t));
        break;
    }
    }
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

void Engine::fillOutput(std::uint8_t* out, int frames) noexcept
{
    applyMarker();
    armJoin();
    if (cbJoinPublish_) {
        // The block that crossed the join has been handed on: the next
        // input is being heard.
        cbJoinPublish_ = false;
        played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
    }
    const std::uint64_t read = ring_->readIndex();
    const bool playing = run_.load(std::memory_order_acquire) && primed_.load(std::memory_order_acquire)
                         && hush_.load(std::memory_order_acquire) == 0;
    const std::size_t want = playing ? std::min(ring_->available(), static_cast<std::size_t>(frames)) : 0;
    const std::int32_t ql = gainL_.load(std::memory_order_relaxed);
    const std::int32_t qr = gainR_.load(std::memory_order_relaxed);
    // Unity is no stage: the samples go on as they are.
    const bool unity = ql == kUnityGain && qr == kUnityGain;
    const float gl = static_cast<float>(ql) / kUnityGain, gr = static_cast<float>(qr) / kUnityGain;
    const int frameBytes = bytesPerSample(opened_.sample) * kOutputChannels;

    // In short stretches: each is mixed, its peaks taken and stamped with
    // when it will start to sound relative to this block's start, and
    // written in the device's format.
    const std::int64_t now = PeakTap::nowNs();
    const std::int64_t rate = cbRate_.load(std::memory_order_relaxed);
    float mix[kPeakFrames * kOutputChannels];
    for (int at = 0; at < frames; at += kPeakFrames) {
        const int n = std::min(frames - at, kPeakFrames);
        const std::size_t from = static_cast<std::size_t>(at);
        const std::size_t have = want > from ? std::min(want - from, static_cast<std::size_t>(n)) : 0;
        for (std::size_t done = 0; done < have;) {
            std::size_t contiguous = 0;
            const float* src = ring_->at(read + from + done, &contiguous);
            const std::size_t k = std::min(have - done, contiguous);
            std::memcpy(mix + done * 2, src, k * 2 * sizeof(float));
            done += k;
        }
        std::fill(mix + have * 2, mix + static_cast<std::size_t>(n) * 2, 0.0f);
        if (!unity) {
            for (std::size_t i = 0; i < have; ++i) {
                mix[2 * i] *= gl;
                mix[2 * i + 1] *= gr;
            }
        }
        float peakL = 0, peakR = 0;
        for (std::size_t i = 0; i < have; ++i) {
            peakL = std::max(peakL, std::abs(mix[2 * i]));
            peakR = std::max(peakR, std::abs(mix[2 * i + 1]));
        }
        // On the 16-bit scale the meters read.
        const auto scale = [](float p) { return static_cast<std::int32_t>(std::lrint(std::min(p, 1.0f) * 32768.0f)); };
        peaks_.record(scale(peakL), scale(peakR), now + static_cast<std::int64_t>(at) * 1000000000LL / rate);
        writeOut(mix, out + static_cast<std::size_t>(at) * frameBytes, n);
    }

    if (!playing)
        return;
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

} // namespace orlix
