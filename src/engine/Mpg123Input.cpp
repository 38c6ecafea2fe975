#include "engine/Mpg123Input.h"
#include "engine/EngineLog.h"
#include "engine/FileSource.h"
#include "engine/Gains.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sys/types.h>
#include <vector>

namespace orlix {

namespace {
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}
// Garbage often holds something that looks like a frame header; a real
// stream keeps decoding, so a few frames in a row must come out.
constexpr int kProbeFrames = 4;
// How far the decoder searches for the next frame after damage. While
// probing, a short way: a large file that is garbage throughout must be
// refused at once. Once the file has proved to be audio, far enough for a
// damaged stretch, but bounded: libmpg123 searches a few microseconds a
// byte, and junk after the last frame is searched before the song starts.
constexpr long kProbeResyncBytes = 1024;
constexpr long kPlayResyncBytes = 32 * 1024;

// A place in the song for the log: m:ss.cc and the byte of the stream.
std::string place(mpg123_handle* mh, long rate)
{
    const off_t sample = std::max<off_t>(mpg123_tell(mh), 0);
    const long long cs = rate > 0 ? static_cast<long long>(sample) * 100 / rate : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld (byte %lld)", cs / 6000, cs / 100 % 60, cs % 100,
                  static_cast<long long>(mpg123_tell_stream(mh)));
    return text;
}
} // namespace

// The source as libmpg123 sees it. One that seeks ends where the audio
// does. One that cannot is read straight on, and libmpg123 is told it
// cannot seek; the bytes of the first look at it are kept, so that the
// decoding proper can start again from its first frame.
struct Mpg123Input::Source {
    ByteSource* src = nullptr;
    off_t end = 0;
    off_t pos = 0;
    std::vector<unsigned char> kept; // of a source that cannot seek, while looking
    bool keeping = false;
    bool keptTooMuch = false;
    std::size_t replayAt = 0; // where reads are in `kept` after starting again

    bool seeks() const { return src && src->seekable(); }

    static mpg123_ssize_t read(void* handle, void* buf, size_t bytes)
    {
        auto* s = static_cast<Source*>(handle);
        if (!s->seeks())
            return s->readOn(static_cast<unsigned char*>(buf), bytes);
        if (s->pos >= s->end)
            return 0;
        bytes = std::min<size_t>(bytes, static_cast<size_t>(s->end - s->pos));
        const long long got = s->src->readAt(buf, bytes, s->pos);
        if (got > 0)
            s->pos += got;
        return got;
    }
    static off_t seek(void* handle, off_t offset, int whence)
    {
        auto* s = static_cast<Source*>(handle);
        const off_t to = offset + (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s->pos : s->end);
        if (!s->seeks() || to < 0 || (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END)) {
            errno = s->seeks() ? EINVAL : ESPIPE;
            return -1;
        }
        return s->pos = to;
    }

    mpg123_ssize_t readOn(unsigned char* buf, size_t bytes)
    {
        if (replayAt < kept.size()) {
            const std::size_t n = std::min(bytes, kept.size() - replayAt);
            std::memcpy(buf, kept.data() + replayAt, n);
            replayAt += n;
            pos += static_cast<off_t>(n);
            if (replayAt == kept.size() && !keeping) {
                kept = {};
                replayAt = 0;
            }
            return static_cast<mpg123_ssize_t>(n);
        }
        const long long got = src->read(buf, bytes);
        if (got > 0) {
            pos += static_cast<off_t>(got);
            if (keeping && kept.size() + static_cast<std::size_t>(got) > kMaxKeptBytes)
                keptTooMuch = true;
            else if (keeping)
                kept.insert(kept.end(), buf, buf + got);
            replayAt = kept.size(); // what was just read is not given again
        }
        return got;
    }
    // Back to the first byte kept, and on from there without keeping more.
    bool startAgain()
    {
        keeping = false;
        replayAt = 0;
        pos = 0;
        return !keptTooMuch;
    }
    // Reads past the ID3v2 tags at the start, which are not kept: one may
    // be megabytes.
    void skipTags()
    {
        unsigned char h[10];
        for (int i = 0; i < 16; ++i) {
            std::size_t have = 0;
            while (have < sizeof h) {
                const long long got = src->read(h + have, sizeof h - have);
                if (got <= 0)
                    break;
                have += static_cast<std::size_t>(got);
            }
            const std::int64_t tag = have == sizeof h ? id3v2Length(h, sizeof h) : 0;
            if (tag == 0) {
                kept.assign(h, h + have);
                return;
            }
            std::vector<unsigned char> skip(64 * 1024);
            for (std::int64_t left = tag - 10; left > 0;) {
                const long long got
                    = src->read(skip.data(), static_cast<std::size_t>(std::min<std::int64_t>(left, 65536)));
                if (got <= 0)
                    return;
                left -= got;
            }
        }
    }

    static constexpr std::size_t kMaxKeptBytes = 1024 * 1024;
};

Mpg123Input::Mpg123Input()
{
    initLibrary();
    mp3_ = std::make_unique<Source>();
    int err = 0;
    mh_ = mpg123_new(nullptr, &err);
    if (!mh_)
        return;
    if (mpg123_replace_reader_handle(mh_, &Source::read, &Source::seek, nullptr) != MPG123_OK) {
        mpg123_delete(mh_);
        mh_ = nullptr;
        return;
    }
    // Exact, gapless positions; never the fuzzy (estimated) seek. ID3v2
    // tags are skipped by their size, not read: one may be megabytes.
    mpg123_param(mh_, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param(mh_, MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0.0);
    mpg123_param(mh_, MPG123_RESYNC_LIMIT, kProbeResyncBytes, 0.0);
    mpg123_format_none(mh_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(mh_, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
}

Mpg123Input::~Mpg123Input()
{
    close();
    if (mh_)
        mpg123_delete(mh_);
}

void Mpg123Input::close()
{
    if (open_)
        mpg123_close(mh_);
    source_.reset();
    if (mp3_)
        *mp3_ = {};
    open_ = false;
    damaged_ = false;
    damagedAt_ = -1;
    foreign_ = false;
    foreignSamples_ = 0;
    at_ = 0;
    rate_ = 0;
    length_ = 0;
    info_ = {};
}

bool Mpg123Input::openSource()
{
    examined_ = 0;
    if (!mh_) {
        error_ = "no decoder";
        return false;
    }
    Source& in = *mp3_;
    in = {};
    in.src = source_.get();
    const bool seeks = in.seeks();
    const std::int64_t size = source_->size();
    in.end = static_cast<off_t>(std::max<std::int64_t>(size, 0));
    if (!seeks) {
        in.skipTags();
        in.keeping = true;
    }
    // Where libmpg123 cannot seek it must not look for the end either.
    mpg123_param(mh_, seeks ? MPG123_REMOVE_FLAGS : MPG123_ADD_FLAGS, MPG123_NO_PEEK_END, 0.0);
    // A station's first frame may be the header frame of the first file it
    // sent: the stream does not end with that file.
    const bool live = source_->live();
    mpg123_param(mh_, live ? MPG123_ADD_FLAGS : MPG123_REMOVE_FLAGS,
                 MPG123_IGNORE_INFOFRAME | MPG123_IGNORE_STREAMLENGTH, 0.0);
    open_ = true;
    if (mpg123_open_handle(mh_, &in) != MPG123_OK) {
        error_ = std::string("cannot be read: ") + mpg123_strerror(mh_);
        open_ = false;
        close();
        return false;
    }
    mpg123_param(mh_, MPG123_RESYNC_LIMIT, kProbeResyncBytes, 0.0);
    // From here on the file exists and opens; what can still fail is its
    // content.
    error_ = size == 0 ? "empty file" : "not an MPEG audio stream";

    int decoded = 0;
    int rc = MPG123_OK;
    for (int tries = 0; tries < kProbeFrames * 4 && decoded < kProbeFrames; ++tries) {
        off_t num = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        rc = mpg123_decode_frame(mh_, &num, &audio, &bytes);
        if (rc == MPG123_OK)
            ++decoded;
        else if (rc != MPG123_NEW_FORMAT)
            break;
    }
    // A very short file may end before the probe does; garbage errors out.
    const bool probeOk = decoded >= kProbeFrames || (decoded > 0 && rc == MPG123_DONE);
    examined_ = mpg123_tell_stream(mh_);
    // libmpg123's word on why, where it gave up with an error of its own.
    if (!probeOk && rc == MPG123_ERR && size != 0)
        error_ += std::string(": ") + mpg123_strerror(mh_);

    long rate = 0;
    int channels = 0, enc = 0;
    mpg123_frameinfo fi{};
    if (!probeOk || mpg123_getformat(mh_, &rate, &channels, &enc) != MPG123_OK
        || mpg123_info(mh_, &fi) != MPG123_OK || fi.layer < 1 || fi.layer > 3
        || rate < 8000 || rate > 48000 || fi.rate != rate) {
        close();
        return false;
    }

    off_t length = 0;
    if (!seeks) {
        // Once through: the stream starts again from what was kept, and
        // its length is what its header frame says, where it has one.
        mpg123_close(mh_);
        if (!in.startAgain() || mpg123_open_handle(mh_, &in) != MPG123_OK) {
            close();
            return false;
        }
        mpg123_param(mh_, MPG123_RESYNC_LIMIT, kPlayResyncBytes, 0.0);
        length = live ? 0 : std::max<off_t>(mpg123_length(mh_), 0);
    } else {
        // Count the frames: a VBR file without a Xing block only has an
        // estimate of its length, and even a header frame can lie. Reading
        // the frame headers of a whole file takes a few milliseconds.
        mpg123_param(mh_, MPG123_RESYNC_LIMIT, kPlayResyncBytes, 0.0);
        const std::int64_t end = audioEnd();
        if (end > 0 && end < in.end)
            in.end = static_cast<off_t>(end);
        mpg123_scan(mh_);
        length = mpg123_length(mh_);
    }
    if ((seeks && length <= 0) || (seeks && mpg123_seek(mh_, 0, SEEK_SET) < 0)) {
        if (mpg123_errcode(mh_) != MPG123_OK)
            error_ += std::string(": ") + mpg123_strerror(mh_);
        close();
        return false;
    }

    rate_ = rate;
    length_ = length;
    info_.format = "MPEG";
    info_.channels = fi.mode == MPG123_M_MONO ? 1 : 2;
    info_.level = fi.version == MPG123_1_0 ? 1 : fi.version == MPG123_2_0 ? 2 : 3;
    info_.layer = fi.layer;
    info_.frequency = static_cast<int>(fi.rate);
    info_.mode = static_cast<int>(fi.mode);
    if (fi.vbr == MPG123_CBR && fi.bitrate == 0 && fi.framesize > 0) {
        // Free format: no rate in the header, but the frame length gives it.
        const int samplesPerFrame = fi.layer == 1 ? 384 : fi.layer == 3 && fi.version != MPG123_1_0 ? 576 : 1152;
        info_.bitrate = static_cast<int>(std::lround(fi.framesize * 8.0 * rate / samplesPerFrame / 1000.0));
    } else if (fi.vbr == MPG123_CBR) {
        info_.bitrate = fi.bitrate;
    } else if (fi.vbr == MPG123_ABR && fi.abr_rate > 0) {
        info_.bitrate = fi.abr_rate;
    } else {
        const double seconds = static_cast<double>(length) / rate;
        info_.bitrate
            = seconds > 0 && size > 0 ? static_cast<int>(std::lround(size * 8.0 / seconds / 1000.0)) : fi.bitrate;
    }
    applyEqualizer();
    error_.clear();
    return true;
}

// Where the last real frame ends. Real frames come in runs, each where the
// one before ended; junk after the audio (a broken download, bytes
// appended) holds a stray frame header now and then, and each is followed
// by a search for the next. The first frames passed the probe; later ones
// count once kProbeFrames follow each other, and a stretch longer than
// the resync limit without such a run ends the walk.
std::int64_t Mpg123Input::audioEnd()
{
    if (mpg123_seek(mh_, 0, SEEK_SET) < 0)
        return -1;
    std::int64_t end = -1, runEnd = -1;
    int run = 0;
    for (;;) {
        const int rc = mpg123_framebyframe_next(mh_);
        if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT)
            break;
        mpg123_frameinfo fi{};
        if (mpg123_info(mh_, &fi) != MPG123_OK)
            break;
        const std::int64_t at = mpg123_framepos(mh_);
        run = at == runEnd ? run + 1 : 1;
        runEnd = at + fi.framesize;
        if (end < 0 || at == end || run >= kProbeFrames)
            end = runEnd;
        else if (at - end > kPlayResyncBytes)
            break;
    }
    return end;
}

std::size_t Mpg123Input::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!open_) {
        *end = true;
        return 0;
    }
    size_t done = 0;
    pcm_.resize(maxFrames * 2);
    const int rc = mpg123_read(mh_, reinterpret_cast<unsigned char*>(pcm_.data()), maxFrames * 4, &done);
    if (rc == MPG123_NEW_FORMAT) {
        long rate = 0;
        int channels = 0, enc = 0;
        // rate_ stays the input's own rate: the engine's places count in it,
        // and a later seek back to the start plays on.
        if (mpg123_getformat(mh_, &rate, &channels, &enc) == MPG123_OK) {
            foreign_ = rate != rate_;
            foreignRate_ = rate;
            foreignSamples_ = 0;
        }
    } else if (rc == MPG123_DONE) {
        *end = true;
    } else if (rc != MPG123_OK) {
        // Damage longer than the resync limit: libmpg123 gives up for this
        // read, and the next one searches on from where it stopped. Once
        // the search stands still (a read error, say), the song ends here.
        const std::int64_t at = mpg123_tell_stream(mh_);
        if (rc == MPG123_ERR && at > damagedAt_) {
            if (!damaged_)
                qCWarning(lcEngine, "%s: decode error at %s: %s; searching on for the stream", path_.c_str(),
                          place(mh_, rate_).c_str(), mpg123_strerror(mh_));
            damaged_ = true;
            damagedAt_ = at;
        } else {
            qCWarning(lcEngine, "%s: decode error at %s: %s; the song ends there", path_.c_str(),
                      place(mh_, rate_).c_str(), mpg123_strerror(mh_));
            *end = true;
        }
    }
    if (damaged_ && done > 0 && (rc == MPG123_OK || rc == MPG123_NEW_FORMAT)) {
        damaged_ = false;
        qCInfo(lcEngine, "%s: the stream goes on at %s", path_.c_str(), place(mh_, rate_).c_str());
    }
    if (foreign_) {
        // A quarter of a second at another rate is no stray frame.
        foreignSamples_ += static_cast<std::int64_t>(done / 4);
        if (foreignSamples_ > foreignRate_ / 4)
            *rateChanged = true;
        return 0;
    }
    // Never past the length counted at the open, which the engine shows and
    // joins the next song at; a stream of no known length plays to its end.
    const std::int64_t left = length_ > 0 ? std::max<std::int64_t>(0, length_ - at_) : INT64_MAX;
    const auto frames = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(done / 4), left));
    at_ += static_cast<std::int64_t>(frames);
    if (left == 0)
        *end = true;
    followEqPeak(pcm_.data(), frames);
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<float>(pcm_[i]) * (1.0f / 32768.0f);
    return frames;
}

bool Mpg123Input::seek(std::int64_t sample)
{
    // Still at another rate after the jump: libmpg123 reports no new
    // format, so the count starts again here.
    foreignSamples_ = 0;
    damaged_ = false;
    damagedAt_ = -1;
    if (!open_) {
        error_ = "no input open";
        return false;
    }
    if (!mp3_->seeks()) {
        error_ = "cannot seek: the source cannot";
        return false;
    }
    if (mpg123_seek(mh_, static_cast<off_t>(sample), SEEK_SET) < 0) {
        error_ = mpg123_strerror(mh_);
        return false;
    }
    at_ = std::clamp<std::int64_t>(sample, 0, length_);
    return true;
}

bool Mpg123Input::setEqualizer(const std::uint8_t* bands64)
{
    eqOn_ = bands64 != nullptr;
    eqHeadroom_ = 1.0;
    if (eqOn_)
        std::copy(bands64, bands64 + 64, eq_);
    applyEqualizer();
    return true;
}

void Mpg123Input::applyEqualizer()
{
    if (!mh_)
        return;
    if (!eqOn_) {
        mpg123_reset_eq(mh_);
        return;
    }
    double left[32], right[32];
    equalizerFactors(eq_, left, right);
    const double boost = std::max(*std::max_element(left, left + 32), *std::max_element(right, right + 32));
    eqFloor_ = boost > 1.0 ? 1.0 / boost : 1.0;
    for (int b = 0; b < 32; ++b) {
        mpg123_eq(mh_, MPG123_LEFT, b, left[b] * eqHeadroom_);
        mpg123_eq(mh_, MPG123_RIGHT, b, right[b] * eqHeadroom_);
    }
}

// libmpg123 weighs the bands inside its synthesis, which clips to 16 bits:
// the true peak is not seen, only that a block reached the rails. Such a
// block takes 3 dB off every band from the next frame on (never more than
// the largest boost; the block after a change was partly decoded before it
// and is not judged); blocks with 6 dB to spare give it back at about
// 1 dB a second.
void Mpg123Input::followEqPeak(const std::int16_t* out, std::size_t frames)
{
    if (!eqOn_ || eqFloor_ >= 1.0 || frames == 0)
        return;
    int peak = 0;
    for (std::size_t i = 0; i < frames * 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    if (eqSettle_) {
        eqSettle_ = false;
        return;
    }
    double gain = eqHeadroom_;
    if (peak >= 32767)
        gain = std::max(eqFloor_, gain * std::sqrt(0.5));
    else if (gain < 1.0 && peak < 32767 / 2)
        gain = std::min(1.0, gain * std::pow(10.0, 1.0 / 20.0 * static_cast<double>(frames) / static_cast<double>(rate_)));
    if (gain != eqHeadroom_) {
        eqSettle_ = gain < eqHeadroom_;
        eqHeadroom_ = gain;
        applyEqualizer();
    }
}

} // namespace orlix
