#pragma once
// Any number of channels down to interleaved stereo float (full scale 1.0):
// mono doubled,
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

// An integer sample of `bits` bits (1..32) at full scale 1.0: exact up to
// 24 bits, so that 16- and 24-bit songs reach the output unchanged.
inline float intToSample(std::int32_t x, int bits)
{
    return static_cast<float>(static_cast<double>(x) / static_cast<double>(std::int64_t{1} << (bits - 1)));
}

// What a decoder hands on of a float sample: NaN is silence.
inline float cleanSample(float x) { return x == x ? x : 0.0f; }

class StereoMix {
public:
    void setLayout(const std::vector<Speaker>& speakers);
    int channels() const { return static_cast<int>(left_.size()); }
    // One frame of `channels()` samples, full scale 1.0.
    void mix(const float* frame, float* out) const
    {
        double l = 0, r = 0;
        for (std::size_t c = 0; c < left_.size(); ++c) {
            l += left_[c] * frame[c];
            r += right_[c] * frame[c];
        }
        out[0] = cleanSample(static_cast<float>(l));
        out[1] = cleanSample(static_cast<float>(r));
    }

private:
    std::vector<double> left_, right_;
};

} // namespace orlix
