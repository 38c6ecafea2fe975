#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix {

// Stereo S16 from any rate to the output's, windowed-sinc. Sample-exact in
// place and length: output frame k is the input at time k * in / out,
// counted in whole numbers so that nothing drifts, and a song of N frames
// gives ceil(N * out / in) frames, its first at its first. (SDL's own
// stream starts a few frames early and ends short, which is heard as a
// click at a join.)
class Resampler {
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
