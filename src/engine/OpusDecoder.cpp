/*
 * Decodes Ogg Opus from a ByteSource into interleaved stereo floats at 48 kHz. Opening gives
 * libopusfile three callbacks onto the source, then settles on one of two modes: a seekable file
 * with a fixed length, or a live stream with length 0 whose titles come from each link's tags.
 * Reading drains a buffer of finished stereo frames and refills it one decoded packet at a time. A
 * running sample position ties the parts together: gap filling, trimming at the end and seeking
 * all depend on it matching libopusfile's own position.
 */
#include "engine/OpusDecoder.h"
#include "engine/DecodedFrames.h"
#include "engine/EngineLog.h"
#include "engine/StereoMix.h"

#include <opus/opusfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace orlix {

namespace {
constexpr int kMaxHoles = 64; // gaps in a row without a sample before the input ends
constexpr long kMaxGapSeconds = 30; // the most silence put in for audio lost to damage

std::string errorText(int rc)
{
    switch (rc) {
    case OP_ENOTFORMAT: return "not an Ogg Opus stream";
    case OP_EREAD: return "cannot be read";
    case OP_EFAULT: return "the decoder failed on it";
    case OP_EIMPL: return "unsupported: a feature the decoder does not have";
    case OP_EINVAL: return "damaged: no usable header";
    case OP_EBADHEADER: return "damaged: a bad Opus header";
    case OP_EVERSION: return "unsupported: an Opus version the decoder does not know";
    case OP_ENOTAUDIO: return "not audio";
    case OP_EBADPACKET: return "damaged: a bad packet";
    case OP_EBADLINK: return "damaged: a link of the chain is broken";
    case OP_ENOSEEK: return "cannot seek in it";
    case OP_EBADTIMESTAMP: return "damaged: bad timestamps";
    case OP_HOLE: return "a gap in the stream";
    default: return "damaged (error " + std::to_string(rc) + ")";
    }
}
} // namespace

struct OpusDecoder::Impl {
    OggOpusFile* of = nullptr;
    ByteSource* src = nullptr;
    StereoMix mix;
    std::vector<float> buf; // as libopusfile gives it
    std::vector<float> ready; // stereo, not yet read
    std::size_t readyPos = 0; // frames
    // Runs ahead of the caller: after a first packet of 960 frames it is 960, even if only 100 of
    // them have been handed out.
    std::int64_t pos = 0; // the stream's sample at the end of `ready`
    bool eof = false;
    bool damageLogged = false;
    bool live = false;       // a station's stream: no length, no seeking
    opus_uint32 serial = 0;  // of the link whose tags were taken
    bool anyLink = false;
    std::string title;       // its "Artist - Title"
    bool titleNew = false;

    static int readCb(void* data, unsigned char* ptr, int bytes)
    {
        // A negative count would turn into a huge size_t in the cast, so it is raised to 0 first.
        const long long got = static_cast<Impl*>(data)->src->read(ptr, static_cast<std::size_t>(std::max(bytes, 0)));
        return got < 0 ? -1 : static_cast<int>(got);
    }
    static int seekCb(void* data, opus_int64 offset, int whence)
    {
        // libopusfile probes this at open; a -1 then makes op_seekable() false, which openSource()
        // uses to tell a live stream from a file.
        return static_cast<Impl*>(data)->src->seekFrom(offset, whence) ? 0 : -1;
    }
    static opus_int64 tellCb(void* data) { return static_cast<Impl*>(data)->src->tell(); }
};

OpusDecoder::OpusDecoder()
    : d_(std::make_unique<Impl>())
{
}

OpusDecoder::~OpusDecoder()
{
    close();
}

void OpusDecoder::close()
{
    // The handle goes before the source, because its callbacks reach the source through `src`. No
    // close callback is registered, so op_free leaves the source to source_.reset(). error_ is not
    // touched here.
    if (d_->of)
        op_free(d_->of);
    d_->of = nullptr;
    source_.reset();
    d_->src = nullptr;
    d_->pos = 0;
    d_->ready.clear();
    d_->readyPos = 0;
    d_->eof = d_->damageLogged = false;
    d_->live = d_->anyLink = d_->titleNew = false;
    d_->title.clear();
    open_ = false;
    rate_ = 0;
    length_ = 0;
    info_ = {};
}

// A station's chain: each new link names its song in its tags.
void OpusDecoder::takeTags()
{
    Impl& d = *d_;
    // Runs after each live packet, so an unchanged serial number returns early. anyLink is needed
    // because the first link may carry any serial, 0 included.
    const opus_uint32 serial = op_serialno(d.of, -1);
    if (d.anyLink && serial == d.serial)
        return;
    d.anyLink = true;
    d.serial = serial;
    const OpusTags* tags = op_tags(d.of, -1);
    const char* title = tags ? opus_tags_query(tags, "TITLE", 0) : nullptr;
    const char* artist = tags ? opus_tags_query(tags, "ARTIST", 0) : nullptr;
    std::string t = title ? title : "";
    // Artist "A" and title "B" give "A - B"; an artist alone gives "A". With neither, the text is
    // empty but still counts as new, so the previous song's title does not linger.
    if (artist && *artist)
        t = t.empty() ? std::string(artist) : std::string(artist) + " - " + t;
    d.title = t.substr(0, 4096);
    d.titleNew = true;
}

bool OpusDecoder::takeStreamTitle(std::string* title)
{
    // Each link's title is reported once, and `title` is left alone when there is nothing new. If
    // two links start between calls, only the later one is seen.
    if (!d_->titleNew)
        return false;
    d_->titleNew = false;
    *title = d_->title;
    return true;
}

bool OpusDecoder::openSource()
{
    examined_ = 0;
    Impl& d = *d_;
    d.src = source_.get();
    // The order matters: tell() needs the source that close() releases, and the reason is stored
    // last, once the state is cleared.
    auto refuse = [&](std::string why) {
        examined_ = std::max(examined_, source_->tell());
        close();
        error_ = std::move(why);
        return false;
    };
    if (source_->size() == 0)
        return refuse("empty file");
    const OpusFileCallbacks cb{&Impl::readCb, &Impl::seekCb, &Impl::tellCb, nullptr};
    int err = 0;
    d.of = op_open_callbacks(&d, &cb, nullptr, 0, &err);
    if (!d.of)
        return refuse(errorText(err));
    // Both conditions are needed: a live source that can still be seeked is handled as a file,
    // while an unseekable source that is not live is refused.
    d.live = source_->live() && !op_seekable(d.of);
    if (!op_seekable(d.of) && !d.live)
        return refuse("cannot seek in it");
    if (d.live) {
        const OpusHead* head = op_head(d.of, -1);
        if (!head || head->channel_count < 1)
            return refuse("damaged: no channels");
        d.buf.resize(5760 * 8);
        open_ = true;
        rate_ = 48000;
        length_ = 0;
        info_.format = "OPUS";
        info_.frequency = 48000;
        info_.channels = head->channel_count;
        // Takes the first link's tags now, so its title is ready before any audio is read.
        takeTags();
        return true;
    }
    const OpusHead* head = op_head(d.of, 0);
    const opus_int64 length = op_pcm_total(d.of, -1);
    if (!head || head->channel_count < 1)
        return refuse("damaged: no channels");
    // op_pcm_total reports failure as a negative error code in place of a length.
    if (length < 0)
        return refuse(errorText(static_cast<int>(length)));
    if (length == 0)
        return refuse("no audio in the file");
    d.buf.resize(5760 * 8); // the longest packet, 120 ms, of eight channels
    examined_ = source_->size();
    open_ = true;
    rate_ = 48000;
    length_ = length;
    info_.format = "OPUS";
    info_.frequency = 48000;
    info_.channels = head->channel_count;
    // The average over the file, its headers included.
    info_.bitrate = static_cast<int>(std::lround(source_->size() * 8.0 * 48000 / static_cast<double>(length) / 1000.0));
    return true;
}

// Hands out buffered frames first and decodes only when none are left. `end` can come together
// with the last frames; if the request is filled exactly, it comes with the next call instead. The
// rate never changes, since every link decodes to 48 kHz.
std::size_t OpusDecoder::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!open_) {
        *end = true;
        return 0;
    }
    Impl& d = *d_;
    std::size_t done = 0;
    int holes = 0;
    while (done < maxFrames) {
        if (const std::size_t k = takeFrames(d.ready, d.readyPos, out + done * 2, maxFrames - done)) {
            done += k;
            continue;
        }
        if (d.eof)
            break;
        if (!d.live && d.pos >= length_) {
            d.eof = true;
            break;
        }
        int link = -1;
        const int got = op_read_float(d.of, d.buf.data(), static_cast<int>(d.buf.size()), &link);
        if (got == 0) {
            d.eof = true;
            break;
        }
        if (got < 0) {
            // In one call, 63 holes in a row are skipped and the 64th ends the input; a packet
            // with audio restarts the count. Any other error ends it at once.
            if (got == OP_HOLE && ++holes < kMaxHoles) {
                if (!d.damageLogged)
                    qCWarning(lcEngine, "%s: damaged after %.2f s: a gap in the stream; playing on", path_.c_str(),
                              static_cast<double>(d.pos) / rate_);
                d.damageLogged = true;
                continue;
            }
            qCWarning(lcEngine, "%s: decode error after %.2f s: %s; the song ends there", path_.c_str(),
                      static_cast<double>(d.pos) / rate_, errorText(got).c_str());
            d.eof = true;
            break;
        }
        holes = 0;
        // The head of the link this packet came from, as chained links may differ in channel
        // count.
        const OpusHead* head = op_head(d.of, link);
        const int ch = head ? head->channel_count : 0;
        if (ch < 1) {
            d.eof = true;
            break;
        }
        if (ch != d.mix.channels())
            d.mix.setLayout(head->mapping_family == 1 ? vorbisOrder(ch) : waveOrder(ch));
        // Packets lost to damage: the stream's own count goes on past them,
        // and silence stands in for them, so that every later place stays
        // where it was.
        std::int64_t gap = d.live ? 0 : std::clamp<std::int64_t>(op_pcm_tell(d.of) - got - d.pos, 0, length_ - d.pos);
        if (gap > kMaxGapSeconds * 48000) // a granule position gone wrong, not lost audio
            gap = 0;
        // With pos 9600, 960 frames decoded and op_pcm_tell at 12480, the gap is 12480 - 960 -
        // 9600 = 1920 frames. pos moves to 11520, and the packet then brings it to 12480.
        d.pos += gap;
        // Never past the length counted at open.
        const auto frames = static_cast<std::size_t>(d.live ? got : std::min<std::int64_t>(got, length_ - d.pos));
        if (d.live)
            takeTags();
        // Zero-filled, so the first `gap` frames are already silence and the decoded audio is
        // written after them.
        d.ready.assign((static_cast<std::size_t>(gap) + frames) * 2, 0);
        const float* in = d.buf.data();
        float* o = d.ready.data() + gap * 2;
        if (ch == 1) {
            for (std::size_t i = 0; i < frames; ++i, o += 2)
                o[0] = o[1] = cleanSample(in[i]);
        } else if (ch == 2) {
            for (std::size_t i = 0; i < frames * 2; ++i)
                o[i] = cleanSample(in[i]);
        } else {
            for (std::size_t i = 0; i < frames; ++i, o += 2)
                d.mix.mix(in + i * static_cast<std::size_t>(ch), o);
        }
        d.pos += static_cast<std::int64_t>(frames);
    }
    *end = d.eof;
    return done;
}

bool OpusDecoder::seek(std::int64_t sample)
{
    if (!seekable(sample))
        return false;
    Impl& d = *d_;
    d.eof = false;
    d.ready.clear();
    d.readyPos = 0;
    // No library call is needed at or past the end: with pos at length_, the next read() reports
    // the end.
    if (sample >= length_) {
        d.pos = length_;
        return true;
    }
    const int rc = op_pcm_seek(d.of, sample);
    if (rc != 0) {
        error_ = "cannot seek: " + errorText(rc);
        return false;
    }
    // Must match the place libopusfile moved to. Were pos left at 0 after a seek to 480000, the
    // next read() would take the difference for lost audio and put in ten seconds of silence.
    d.pos = sample;
    return true;
}

} // namespace orlix
