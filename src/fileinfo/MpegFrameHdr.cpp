/*
 * Turns four header bytes into the version, layer, rates and byte length of an MPEG audio frame.
 * Decode stores the bytes first and fills the public fields from them; FindFrame runs it at sync
 * patterns until one decodes as valid. The layer, padding and mode accessors work from the stored
 * bytes, while VersionText and BitrateBps use the fields.
 */
#include "fileinfo/MpegFrameHdr.h"
#include "files/MpegBitrates.h"

#include <cstdint>

namespace orlix {

namespace {

// Hz by [Version - 1][index].
constexpr std::int32_t kSampleRates[3][4] = {
    {44100, 48000, 32000, -1},
    {22050, 24000, 16000, -1},
    {32000, 16000, 8000, -1},
};

constexpr const char* kVersionTexts[4] = {"?!!", "1.0", "2.0", "2.5"};
constexpr const char* kLayerTexts[4] = {"?!!", "I", "II", "III"};
constexpr const char* kModeTexts[4] = {"Stereo", "Joint Stereo", "Dual", "Mono"};
constexpr const char* kBandTexts[4] = {"Bands 4-31", "Bands 8-31", "Bands 12-31", "Bands 16-31"};
constexpr const char* kStereoCodingTexts[4] = {"", "Intensity", "MS", "MS/Intensity"};

inline bool hasSync(const std::uint8_t* p)
{
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0;
}

} // namespace

bool TMpegFrameHdr::Decode(const std::uint8_t* Data, std::int32_t Len)
{
    if (Len < 4)
        return false;
    for (int i = 0; i < 4; ++i)
        HeaderBytes[i] = Data[i];

    // The two version bits are not in order: 3 is MPEG 1, 2 is MPEG 2, 0 is MPEG 2.5, and the
    // reserved 1 becomes 0.
    static constexpr std::int32_t kVersionByCode[4] = {3, 0, 2, 1};
    Version = kVersionByCode[(HeaderBytes[1] >> 3) & 3];

    const std::int32_t layer = Layer();
    // The rate table is indexed with version and layer less one, so a zero in either would read
    // before its start.
    if (Version == 0 || layer == 0)
        Bitrate = -1;
    else
        Bitrate = mpegBitrateKbps(Version, layer, (HeaderBytes[2] >> 4) & 0x0F);

    SampleRate = Version == 0 ? -1 : kSampleRates[Version - 1][(HeaderBytes[2] >> 2) & 3];

    if (SampleRate <= 0) {
        FrameLength = 0;
    } else {
        // MPEG 1 Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 gives 417, or 418 with
        // padding.
        const std::int64_t coefficient = Version == 1 ? (layer == 1 ? 48 : 144) : (layer == 1 ? 24 : 72);
        // Integer division truncates toward zero, as the frame length wants.
        FrameLength = static_cast<std::int32_t>(coefficient * BitrateBps() / SampleRate) + PaddingSize();
    }

    Valid = hasSync(HeaderBytes) && Version != 0 && layer != 0 && Bitrate != -1 && SampleRate != -1;
    return Valid;
}

std::int32_t TMpegFrameHdr::FindFrame(const std::uint8_t* Data, std::int32_t Count)
{
    if (Count < 4)
        return -1;
    // Only the eleven sync bits are tested on raw bytes; candidates get decoded.
    for (std::int32_t i = 0; i <= Count - 4; ++i) {
        // A rejected candidate has already overwritten the fields, so after -1 they may describe
        // the last one tried.
        if (hasSync(Data + i) && Decode(Data + i, Count - i))
            return i;
    }
    return -1;
}

std::int32_t TMpegFrameHdr::Layer() const
{
    // Bits 3, 2, 1 give layers 1, 2, 3; the reserved 0 gives 4, which the remainder turns into 0.
    return (4 - ((HeaderBytes[1] >> 1) & 3)) % 4;
}

std::int32_t TMpegFrameHdr::BitrateBps() const
{
    // Bitrate is a public field; keep the product defined whatever it holds.
    const std::int64_t bps = static_cast<std::int64_t>(Bitrate) * 1000;
    if (bps > INT32_MAX)
        return INT32_MAX;
    if (bps < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(bps);
}

bool TMpegFrameHdr::Padding() const
{
    return (HeaderBytes[2] & 0x02) != 0;
}

std::int32_t TMpegFrameHdr::PaddingSize() const
{
    if (!Padding())
        return 0;
    return Layer() == 1 ? 4 : 1;
}

std::int32_t TMpegFrameHdr::Mode() const
{
    return (HeaderBytes[3] >> 6) & 3;
}

std::int32_t TMpegFrameHdr::ModeExtension() const
{
    return (HeaderBytes[3] >> 4) & 3;
}

std::string TMpegFrameHdr::VersionText() const
{
    return (Version >= 0 && Version <= 3) ? kVersionTexts[Version] : kVersionTexts[0];
}

std::string TMpegFrameHdr::LayerText() const
{
    return kLayerTexts[Layer()];
}

std::string TMpegFrameHdr::ModeText() const
{
    return kModeTexts[Mode()];
}

std::string TMpegFrameHdr::ModeExtensionText() const
{
    // The extension bits carry a meaning only in joint stereo, mode 1.
    if (Mode() != 1)
        return {};
    return Layer() == 3 ? kStereoCodingTexts[ModeExtension()] : kBandTexts[ModeExtension()];
}

} // namespace orlix
