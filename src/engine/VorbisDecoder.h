#pragma once
#include "engine/Decoder.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

// Ogg Vorbis through libvorbisfile, fed by our own callbacks. A chained
// stream plays on while its links keep the first one's rate (a change of
// channel count is mixed to stereo as it comes); the length counts those
// links, and at the first link of another rate read() says *rateChanged.
class VorbisDecoder : public Decoder {
public:
    VorbisDecoder();
    ~VorbisDecoder();
    VorbisDecoder(const VorbisDecoder&) = delete;
    VorbisDecoder& operator=(const VorbisDecoder&) = delete;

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
    void takeComments();
    std::unique_ptr<Impl> d_;
    std::int64_t examined_ = 0;
};

} // namespace orlix
