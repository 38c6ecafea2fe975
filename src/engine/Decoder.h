#pragma once
#include "engine/ByteSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

// What the stream line shows about an input.
struct StreamInfo {
    std::string format; // "MPEG", "FLAC", "OGG VORBIS", "OPUS", "WAV", "AAC", "ALAC"
    int level = 0;      // MPEG only: 1 MPEG 1, 2 MPEG 2, 3 MPEG 2.5
    int layer = 0;      // MPEG only
    int bitrate = 0;    // kbit/s, the average for VBR and lossless
    int frequency = 0;  // Hz, the file's own rate
    int mode = 0;       // MPEG only: 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    int channels = 0;   // in the file, before they are mixed to stereo
    int bits = 0;       // bits per sample of lossless formats, else 0
};

// One kind of audio file, decoded to interleaved stereo float (full scale
// 1.0; integer samples of up to 24 bits exactly) at the file's own rate (mono doubled, more channels mixed down). The length and every
// sample place count after the gapless trims (encoder delay and padding,
// Opus pre-skip), so that songs cut from one recording join sample-exactly.
class Decoder {
public:
    virtual ~Decoder() = default;

    // Opens the file and checks that it really holds audio of this kind.
    // Leaves the input at its first sample. Only regular files are opened.
    // On failure error() says why in a few plain words, with the library's
    // own reason where it gave one.
    bool open(const std::string& path);
    // The same over any source, which the decoder keeps until it closes;
    // `name` is for path() and log lines. A source that cannot seek is
    // refused by a decoder that needs to.
    bool open(std::unique_ptr<ByteSource> source, const std::string& name)
    {
        close();
        error_.clear();
        path_ = name;
        if (!source) {
            error_ = "no input";
            return false;
        }
        if (needsSeek() && !source->seekable() && !(source->live() && readsLive())) {
            error_ = "cannot be played from a source that cannot seek";
            return false;
        }
        source_ = std::move(source);
        if (openSource())
            return true;
        source_.reset();
        open_ = false;
        return false;
    }
    virtual void close() = 0;

    // Whether the decoder can only read a source that seeks (to count the
    // length from the end, say). One that can do without gives the length
    // as 0 (not known) where the source alone cannot tell it.
    virtual bool needsSeek() const { return true; }
    // Whether it reads a station's stream all the same (a live source that
    // cannot seek), with no length, to no end of its own.
    virtual bool readsLive() const { return !needsSeek(); }
    // The title a stream names itself as it goes (the comments of each new
    // link of an Ogg chain: "Artist - Title", as they are); true once for
    // each new one.
    virtual bool takeStreamTitle(std::string* title)
    {
        (void)title;
        return false;
    }

    // Reads up to maxFrames stereo frames. Returns frames read; sets *end
    // when the input has no more. *rateChanged when the stream changed rate
    // (a chained stream, say): the engine ends the song there.
    // Damage is logged (orlix.engine) and decoding goes on behind it where
    // the library can; it ends the input only where it makes no headway.
    virtual std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged) = 0;
    // Sample-exact. On failure, error() says why.
    virtual bool seek(std::int64_t sample) = 0;

    // The decoder's own equalizer, where it has one (libmpg123 works in its
    // subbands): null resets it. False when it has none; the engine filters
    // the output instead.
    virtual bool setEqualizer(const std::uint8_t* bands64)
    {
        (void)bands64;
        return false;
    }
    // How far into the file the last open read (a refused file included).
    virtual std::int64_t bytesExamined() const { return 0; }

    bool isOpen() const { return open_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }
    long rate() const { return rate_; }
    std::int64_t lengthSamples() const { return length_; }
    const StreamInfo& info() const { return info_; }

protected:
    // Reads source_ (set, and seekable where needsSeek()) and checks what
    // it holds; path_ is set and error_ clear.
    virtual bool openSource() = 0;

    // Whether a seek to `sample` can be tried at all; else error_ says why.
    bool seekable(std::int64_t sample)
    {
        error_ = !open_ ? "no input open" : sample < 0 ? "no such place" : "";
        return error_.empty();
    }

    std::unique_ptr<ByteSource> source_;
    bool open_ = false;
    std::string error_;
    std::string path_;
    long rate_ = 0;
    std::int64_t length_ = 0;
    StreamInfo info_;
};

} // namespace orlix
