#include "engine/Formats.h"
#include "engine/AudioFile.h"
#include "engine/FileSource.h"
#include "engine/FlacDecoder.h"
#include "engine/Mpg123Input.h"
#include "engine/OpusDecoder.h"
#include "engine/VorbisDecoder.h"
#include "engine/WavDecoder.h"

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

bool mpegHeader(const unsigned char* p, MpegHeader* h)
{
    static const int kBitrates[5][15] = {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}, // MPEG 1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}, // MPEG 1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}, // MPEG 2 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}, // MPEG 2 layers II, III
    };
    static const int kRates[3] = {44100, 48000, 32000};
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const int version = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
    const int bitrateIndex = p[2] >> 4, rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layerBits == 0 || bitrateIndex == 15 || rateIndex == 3 || (p[3] & 3) == 2)
        return false;
    h->version = version;
    h->layer = 4 - layerBits;
    h->rate = kRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const int table = version == 3 ? h->layer - 1 : h->layer == 1 ? 3 : 4;
    const long kbps = kBitrates[table][bitrateIndex];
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
    if (h.length == 0)
        return lenient;
    const std::size_t to = at + static_cast<std::size_t>(h.length);
    if (to + 4 > n)
        return lenient;
    return mpegHeader(p + to, &next) && next.version == h.version && next.layer == h.layer && next.rate == h.rate;
}

AudioFormat oggKind(const unsigned char* p, std::size_t n, std::size_t at)
{
    if (at + 27 > n || p[at + 4] != 0)
        return AudioFormat::Unknown;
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
    auto fail = [&](std::string text) {
        if (why)
            *why = std::move(text);
        return AudioFormat::Unknown;
    };
    if (fd < 0)
        return fail(reason);
    // What follows the tags, however large they are.
    const std::int64_t from = id3v2Length(fd, size);
    std::vector<unsigned char> buf(kSniffBytes);
    const long long got = from < size ? readAt(fd, buf.data(), buf.size(), from) : 0;
    ::close(fd);
    if (size == 0)
        return fail("empty file");
    if (got < 0)
        return fail("cannot be read");
    const AudioFormat f = sniffFormat(buf.data(), static_cast<std::size_t>(got));
    return f == AudioFormat::Unknown ? fail("not an audio file") : f;
}

std::unique_ptr<Decoder> makeDecoder(AudioFormat format)
{
    switch (format) {
    case AudioFormat::Mpeg: return std::make_unique<Mpg123Input>();
    case AudioFormat::Flac: return std::make_unique<FlacDecoder>();
    case AudioFormat::Vorbis: return std::make_unique<VorbisDecoder>();
    case AudioFormat::Opus: return std::make_unique<OpusDecoder>();
    case AudioFormat::Wav:
    case AudioFormat::Aiff: return std::make_unique<WavDecoder>();
    case AudioFormat::Mp4:
    case AudioFormat::Unknown: break;
    }
    return nullptr;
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

} // namespace orlix
