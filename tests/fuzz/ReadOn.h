#pragma once
// The read loop the decoder fuzz targets share: reads on to the end, or to
// `limit` frames, in uneven sizes, and aborts on anything the engine could
// not live with.
#include "engine/Decoder.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace fuzzing {

// A decoder never hands out more than asked for. Strict: it never returns
// nothing without saying why (end or a change of rate), or the engine would
// spin; otherwise (libmpg123's input, searching through damage) only
// `idleLimit` such reads in a row are let pass. Returns the frames read.
inline std::int64_t readOn(orlix::Decoder& d, std::int64_t limit, bool strict, long idleLimit = 0)
{
    static std::vector<float> buf(2 * 4096);
    std::int64_t total = 0;
    long idle = 0;
    while (total < limit) {
        bool end = false, changed = false;
        const std::size_t want = 1 + static_cast<std::size_t>(total % 4096);
        const std::size_t got = d.read(buf.data(), want, &end, &changed);
        if (got > want)
            std::abort();
        total += static_cast<std::int64_t>(got);
        if (end || changed)
            break;
        if (got == 0 && (strict || ++idle > idleLimit))
            std::abort();
    }
    return total;
}

} // namespace fuzzing
