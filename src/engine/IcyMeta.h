#pragma once
// What an Icecast/Shoutcast station sends beside its audio: metadata
// blocks between every `metaint` bytes of audio, and texts (the title, the
// station's name) that are the station's to choose and so are cleaned
// before anyone shows them. Plain C++, so that it is fuzzed on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlix {

// A station's text as it may be shown: UTF-8 where it is valid, else read
// as Latin-1 (what old servers send); control characters dropped, runs of
// spaces folded to one and trimmed; at most maxBytes, cut at a character.
std::string cleanStationText(std::string_view raw, std::size_t maxBytes = 256);

// The StreamTitle of one metadata block (the bytes after its length byte,
// NUL padding included); false when the block names none. The title is
// cleaned. A title may hold quotes: its value ends at the last "';".
bool icyStreamTitle(std::string_view block, std::string* title);

// Splits a station's body into audio and metadata blocks. A metaint of 0
// (or none) means every byte is audio. Any metaint is taken: a huge one
// only means blocks are rare; a block is at most 255 * 16 bytes by its
// form, so nothing here grows with what the station claims.
class IcyDemux {
public:
    explicit IcyDemux(std::int64_t metaint = 0) : metaint_(metaint > 0 ? metaint : 0) {}

    // Feeds body bytes; the audio is appended to *audio, each whole block
    // that names a title (or an empty one) to *blocks.
    void feed(const unsigned char* data, std::size_t n, std::string* audio, std::vector<std::string>* blocks);

    std::int64_t metaint() const { return metaint_; }

private:
    std::int64_t metaint_;
    std::int64_t untilMeta_ = 0; // audio bytes before the next length byte
    bool started_ = false;
    std::size_t metaLeft_ = 0;   // bytes of the block being read
    bool inMeta_ = false;
    std::string block_;
};

} // namespace orlix
