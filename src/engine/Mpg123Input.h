#pragma once
#include <cstdint>
#include <memory>
#include <string>

struct mpg123_handle_struct;

namespace orlix {

struct StreamInfo {
    int level = 0;     // 1 MPEG 1, 2 MPEG 2, 3 MPEG 2.5
    int layer = 0;
    int bitrate = 0;   // kbit/s, the average for VBR
    int frequency = 0; // Hz
    int mode = 0;      // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
};

// One libmpg123 handle for the engine's life; files come and go. Output is
// always interleaved stereo S16 at the file's own rate (mono is doubled).
class Mpg123Input {
public:
    Mpg123Input();
    ~Mpg123Input();
    Mpg123Input(const Mpg123Input&) = delete;
    Mpg123Input& operator=(const Mpg123Input&) = delete;

    bool ok() const { return mh_ != nullptr; }

    // Opens and checks that the file really holds MPEG audio: a few frames
    // must decode in a sane format. The song ends with its last real frame:
    // junk after it is neither counted nor played. Leaves the input at its
    // first sample.
    // On failure, error() says why in a few plain words, with libmpg123's
    // own reason where it gave one.
    bool open(const std::string& path);
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    // How far into the file the last open read (a refused file included).
    std::int64_t bytesExamined() const { return examined_; }
    void close();
    bool isOpen() const { return open_; }

    long rate() const { return rate_; }
    std::int64_t lengthSamples() const { return length_; }
    const StreamInfo& info() const { return info_; }

    // Reads up to maxFrames stereo frames. Returns frames read; sets *end
    // when the input has no more. *rateChanged when the stream changed rate.
    // A decode error is logged and the stream searched on behind it; it
    // ends the input only where the search makes no headway.
    std::size_t read(std::int16_t* out, std::size_t maxFrames, bool* end, bool* rateChanged);
    // On failure, error() says why.
    bool seek(std::int64_t sample);

    // Null resets the equalizer (bit-identical to none).
    void setEqualizer(const std::uint8_t* bands64);

private:
    struct Source;
    std::int64_t audioEnd();
    void applyEqualizer();

    mpg123_handle_struct* mh_ = nullptr;
    std::unique_ptr<Source> source_;
    bool open_ = false;
    std::string error_;
    std::string path_;
    // A damaged stretch being searched through: logged once, at its start.
    bool damaged_ = false;
    std::int64_t damagedAt_ = -1; // stream byte of the last decode error
    std::int64_t examined_ = 0;
    // Frames at a rate other than the stream's: dropped while they last
    // (damage decoded as a stray frame); many in a row are a real change.
    bool foreign_ = false;
    long foreignRate_ = 0;
    std::int64_t foreignSamples_ = 0;
    long rate_ = 0;
    std::int64_t length_ = 0;
    StreamInfo info_;
    bool eqOn_ = false;
    std::uint8_t eq_[64] = {};
};

} // namespace orlix
