#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix {

// The windowed-sinc resampler (Kaiser window, cutoff at 0.92 of the lower
// Nyquist rate) that the engine used before libsoxr, kept here only to be
// measured beside it.
class KaiserResampler {
public:
    // Forgets all input; the next pushed frame is at time 0.
    void reset(long inRate, long outRate);
    long inRate() const { return in_; }

    void push(const std::int16_t* frames, std::size_t n);
    // No more input: the last frames can be computed.
    void finish();
    std::size_t pull(std::int16_t* out, std::size_t max);

private:
    void design();

    long in_ = 0, out_ = 0;
    int half_ = 0;                  // taps each side, in input frames
    static constexpr int kPhases = 512;
    std::vector<float> table_;      // kPhases + 1 rows of 2 * half_ taps
    std::vector<float> buf_;        // stereo input from frame base_ - half_ on
    std::int64_t base_ = 0;         // input frame buf_ holds at index half_
    std::int64_t pushed_ = 0;       // input frames pushed in all
    std::int64_t made_ = 0;         // output frames made in all
    bool finished_ = false;
};

} // namespace orlix
