#pragma once
#include "engine/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

// FLAC through libFLAC's stream decoder, fed by our own callbacks (a
// leading ID3v2 tag skipped). The length is what the file really holds:
// the last frames are decoded at open, so a STREAMINFO that claims more
// (or nothing) does not count. A damaged frame is logged once and played
// as silence (libFLAC's CRC check) or left out with silence in its place,
// so every later place stays where it was.
class FlacDecoder : public Decoder {
public:
    FlacDecoder();
    ~FlacDecoder();
    FlacDecoder(const FlacDecoder&) = delete;
    FlacDecoder& operator=(const FlacDecoder&) = delete;

    void close() override;
    std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged) override;
    bool seek(std::int64_t sample) override;
    std::int64_t bytesExamined() const override { return examined_; }

    struct Impl;

protected:
    bool openSource() override;

private:
    std::unique_ptr<Impl> d_;
    std::int64_t examined_ = 0;
};

} // namespace orlix
