#pragma once
// Any number of channels down to interleaved stereo S16: mono doubled,
// stereo as it is, surround by the ITU downmix (centre and surrounds at
// -3 dB, LFE left out), scaled so that no sum can overflow.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix {

enum class Speaker { Left, Right, Centre, Lfe, BackLeft, BackRight, SideLeft, SideRight, BackCentre, Other };

// The orders the formats use when they name none.
std::vector<Speaker> waveOrder(int channels); // WAV, FLAC: FL FR FC LFE BL BR SL SR
std::vector<Speaker> vorbisOrder(int channels); // Vorbis: FL FC FR ...

// Rounds and clamps: full scale is 1.0.
inline std::int16_t floatToS16(double x)
{
    const double v = std::floor(x * 32768.0 + 0.5);
    if (!(v >= -32768.0))
        return v != v ? 0 : -32768; // NaN: silence
    return v > 32767.0 ? 32767 : static_cast<std::int16_t>(v);
}

// An integer sample of `bits` bits (1..32) to 16: shifted up, or rounded
// to nearest and clamped.
inline std::int16_t intToS16(std::int64_t x, int bits)
{
    if (bits <= 16)
        return static_cast<std::int16_t>(std::clamp<std::int64_t>(x * (std::int64_t{1} << (16 - bits)), -32768, 32767));
    const int shift = bits - 16;
    const std::int64_t r = (x + (std::int64_t{1} << (shift - 1))) >> shift;
    return static_cast<std::int16_t>(r > 32767 ? 32767 : r < -32768 ? -32768 : r);
}

class StereoMix {
public:
    void setLayout(const std::vector<Speaker>& speakers);
    int channels() const { return static_cast<int>(left_.size()); }
    // One frame of `channels()` samples, full scale 1.0.
    void mix(const float* frame, std::int16_t* out) const
    {
        double l = 0, r = 0;
        for (std::size_t c = 0; c < left_.size(); ++c) {
            l += left_[c] * frame[c];
            r += right_[c] * frame[c];
        }
        out[0] = floatToS16(l);
        out[1] = floatToS16(r);
    }

private:
    std::vector<double> left_, right_;
};

} // namespace orlix
