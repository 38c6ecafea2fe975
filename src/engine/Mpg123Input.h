#pragma once
#include "engine/Decoder.h"

#include <cstdint>
#include <memory>
#include <vector>
#include <string>

struct mpg123_handle_struct;

namespace orlix {

// MPEG audio (MP3, MP2, MP1) through libmpg123: one handle for the
// decoder's life; files come and go.
class Mpg123Input : public Decoder {
public:
    Mpg123Input();
    ~Mpg123Input();
    Mpg123Input(const Mpg123Input&) = delete;
    Mpg123Input& operator=(const Mpg123Input&) = delete;

    bool ok() const { return mh_ != nullptr; }

    // Reads a source that cannot seek too: straight on, with no seeking,
    // and the length its header frame gives (0 without one).
    bool needsSeek() const override { return false; }

    // Opens and checks that the file really holds MPEG audio: a few frames
    // must decode in a sane format. The song ends with its last real frame:
    // junk after it is neither counted nor played. Leaves the input at its
    // first sample.
    // On failure, error() says why in a few plain words, with libmpg123's
    // own reason where it gave one.
    std::int64_t bytesExamined() const override { return examined_; }
    void close() override;

    // Reads up to maxFrames stereo frames. Returns frames read; sets *end
    // when the input has no more. *rateChanged when the stream changed rate.
    // A decode error is logged and the stream searched on behind it; it
    // ends the input only where the search makes no headway.
    std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged) override;
    bool seek(std::int64_t sample) override;

    // Null resets the equalizer (bit-identical to none).
    bool setEqualizer(const std::uint8_t* bands64) override;

protected:
    bool openSource() override;

private:
    struct Source;
    std::int64_t audioEnd();
    void applyEqualizer();

    mpg123_handle_struct* mh_ = nullptr;
    std::unique_ptr<Source> mp3_;
    // A damaged stretch being searched through: logged once, at its start.
    bool damaged_ = false;
    std::int64_t damagedAt_ = -1; // stream byte of the last decode error
    std::int64_t examined_ = 0;
    // Frames at a rate other than the stream's: dropped while they last
    // (damage decoded as a stray frame); many in a row are a real change.
    bool foreign_ = false;
    long foreignRate_ = 0;
    std::int64_t foreignSamples_ = 0;
    // Where the next sample read lies: a damaged stream can decode to more
    // than its frame index counted, and the song ends at its length.
    std::int64_t at_ = 0;
    bool eqOn_ = false;
    double eqHeadroom_ = 1.0; // taken off every band while boosts clip
    double eqFloor_ = 1.0;    // no lower than the largest boost asks
    bool eqSettle_ = false;   // the block after a cut is not judged
    void followEqPeak(const std::int16_t* out, std::size_t frames);
    // libmpg123's own 16-bit synthesis (its equalizer clips there), handed
    // on as float unchanged.
    std::vector<std::int16_t> pcm_;
    std::uint8_t eq_[64] = {};
};

} // namespace orlix
