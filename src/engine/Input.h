#pragma once
#include "engine/Decoder.h"
#include "engine/EqStage.h"
#include "engine/SongGain.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orlix {

enum class AudioFormat;

// The engine's input: the decoder that the file's content calls for (its
// first bytes, never its name), the equalizer where the decoder has none of
// its own, and the song's own gain (ReplayGain). Decoders are made when a
// format is first met and kept for the next file of that kind.
class Input {
public:
    Input();
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return dec_ && dec_->isOpen(); }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::int64_t bytesExamined() const { return dec_ ? dec_->bytesExamined() : 0; }

    long rate() const { return dec_ ? dec_->rate() : 0; }
    // A track of a sheet counts from its own start to its own end.
    std::int64_t lengthSamples() const { return !dec_ ? 0 : ranged_ ? last_ - first_ : dec_->lengthSamples(); }
    // The file decoded: the path, or the file a track of a sheet plays.
    const std::string& file() const { return file_; }
    const StreamInfo& info() const { return dec_ ? dec_->info() : none_; }

    std::size_t read(std::int16_t* out, std::size_t maxFrames, bool* end, bool* rateChanged);
    bool seek(std::int64_t sample);

    // Null resets the equalizer (bit-identical to none).
    void setEqualizer(const std::uint8_t* bands64);
    // ReplayGain: read from the song's tags as it opens. A change applies
    // to the song open now from the next sample read.
    void setGainSetting(const GainSetting& setting);

private:
    Decoder* decoderFor(AudioFormat f, std::string* why);
    bool usesStage() const;
    std::size_t readRange(std::int16_t* out, std::size_t maxFrames, bool* end, bool* rateChanged);

    std::array<std::unique_ptr<Decoder>, 8> decoders_;
    Decoder* dec_ = nullptr;
    std::string error_, path_, file_;
    // A track of a sheet: the samples first_..last_ of the file, read up
    // to at_ (from first_).
    bool ranged_ = false;
    std::int64_t first_ = 0, last_ = 0, at_ = 0;
    bool sheetGain_ = false;
    double trackGainDb_ = 0, trackPeak_ = 0, albumGainDb_ = 0, albumPeak_ = 0;
    bool hasTrackGain_ = false, hasAlbumGain_ = false;
    StreamInfo none_;
    bool eqOn_ = false;
    std::array<std::uint8_t, 64> eq_{};
    EqStage stage_;
    bool decodedAll_ = false;
    std::vector<std::int16_t> scratch_;
    void readGain();
    GainSetting gainSetting_;
    std::int32_t gain_ = 65536;
};

} // namespace orlix
