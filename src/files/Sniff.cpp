/*
 * Tells the audio format of a file from its leading bytes. sniffFile opens the path and hands the
 * descriptor to sniffOpenFile, which measures the ID3v2 tags, reads one block just behind them and
 * passes it to sniffFormat. That one skips tags within its block, compares fixed signatures first
 * and tries MPEG audio last, a frame header being a weaker mark. Both id3v2Length overloads walk a
 * chain of tags with tagAt, one in memory, the other by reads at offsets.
 */
#include "files/Sniff.h"
#include "files/MpegBitrates.h"
#include "files/RegularFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orlix {

namespace {
constexpr std::size_t kSniffBytes = 64 * 1024;
// MPEG audio may sit behind a few KB of something else (padding, a
// broken tag); there it must be two frames in a row.
constexpr std::size_t kMpegSearch = 8 * 1024;

bool is(const unsigned char* p, std::size_t n, std::size_t at, const char* magic)
{
    const std::size_t m = std::strlen(magic);
    return at + m <= n && std::memcmp(p + at, magic, m) == 0;
}

struct MpegHeader {
    int version = 0; // 0 MPEG 2.5, 2 MPEG 2, 3 MPEG 1
    int layer = 0; // 1..3
    int rate = 0;
    long length = 0; // bytes; 0 for free format
};

// Reads p[0] to p[3], so the caller has to make sure four bytes are there; h is filled only on
// true.
bool mpegHeader(const unsigned char* p, MpegHeader* h)
{
    static const int kRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    // Reserved version, layer, sample rate and emphasis values and the forbidden bit-rate index
    // are refused, which weeds out chance sync patterns.
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
        return false;
    h->version = version;
    h->layer = 4 - layerBits;
    // The MPEG 1 rate is halved for MPEG 2 and quartered for MPEG 2.5: 44100, 22050, 11025.
    h->rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const long kbps = mpegBitrateKbps(version == 3 ? 1 : version == 2 ? 2 : 3, h->layer, bitrateIndex);
    const int pad = (p[2] >> 1) & 1;
    if (kbps == 0)
        h->length = 0;
    else if (h->layer == 1)
        h->length = (12 * kbps * 1000 / h->rate + pad) * 4;
    else
        h->length = (h->layer == 3 && version != 3 ? 72 : 144) * kbps * 1000 / h->rate + pad;
    return true;
}

// A frame at `at`, and the next one where it ends (unless the bytes end
// first and `lenient`).
bool mpegAt(const unsigned char* p, std::size_t n, std::size_t at, bool lenient)
{
    MpegHeader h, next;
    if (at + 4 > n || !mpegHeader(p + at, &h))
        return false;
    // Free format gives no length, so the next frame cannot be looked up.
    if (h.length == 0)
        return lenient;
    const std::size_t to = at + static_cast<std::size_t>(h.length);
    if (to + 4 > n)
        return lenient;
    // The bit rate is left out of the comparison because it may change from frame to frame in a
    // variable-rate stream.
    return mpegHeader(p + to, &next) && next.version == h.version && next.layer == h.layer && next.rate == h.rate;
}

AudioFormat oggKind(const unsigned char* p, std::size_t n, std::size_t at)
{
    if (at + 27 > n || p[at + 4] != 0)
        return AudioFormat::Unknown;
    // A page header is 27 bytes plus a segment table whose length is in the last of them; with one
    // segment the packet starts at at + 28.
    const std::size_t data = at + 27 + p[at + 26];
    if (is(p, n, data, "\x01vorbis"))
        return AudioFormat::Vorbis;
    if (is(p, n, data, "OpusHead"))
        return AudioFormat::Opus;
    return AudioFormat::Unknown;
}
} // namespace

AudioFormat sniffFormat(const unsigned char* head, std::size_t n)
{
    const std::int64_t tag = id3v2Length(head, n);
    if (tag < 0 || static_cast<std::uint64_t>(tag) >= n)
        return AudioFormat::Unknown;
    const auto at = static_cast<std::size_t>(tag);
    const unsigned char* p = head;
    if (is(p, n, at, "fLaC"))
        return AudioFormat::Flac;
    if (is(p, n, at, "OggS"))
        return oggKind(p, n, at);
    if ((is(p, n, at, "RIFF") || is(p, n, at, "RF64") || is(p, n, at, "BW64")) && is(p, n, at + 8, "WAVE"))
        return AudioFormat::Wav;
    if (is(p, n, at, "FORM") && (is(p, n, at + 8, "AIFF") || is(p, n, at + 8, "AIFC")))
        return AudioFormat::Aiff;
    if (is(p, n, at + 4, "ftyp"))
        return AudioFormat::Mp4;
    if (mpegAt(p, n, at, true))
        return AudioFormat::Mpeg;
    // The limit bounds where a frame may start; the one that confirms it may lie beyond, up to n.
    const std::size_t stop = std::min(n, at + kMpegSearch);
    for (std::size_t i = at + 1; i + 4 <= stop; ++i)
        if (p[i] == 0xFF && mpegAt(p, n, i, false))
            return AudioFormat::Mpeg;
    return AudioFormat::Unknown;
}

AudioFormat sniffFile(const std::string& path, std::string* why)
{
    std::int64_t size = 0;
    std::string reason;
    const int fd = openAudioFile(path, &size, &reason);
    if (fd < 0) {
        if (why)
            *why = reason;
        return AudioFormat::Unknown;
    }
    const AudioFormat f = sniffOpenFile(fd, size, why);
    ::close(fd);
    return f;
}

AudioFormat sniffOpenFile(int fd, std::int64_t size, std::string* why)
{
    auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return AudioFormat::Unknown;
    };
    // What follows the tags, however large they are.
    const std::int64_t from = id3v2Length(fd, size);
    std::vector<unsigned char> buf(kSniffBytes);
    // Tags that claim the whole file or more leave nothing to read, and the empty block then ends
    // as not an audio file.
    const long long got = from < size ? readAt(fd, buf.data(), buf.size(), from) : 0;
    if (size == 0)
        return fail("empty file");
    if (got < 0)
        return fail("cannot be read");
    const AudioFormat f = sniffFormat(buf.data(), static_cast<std::size_t>(got));
    return f == AudioFormat::Unknown ? fail("not an audio file") : f;
}

const char* formatName(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Mpeg: return "MPEG";
    case AudioFormat::Flac: return "FLAC";
    case AudioFormat::Vorbis: return "OGG VORBIS";
    case AudioFormat::Opus: return "OPUS";
    case AudioFormat::Wav: return "WAV";
    case AudioFormat::Aiff: return "AIFF";
    case AudioFormat::Mp4: return "MP4";
    case AudioFormat::Unknown: break;
    }
    return "unknown";
}

namespace {
// An ID3v2 header: "ID3", version below 0xFF, synchsafe size.
std::int64_t tagAt(const unsigned char* h)
{
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    // Each byte carries seven bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257 bytes, so the tag takes
    // 267, or 277 with a footer.
    const std::int64_t body = (std::int64_t{h[6]} << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
    return 10 + body + ((h[5] & 0x10) ? 10 : 0); // a footer follows
}
// Keeps a file packed with tiny tags from costing a read for each of them.
constexpr int kMaxTags = 16;
} // namespace

std::int64_t id3v2Length(const unsigned char* head, std::size_t n)
{
    std::int64_t at = 0;
    for (int i = 0; i < kMaxTags && at >= 0 && static_cast<std::size_t>(at) + 10 <= n; ++i) {
        const std::int64_t len = tagAt(head + at);
        if (!len)
            break;
        at += len;
    }
    return at;
}

std::int64_t id3v2Length(int fd, std::int64_t size)
{
    std::int64_t at = 0;
    // With a negative size there is no end to compare with, and a short read ends the walk
    // instead.
    for (int i = 0; i < kMaxTags && (size < 0 || at + 10 <= size); ++i) {
        unsigned char h[10];
        if (readAt(fd, h, sizeof h, at) != 10)
            break;
        const std::int64_t len = tagAt(h);
        if (!len)
            break;
        at += len;
    }
    return at;
}

} // namespace orlix
