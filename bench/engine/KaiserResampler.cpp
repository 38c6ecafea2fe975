#include "KaiserResampler.h"

#include <algorithm>
#include <cmath>

namespace orlix {

namespace {
constexpr double kPi = 3.14159265358979323846;

double sinc(double x) { return x == 0 ? 1.0 : std::sin(kPi * x) / (kPi * x); }

// Kaiser window, beta 8: about 80 dB down in the stop band.
double kaiser(double x)
{
    auto i0 = [](double v) {
        double sum = 1, term = 1;
        for (int k = 1; k < 30; ++k) {
            term *= (v / (2 * k)) * (v / (2 * k));
            sum += term;
        }
        return sum;
    };
    constexpr double beta = 8.0;
    return x >= 1 ? 0 : i0(beta * std::sqrt(1 - x * x)) / i0(beta);
}
} // namespace

void KaiserResampler::design()
{
    // Below the lower of the two Nyquist rates, with a little room.
    const double cutoff = std::min(1.0, double(out_) / double(in_)) * 0.92;
    half_ = static_cast<int>(std::ceil(16 / cutoff));
    const int taps = 2 * half_;
    table_.assign(static_cast<std::size_t>(kPhases + 1) * taps, 0.0f);
    for (int p = 0; p <= kPhases; ++p) {
        const double frac = double(p) / kPhases; // output time past input frame j
        // Taps for input frames j - half_ + 1 .. j + half_.
        for (int t = 0; t < taps; ++t) {
            const double d = (t - half_ + 1) - frac;
            table_[std::size_t(p) * taps + std::size_t(t)]
                = static_cast<float>(cutoff * sinc(cutoff * d) * kaiser(std::abs(d) / (half_ + 1)));
        }
    }
}

void KaiserResampler::reset(long inRate, long outRate)
{
    if (inRate != in_ || outRate != out_) {
        in_ = inRate;
        out_ = outRate;
        design();
    }
    // The look-back before the song is silence.
    buf_.assign(static_cast<std::size_t>(half_) * 2, 0.0f);
    base_ = 0;
    pushed_ = 0;
    made_ = 0;
    finished_ = false;
}

void KaiserResampler::push(const std::int16_t* frames, std::size_t n)
{
    const std::size_t at = buf_.size();
    buf_.resize(at + n * 2);
    for (std::size_t i = 0; i < n * 2; ++i)
        buf_[at + i] = frames[i];
    pushed_ += static_cast<std::int64_t>(n);
}

void KaiserResampler::finish()
{
    if (finished_)
        return;
    finished_ = true;
    buf_.resize(buf_.size() + static_cast<std::size_t>(half_ + 1) * 2, 0.0f);
}

std::size_t KaiserResampler::pull(std::int16_t* out, std::size_t max)
{
    if (in_ <= 0)
        return 0;
    const int taps = 2 * half_;
    // All the frames of the song: ceil(pushed * out / in).
    const std::int64_t total = finished_ ? (pushed_ * out_ + in_ - 1) / in_ : -1;
    const std::int64_t avail = base_ + static_cast<std::int64_t>(buf_.size() / 2) - half_; // frames held from base_ on
    std::size_t n = 0;
    while (n < max) {
        if (total >= 0 && made_ >= total)
            break;
        // Output frame made_ lies at input time made_ * in / out = j + r / out.
        const std::int64_t num = made_ * in_;
        const std::int64_t j = num / out_;
        const std::int64_t r = num % out_;
        // Needs input frames up to j + half_.
        if (j + half_ >= avail)
            break;
        const double pos = double(r) / double(out_) * kPhases;
        const int p = static_cast<int>(pos);
        const float w = static_cast<float>(pos - p);
        const float* ta = &table_[std::size_t(p) * taps];
        const float* tb = ta + taps;
        const float* x = &buf_[std::size_t((j - base_) + 1) * 2]; // frame j - half_ + 1
        float l = 0, rr = 0;
        for (int t = 0; t < taps; ++t) {
            const float c = ta[t] + (tb[t] - ta[t]) * w;
            l += c * x[t * 2];
            rr += c * x[t * 2 + 1];
        }
        out[n * 2] = static_cast<std::int16_t>(std::lrint(std::clamp(l, -32768.0f, 32767.0f)));
        out[n * 2 + 1] = static_cast<std::int16_t>(std::lrint(std::clamp(rr, -32768.0f, 32767.0f)));
        ++n;
        ++made_;
    }
    // Drop input no later output needs (all before j - half_ of the next).
    const std::int64_t next = made_ * in_ / out_;
    const std::int64_t keepFrom = next - half_ + 1;
    if (keepFrom - base_ > 4096) {
        const std::size_t drop = static_cast<std::size_t>(keepFrom - base_);
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(drop * 2));
        base_ += static_cast<std::int64_t>(drop);
    }
    return n;
}

} // namespace orlix
