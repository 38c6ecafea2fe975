#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct soxr* soxr_t;

namespace orlix {

// Stereo float from any rate to the output's, by libsoxr at high quality.
// Sample-exact in place and length: output frame k is the input at time
// k * in / out (libsoxr takes its own filter delay out), and a song of N
// frames gives ceil(N * out / in) frames, its first at its first. (SDL's
// own stream starts a few frames early and ends short, which is heard as a
// click at a join.)
class Resampler {
public:
    Resampler() = default;
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Forgets all input; the next pushed frame is at time 0.
    void reset(long inRate, long outRate);
    long inRate() const { return in_; }

    void push(const float* frames, std::size_t n);
    // No more input: the last frames can be computed.
    void finish();
    std::size_t pull(float* out, std::size_t max);

private:
    void take(const float* in, std::size_t n);

    long in_ = 0, out_ = 0;
    soxr_t soxr_ = nullptr;
    std::vector<float> made_; // stereo frames made, not pulled yet
    std::size_t madeAt_ = 0;         // frames of made_ pulled
    std::vector<float> scratch_;
    std::int64_t pushed_ = 0;        // input frames pushed in all
    std::int64_t produced_ = 0;      // output frames made in all
    bool finished_ = false;
};

} // namespace orlix
