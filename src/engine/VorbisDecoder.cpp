/*
 * Decodes Ogg Vorbis, from a file or a live station, to interleaved stereo float. Opening checks
 * the first link and, for a file, adds up the links that share its rate; a live stream gets no
 * length. Reading decodes a block at a time into a buffer and hands frames out from there, so the
 * position kept is ahead of the caller's by what is still buffered. Seeking and closing drop that
 * buffer. In a live stream each new link's comments also give a title, which waits until it is
 * asked for.
 */
#include "engine/VorbisDecoder.h"
#include "engine/DecodedFrames.h"
#include "engine/EngineLog.h"
#include "engine/StereoMix.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <cerrno>
#include <cmath>
#include <vector>

namespace orlix {

namespace {
constexpr long kMaxRate = 768000;
constexpr int kMaxErrors = 64; // errors in a row without a sample before the input ends
constexpr long kMaxGapSeconds = 30; // the most silence put in for audio lost to damage

std::string openError(int rc)
{
    switch (rc) {
    case OV_ENOTVORBIS: return "not an Ogg Vorbis stream";
    case OV_EREAD: return "cannot be read";
    case OV_EVERSION: return "unsupported: a Vorbis version the decoder does not know";
    case OV_EBADHEADER: return "damaged: a bad Vorbis header";
    case OV_EFAULT: return "damaged: the decoder failed on it";
    case OV_ENOSEEK: return "cannot seek in it";
    case OV_EBADLINK: return "damaged: a link of the chain is broken";
    case OV_EINVAL: return "damaged: no usable header";
    default: return "damaged (error " + std::to_string(rc) + ")";
    }
}
} // namespace

// The library keeps this object's address as its callback data, so the object must stay in place
// while vf is open; holding it by pointer sees to that.
struct VorbisDecoder::Impl {
    OggVorbis_File vf{};
    bool vfOpen = false;
    ByteSource* src = nullptr;
    int links = 0; // the links that play: those at the first one's rate, from the start
    int channels = 0; // of the link being read
    StereoMix mix;
    std::vector<float> ready; // stereo, not yet read
    std::size_t readyPos = 0; // frames
    std::int64_t pos = 0; // the stream's sample at the end of `ready`
    bool eof = false;
    // Stays set until seek() or close(), so a further read() gives no frames and reports the
    // change again.
    bool changed = false;
    bool damageLogged = false;
    bool live = false;       // a station's stream: no length, no seeking
    long serial = -1;        // of the link whose comments were taken
    std::string title;       // its "Artist - Title"
    bool titleNew = false;

    // Counts in whole items, as fread does. nmemb is cut so that the product with size cannot
    // overflow, and a zero size returns before the division.
    static size_t readCb(void* ptr, size_t size, size_t nmemb, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        if (size == 0 || nmemb == 0)
            return 0;
        const long long got = d->src->read(ptr, size * std::min(nmemb, SIZE_MAX / size));
        // vorbisfile tells a read error from the end by errno.
        errno = got < 0 ? EIO : 0;
        return got < 0 ? 0 : static_cast<size_t>(got) / size;
    }
    // If this fails when the library probes the stream at open, it treats the stream as
    // unseekable, which openSource() then asks about.
    static int seekCb(void* data, ogg_int64_t offset, int whence)
    {
        return static_cast<Impl*>(data)->src->seekFrom(offset, whence) ? 0 : -1;
    }
    static long tellCb(void* data) { return static_cast<long>(static_cast<Impl*>(data)->src->tell()); }
};

VorbisDecoder::VorbisDecoder()
    : d_(std::make_unique<Impl>())
{
}

VorbisDecoder::~VorbisDecoder()
{
    close();
}

// ov_clear() comes before the source is released, since vf refers to it through the callbacks.
// error_ is left alone. Closing twice does no harm, as vfOpen is already false the second time.
void VorbisDecoder::close()
{
    if (d_->vfOpen)
        ov_clear(&d_->vf);
    d_->vfOpen = false;
    source_.reset();
    d_->src = nullptr;
    d_->links = d_->channels = 0;
    d_->ready.clear();
    d_->readyPos = 0;
    d_->pos = 0;
    d_->eof = d_->changed = d_->damageLogged = false;
    d_->live = false;
    d_->serial = -1;
    d_->title.clear();
    d_->titleNew = false;
    open_ = false;
    rate_ = 0;
    length_ = 0;
    info_ = {};
}

// A station's chain: each new link names its song in its comments.
void VorbisDecoder::takeComments()
{
    Impl& d = *d_;
    // -1 asks for the link being read. The serial number tells one link from the next, so although
    // this is called for each live block, the comments are read only when a new link begins.
    const long serial = ov_serialnumber(&d.vf, -1);
    if (serial == d.serial)
        return;
    d.serial = serial;
    const vorbis_comment* vc = ov_comment(&d.vf, -1);
    // The first of a field, its name in any case.
    auto field = [vc](const char* name) {
        const std::size_t n = std::strlen(name);
        // For TITLE n is 5: "Title=Blue" gives "Blue", while "TITLESORT=Blue" is passed over
        // because its sixth byte is not '='.
        for (int i = 0; vc && i < vc->comments; ++i) {
            const char* c = vc->user_comments[i];
            const auto len = static_cast<std::size_t>(std::max(vc->comment_lengths[i], 0));
            if (c && len > n && c[n] == '=' && strncasecmp(c, name, n) == 0)
                return std::string(c + n + 1, len - n - 1);
        }
        return std::string();
    };
    std::string t = field("TITLE");
    const std::string artist = field("ARTIST");
    if (!artist.empty())
        t = t.empty() ? artist : artist + " - " + t;
    // A link with neither field gives an empty title that still counts as new, so the caller can
    // learn that the former song is over. The cut at 4096 bytes bounds what a stream can make us
    // keep.
    d.title = t.substr(0, 4096);
    d.titleNew = true;
}

// Gives each title once. If two links begin between calls, only the later one's title is seen.
bool VorbisDecoder::takeStreamTitle(std::string* title)
{
    if (!d_->titleNew)
        return false;
    d_->titleNew = false;
    *title = d_->title;
    return true;
}

bool VorbisDecoder::openSource()
{
    examined_ = 0;
    Impl& d = *d_;
    // Must be set before the open below, which already reads through the callbacks.
    d.src = source_.get();
    // The place reached is noted before close(), which lets go of the source it is asked from.
    auto refuse = [&](std::string why) {
        examined_ = std::max(examined_, source_->tell());
        close();
        error_ = std::move(why);
        return false;
    };
    if (source_->size() == 0)
        return refuse("empty file");
    // There is no close callback: the source belongs to source_, and ov_clear() must not end it.
    const ov_callbacks cb{&Impl::readCb, &Impl::seekCb, nullptr, &Impl::tellCb};
    const int rc = ov_open_callbacks(&d, &d.vf, nullptr, 0, cb);
    if (rc != 0)
        return refuse(openError(rc));
    // Set only after a good open, so a refusal before this point does not make close() clear vf.
    d.vfOpen = true;
    // A live source that can seek is opened like a file, with its links counted.
    d.live = source_->live() && !ov_seekable(&d.vf);
    if (!ov_seekable(&d.vf) && !d.live)
        return refuse("cannot seek in it");
    const vorbis_info* vi = ov_info(&d.vf, 0);
    if (!vi || vi->channels < 1)
        return refuse("damaged: no channels");
    if (vi->rate <= 0)
        return refuse("damaged: a sample rate of " + std::to_string(vi->rate) + " Hz");
    if (vi->rate > kMaxRate)
        return refuse("unsupported: a sample rate of " + std::to_string(vi->rate) + " Hz");
    const long rate = vi->rate;
    if (d.live) {
        d.channels = vi->channels;
        d.mix.setLayout(vorbisOrder(vi->channels));
        open_ = true;
        rate_ = rate;
        length_ = 0;
        info_.format = "OGG VORBIS";
        info_.frequency = static_cast<int>(rate);
        info_.channels = vi->channels;
        // With no length there is no average to work out, so the header's nominal rate is shown in
        // kbit/s, or 0 where it names none.
        info_.bitrate = vi->bitrate_nominal > 0 ? static_cast<int>(vi->bitrate_nominal / 1000) : 0;
        takeComments();
        return true;
    }
    std::int64_t length = 0;
    const int streams = static_cast<int>(ov_streams(&d.vf));
    int links = 0;
    // With links at 44100, 44100 and 48000 Hz, links ends at 2 and length covers the first two. A
    // later link back at 44100 is not counted, since playing stops before it.
    for (; links < streams; ++links) {
        const vorbis_info* li = ov_info(&d.vf, links);
        if (!li || li->rate != rate)
            break;
        const ogg_int64_t n = ov_pcm_total(&d.vf, links);
        if (n < 0)
            return refuse(openError(static_cast<int>(n)));
        length += n;
    }
    // This also keeps the bitrate below from being divided by zero.
    if (length <= 0)
        return refuse("no audio in the file");
    // A chain whose first link is short is left at its second link after
    // the open: libvorbisfile's own reads would skip the first.
    if (const int rc = ov_pcm_seek(&d.vf, 0); rc != 0)
        return refuse(openError(rc));
    d.links = links;
    d.channels = vi->channels;
    d.mix.setLayout(vorbisOrder(vi->channels));
    examined_ = source_->size();
    open_ = true;
    rate_ = rate;
    length_ = length;
    info_.format = "OGG VORBIS";
    info_.frequency = static_cast<int>(rate);
    info_.channels = vi->channels;
    // The average over the file, its headers included.
    info_.bitrate = static_cast<int>(std::lround(source_->size() * 8.0 * rate / static_cast<double>(length) / 1000.0));
    return true;
}

std::size_t VorbisDecoder::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!open_) {
        *end = true;
        return 0;
    }
    Impl& d = *d_;
    std::size_t done = 0;
    int errors = 0;
    while (done < maxFrames) {
        // Buffered frames go first, so neither the end nor a change of rate is told while some are
        // left. When the last frames just fill the request, end stays false and the next call
        // reports it with 0 frames.
        if (const std::size_t k = takeFrames(d.ready, d.readyPos, out + done * 2, maxFrames - done)) {
            done += k;
            continue;
        }
        if (d.eof || d.changed)
            break;
        if (!d.live && d.pos >= length_) {
            // The links behind those counted are at another rate.
            d.changed = d.links < ov_streams(&d.vf);
            d.eof = true;
            break;
        }
        int link = -1;
        float** pcm = nullptr;
        // Gives at most 4096 frames, one array per channel, in memory that belongs to the library
        // and lasts only until its next call; hence the copy into ready.
        const long got = ov_read_float(&d.vf, &pcm, 4096, &link);
        if (got == 0) {
            d.eof = true;
            break;
        }
        if (got < 0) {
            if (got == OV_HOLE || got == OV_EBADLINK) {
                if (!d.damageLogged)
                    qCWarning(lcEngine, "%s: damaged after %.2f s: %s; playing on", path_.c_str(),
                              static_cast<double>(d.pos) / rate_,
                              got == OV_HOLE ? "a gap in the stream" : "a broken link");
                d.damageLogged = true;
                // Reading again steps over the damage. The 64th error in a row without a sample
                // falls through and ends the song, as any other kind of error does at once.
                if (++errors < kMaxErrors)
                    continue;
            }
            qCWarning(lcEngine, "%s: decode error after %.2f s: %s; the song ends there", path_.c_str(),
                      static_cast<double>(d.pos) / rate_, openError(static_cast<int>(got)).c_str());
            d.eof = true;
            break;
        }
        errors = 0;
        const vorbis_info* vi = ov_info(&d.vf, link);
        if (!vi || vi->channels < 1) {
            d.eof = true;
            break;
        }
        // A live stream has no counted length to stop at, so its change of rate is met here.
        if (vi->rate != rate_) {
            d.changed = true;
            break;
        }
        // Links may differ in channel count; the weights must be remade before a frame of the new
        // width is mixed.
        if (vi->channels != d.channels) {
            d.channels = vi->channels;
            d.mix.setLayout(vorbisOrder(vi->channels));
        }
        const int ch = d.channels;
        auto frames = static_cast<std::size_t>(got);
        // Packets lost to damage: the stream's own count goes on past them
        // (the next page's granule position), and silence stands in for
        // them, so that every later place stays where it was.
        std::int64_t gap = d.live ? 0
                                  : std::clamp<std::int64_t>(ov_pcm_tell(&d.vf) - static_cast<std::int64_t>(frames) - d.pos,
                                                             0, length_ - d.pos);
        // With pos at 10000, a block of 1024 frames and the library's count now at 15120, the gap
        // is 15120 - 1024 - 10000 = 4096 frames. At 44100 Hz a gap above 1323000 is ignored.
        if (gap > kMaxGapSeconds * rate_) // a granule position gone wrong, not lost audio
            gap = 0;
        d.pos += gap;
        // Never past the length counted at open.
        if (!d.live)
            frames = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(frames), length_ - d.pos));
        else
            takeComments();
        // Zero filling makes the gap at the front silent, and the block is written behind it: 4096
        // + 1024 = 5120 frames in the example.
        d.ready.assign((static_cast<std::size_t>(gap) + frames) * 2, 0);
        float* o = d.ready.data() + gap * 2;
        // One and two channels skip the mixer, whose weights would leave them as they are.
        if (ch == 1) {
            for (std::size_t i = 0; i < frames; ++i, o += 2)
                o[0] = o[1] = cleanSample(pcm[0][i]);
        } else if (ch == 2) {
            for (std::size_t i = 0; i < frames; ++i, o += 2) {
                o[0] = cleanSample(pcm[0][i]);
                o[1] = cleanSample(pcm[1][i]);
            }
        } else {
            // The library keeps each channel apart, while the mixer wants one frame's samples side
            // by side.
            std::vector<float> frame(static_cast<std::size_t>(ch));
            for (std::size_t i = 0; i < frames; ++i, o += 2) {
                for (int c = 0; c < ch; ++c)
                    frame[static_cast<std::size_t>(c)] = pcm[c][i];
                d.mix.mix(frame.data(), o);
            }
        }
        d.pos += static_cast<std::int64_t>(frames);
    }
    *rateChanged = d.changed;
    *end = d.eof || d.changed;
    return done;
}

bool VorbisDecoder::seek(std::int64_t sample)
{
    if (!seekable(sample))
        return false;
    Impl& d = *d_;
    // Clearing both lets a song that ended, or stopped at a change of rate, play again from the
    // new place.
    d.eof = d.changed = false;
    d.ready.clear();
    d.readyPos = 0;
    // pos at the length is enough to make the next read() report the end. A later seek names an
    // absolute sample, so it does not matter where the library was left.
    if (sample >= length_) {
        d.pos = length_;
        return true;
    }
    const int rc = ov_pcm_seek(&d.vf, sample);
    if (rc != 0) {
        error_ = "cannot seek: " + openError(rc);
        return false;
    }
    // pos must match the library's own place, or the next read() would take a jump forward for
    // lost audio and fill it with silence.
    d.pos = sample;
    return true;
}

} // namespace orlix
