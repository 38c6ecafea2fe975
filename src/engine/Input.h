#pragma once
#include "engine/Decoder.h"
#include "engine/EqStage.h"
#include "engine/SongGain.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orlix {

enum class AudioFormat;
class NetSource;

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
    // An internet stream whose pre-buffer is in: the kind told by its first
    // bytes (by its content type where they tell nothing); it cannot seek.
    bool openStream(std::unique_ptr<NetSource> source, const std::string& url);
    // The stream being read, while the input is one (owned by its decoder).
    NetSource* stream() const { return stream_; }
    // A title the stream's own content names (an Ogg chain's new link).
    bool takeStreamTitle(std::string* title) { return dec_ && dec_->takeStreamTitle(title); }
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

    std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged);
    bool seek(std::int64_t sample);

    // Null resets the equalizer (bit-identical to none).
    void setEqualizer(const std::uint8_t* bands64);
    // ReplayGain: the setting, and what the song at path stores, as its
    // facts tell it (read elsewhere: the input reads no tags). A song not
    // told of plays as it is until it is; a change applies to the song open
    // now from the next sample read.
    void setGainSetting(const GainSetting& setting);
    // True when the song open now is to be heard at another gain.
    bool setStoredGain(const std::string& path, const StoredGain& stored);

private:
    Decoder* decoderFor(AudioFormat f, std::string* why);
    bool usesStage() const;
    std::size_t readRange(float* out, std::size_t maxFrames, bool* end, bool* rateChanged);

    std::array<std::unique_ptr<Decoder>, 8> decoders_;
    Decoder* dec_ = nullptr;
    NetSource* stream_ = nullptr;
    std::string error_, path_, file_;
    // A track of a sheet: the samples first_..last_ of the file, read up
    // to at_ (from first_).
    bool ranged_ = false;
    std::int64_t first_ = 0, last_ = 0, at_ = 0;
    StreamInfo none_;
    bool eqOn_ = false;
    std::array<std::uint8_t, 64> eq_{};
    EqStage stage_;
    bool decodedAll_ = false;
    std::vector<float> scratch_;
    void applyGain();
    GainSetting gainSetting_;
    std::int32_t gain_ = 65536;
    // The songs told of lately, newest last: the one playing and the one
    // queued after it at least.
    static constexpr std::size_t kGainsKept = 8;
    std::vector<std::pair<std::string, StoredGain>> stored_;
};

} // namespace orlix
