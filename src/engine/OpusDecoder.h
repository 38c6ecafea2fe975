#pragma once
#include "engine/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

// Ogg Opus through libopusfile, fed by our own callbacks: always 48 kHz
// (opusfile applies the pre-skip, the end trim and the output gain; more
// than two channels are mixed down here as for the other formats). Chained
// streams play on, whatever their channel counts.
class OpusDecoder : public Decoder {
public:
    OpusDecoder();
    ~OpusDecoder();
    OpusDecoder(const OpusDecoder&) = delete;
    OpusDecoder& operator=(const OpusDecoder&) = delete;

    void close() override;
    std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged) override;
    bool seek(std::int64_t sample) override;
    std::int64_t bytesExamined() const override { return examined_; }
    // A station's chain is read straight on; each link's comments name
    // its song.
    bool readsLive() const override { return true; }
    bool takeStreamTitle(std::string* title) override;

    struct Impl;

protected:
    bool openSource() override;

private:
    void takeTags();
    std::unique_ptr<Impl> d_;
    std::int64_t examined_ = 0;
};

} // namespace orlix
