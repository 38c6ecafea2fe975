#pragma once
#include "engine/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

// WAV (RIFF, RF64, Wave64) and AIFF through libsndfile, fed by our own
// callbacks. A data size that claims more than the file holds plays what
// is there; the length is what is there.
class WavDecoder : public Decoder {
public:
    WavDecoder();
    ~WavDecoder();
    WavDecoder(const WavDecoder&) = delete;
    WavDecoder& operator=(const WavDecoder&) = delete;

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
