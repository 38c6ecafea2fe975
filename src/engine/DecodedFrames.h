#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlix {

// Stereo frames a decoder made ahead of its reader, handed out from `pos`
// on. Copies up to `max` of them to `out` and returns how many; once all
// are out the buffer is emptied for the next batch.
inline std::size_t takeFrames(std::vector<float>& frames, std::size_t& pos, float* out,
                              std::size_t max)
{
    const std::size_t k = std::min(frames.size() / 2 - std::min(pos, frames.size() / 2), max);
    std::copy_n(frames.data() + pos * 2, k * 2, out);
    pos += k;
    if (pos * 2 >= frames.size()) {
        frames.clear();
        pos = 0;
    }
    return k;
}

} // namespace orlix
