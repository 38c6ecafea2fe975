#pragma once
#include <cstdint>

namespace orlix {

// What the level meters read of the output: the peak of the audio being
// heard now (after volume, balance and mute), per channel, on the signed
// 16-bit scale (-32768..32767), left channel first. Lock-free; safe to read
// from the GUI thread at any rate.
class PeakSource {
public:
    virtual ~PeakSource() = default;
    virtual int channels() const noexcept = 0;
    // Writes min(n, channels()) values into out.
    virtual void readPeaks(std::int32_t* out, int n) const noexcept = 0;
};

} // namespace orlix
