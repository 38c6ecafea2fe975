#include "engine/EqStage.h"
#include "engine/Gains.h"

#include <algorithm>
#include <cmath>

namespace orlix {

namespace {
constexpr int kGrid = 1024; // frequency points over the whole circle
constexpr double kPi = 3.14159265358979323846;

// Zero-phase taps from band factors by frequency sampling, windowed.
void design(const double factors[32], float taps[EqStage::kHalf + 1])
{
    // The response at each grid point up to half the rate: band b spans
    // [b, b+1) * rate/64; linear between band centres so that neighbours
    // blend instead of ringing at hard edges.
    double h[kGrid / 2 + 1];
    for (int k = 0; k <= kGrid / 2; ++k) {
        const double band = k * 64.0 / kGrid - 0.5; // in band units, centre-based
        const int lo = std::clamp(static_cast<int>(std::floor(band)), 0, 31);
        const int hi = std::min(lo + 1, 31);
        const double t = std::clamp(band - lo, 0.0, 1.0);
        h[k] = factors[lo] * (1 - t) + factors[hi] * t;
    }
    for (int n = 0; n <= EqStage::kHalf; ++n) {
        double sum = h[0] + h[kGrid / 2] * ((n & 1) ? -1.0 : 1.0);
        for (int k = 1; k < kGrid / 2; ++k)
            sum += 2.0 * h[k] * std::cos(2.0 * kPi * k * n / kGrid);
        // Blackman window over the taps.
        const double x = kPi * n / (EqStage::kHalf + 1);
        const double w = 0.42 + 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
        taps[n] = static_cast<float>(sum / kGrid * w);
    }
}

// Back to unity after a loud passage at this pace (per frame at 44.1 kHz:
// about 3 dB a second).
constexpr double kReleaseDbPerFrame = 3.0 / 44100;
// The loudest a boosted peak is let out, a little under full scale so that
// it is not taken for a clipped one.
constexpr double kCeiling = 32000.0 / 32768.0;
} // namespace

void EqStage::setBands(const std::uint8_t* bands64)
{
    on_ = false;
    headroom_ = 1.0;
    if (!bands64)
        return;
    double left[32], right[32];
    equalizerFactors(bands64, left, right);
    // Flat is no filter at all.
    const bool flat = std::all_of(left, left + 32, [](double f) { return f == 1.0; })
                      && std::all_of(right, right + 32, [](double f) { return f == 1.0; });
    if (flat)
        return;
    design(left, taps_[0]);
    design(right, taps_[1]);
    on_ = true;
}

void EqStage::reset()
{
    buf_.assign(static_cast<std::size_t>(kHalf) * 2, 0.0f);
    head_ = kHalf;
    tail_ = 0;
    finished_ = false;
}

void EqStage::push(const float* in, std::size_t frames)
{
    if (buf_.empty())
        reset();
    // Drop what no output needs any more: all but the look-back.
    if (head_ > static_cast<std::size_t>(kHalf) * 4) {
        const std::size_t drop = head_ - kHalf;
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(drop * 2));
        head_ -= drop;
    }
    buf_.insert(buf_.end(), in, in + frames * 2);
}

void EqStage::finish()
{
    if (buf_.empty())
        reset();
    if (finished_)
        return;
    finished_ = true;
    tail_ = buf_.size() / 2 - head_; // every frame not yet filtered
    buf_.resize(buf_.size() + static_cast<std::size_t>(kHalf) * 2, 0.0f);
}

std::size_t EqStage::pending() const
{
    if (buf_.empty())
        return 0;
    return finished_ ? tail_ : buf_.size() / 2 - head_;
}

std::size_t EqStage::pull(float* out, std::size_t max)
{
    if (buf_.empty())
        return 0;
    const std::size_t frames = buf_.size() / 2;
    // A frame can be filtered once kHalf frames after it are in.
    std::size_t ready = frames >= head_ + kHalf ? frames - head_ - kHalf : 0;
    if (finished_)
        ready = std::min(ready, tail_);
    const std::size_t n = std::min(ready, max);
    const float* x = buf_.data();
    block_.resize(n * 2);
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t t = head_ + i;
        for (int c = 0; c < 2; ++c) {
            const float* tp = taps_[c];
            float acc = tp[0] * x[t * 2 + c];
            for (int j = 1; j <= kHalf; ++j)
                acc += tp[j] * (x[(t - j) * 2 + c] + x[(t + j) * 2 + c]);
            block_[i * 2 + c] = acc;
            peak = std::max(peak, std::abs(acc));
        }
    }
    if (n > 0)
        headroom_ = followPeak(headroom_, peak / kCeiling, kReleaseDbPerFrame * static_cast<double>(n));
    const float g = static_cast<float>(headroom_);
    for (std::size_t i = 0; i < n * 2; ++i)
        out[i] = block_[i] * g;
    head_ += n;
    if (finished_)
        tail_ -= n;
    return n;
}

} // namespace orlix
