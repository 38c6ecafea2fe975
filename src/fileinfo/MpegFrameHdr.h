#pragma once
#include <cstdint>
#include <string>

namespace orlix {

// One four-byte MPEG audio frame header and what it says about its frame.
// Everything derived describes the bytes held now, valid or not.
class TMpegFrameHdr {
public:
    std::uint8_t HeaderBytes[4] = {0, 0, 0, 0};
    bool Valid = false;
    std::int32_t Version = 0, Bitrate = 0, SampleRate = 0, FrameLength = 0;

    // Takes Data[0..3] when Len >= 4; returns Valid. Fewer bytes change nothing.
    bool Decode(const std::uint8_t* Data, std::int32_t Len);
    // Offset of the first valid header in Data[0..Count), or -1.
    std::int32_t FindFrame(const std::uint8_t* Data, std::int32_t Count);

    std::int32_t Layer() const;        std::int32_t BitrateBps() const;
    bool Padding() const;              std::int32_t PaddingSize() const;
    std::int32_t Mode() const;         std::int32_t ModeExtension() const;
    std::string VersionText() const;   std::string LayerText() const;
    std::string ModeText() const;      std::string ModeExtensionText() const;
};

} // namespace orlix
