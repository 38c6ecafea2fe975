#pragma once
// The bit rates of MPEG audio frame headers, for everyone who reads one.

namespace orlix {

namespace detail {
// kbit/s by [version - 1][layer - 1][index]; MPEG 2.5 shares the MPEG 2 rows.
inline constexpr int kMpegBitrates[3][3][16] = {
    {
        // MPEG 1
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},
    },
    {
        // MPEG 2
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
    },
    {
        // MPEG 2.5
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},
    },
};
} // namespace detail

// The kbit/s of a header's bit-rate index (0..15): 0 for free format, -1
// for the index no header may hold. version: 1 MPEG 1, 2 MPEG 2, 3 MPEG
// 2.5; layer 1..3.
constexpr int mpegBitrateKbps(int version, int layer, int index)
{
    return detail::kMpegBitrates[version - 1][layer - 1][index & 15];
}

} // namespace orlix
