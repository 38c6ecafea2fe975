#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix {

// The equalizer for decoders that have none of their own: a linear-phase
// FIR per channel whose response follows the same 32 equal-width bands
// (each a 64th of the rate) that libmpg123 weighs in its subbands, so that
// every format sounds alike under the same sliders. Its delay is taken out:
// the output lines up sample for sample with the input, so joins and seeks
// stay exact. Flat bands give the input back bit for bit. A boost that would
// clip is brought within range by a gain that follows the filtered signal's
// peak block by block (at once down, slowly back up), so that raised bands
// are louder while the music leaves room, and never clip.
class EqStage {
public:
    static constexpr int kHalf = 63;         // taps each side of the centre
    static constexpr int kTaps = 2 * kHalf + 1;

    // Null turns it off (the input passes through untouched).
    void setBands(const std::uint8_t* bands64);
    bool active() const { return on_; }

    // Forgets the history: the next sample pushed is a song's first (or the
    // first after a jump).
    void reset();
    // Stereo float frames in.
    void push(const float* in, std::size_t frames);
    // No more input: the last kHalf frames can come out.
    void finish();
    // Filtered frames out, up to max; returns how many.
    std::size_t pull(float* out, std::size_t max);
    // Frames pushed but not pulled yet.
    std::size_t pending() const;
    // The headroom gain now (1 = none).
    double headroom() const { return headroom_; }

private:
    bool on_ = false;
    float taps_[2][kHalf + 1] = {}; // centre first, symmetric
    std::vector<float> buf_;        // stereo frames; the first kHalf are the look-back
    std::size_t head_ = 0;          // next frame to filter (index into buf_)
    std::size_t tail_ = 0;          // frames in buf_ still to be filtered once finished
    bool finished_ = false;
    double headroom_ = 1.0;
    std::vector<float> block_; // one pull's filtered frames, before the headroom
};

} // namespace orlix
