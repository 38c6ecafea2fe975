/*
 * Decodes a FLAC file through libFLAC into stereo float frames, with the song's end measured
 * instead of taken from the header. openSource() checks the header, decodes the file's tail to
 * find the last sample, then starts libFLAC again behind a copy of the header that carries the
 * measured length. From then on read() calls decodeMore(), libFLAC calls back into take(), and
 * take() queues the samples and silence that read() hands out. One libFLAC decoder and one
 * FlacStream serve both passes, so start() finishes the old stream before it sets the new one.
 */
#include "engine/FlacDecoder.h"
#include "engine/DecodedFrames.h"
#include "engine/EngineLog.h"
#include "engine/FileSource.h"
#include "engine/StereoMix.h"

#include <FLAC/stream_decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orlix {

namespace {
// The header's 20-bit field can state up to 1048575 Hz, so openSource() needs this limit of its
// own.
constexpr long kMaxRate = 768000;
constexpr std::size_t kInfoBytes = 42; // "fLaC", a block header, STREAMINFO
constexpr int kMaxBlocks = 100000;      // of metadata: real files hold a handful
// The end is found by decoding the last frames: at first this far before
// the end of the file, then further back while nothing decodes there.
constexpr std::int64_t kTailBytes = 256 * 1024;
// Calls that decode nothing and read nothing before the input is given up.
constexpr int kMaxIdleCalls = 64;
constexpr long kMaxGapSeconds = 30; // the most silence put in for frames lost to damage

// Minutes, seconds and hundredths: sample 3000000 at 44100 Hz is 6802 hundredths, shown as
// 1:08.02. A rate of zero gives 0:00.00.
std::string placeText(std::int64_t sample, long rate)
{
    const long long cs = rate > 0 ? sample * 100 / rate : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", cs / 6000, cs / 100 % 60, cs % 100);
    return text;
}

std::uint64_t firstSample(const FLAC__Frame* f)
{
    return f->header.number_type == FLAC__FRAME_NUMBER_TYPE_SAMPLE_NUMBER
        ? f->header.number.sample_number
        : std::uint64_t{f->header.number.frame_number} * f->header.blocksize;
}
} // namespace

// What one libFLAC decoder reads: the first bytes from `prefix` (a copy
// of the file's own, edited), then the source from fileAt on.
struct FlacStream {
    ByteSource* src = nullptr;
    std::vector<unsigned char> prefix;
    // fileAt and fileEnd bound the part of the source that follows the prefix; pos counts from the
    // prefix's first byte, which is how libFLAC sees the stream.
    std::int64_t fileAt = 0, fileEnd = 0, pos = 0;

    std::int64_t length() const { return static_cast<std::int64_t>(prefix.size()) + fileEnd - fileAt; }
    // One call can take bytes from both parts. Returns 0 at the end, and -1 when the source fails
    // before anything was copied.
    long long read(unsigned char* buf, std::size_t bytes)
    {
        std::size_t done = 0;
        const auto p = static_cast<std::int64_t>(prefix.size());
        if (pos < p) {
            done = static_cast<std::size_t>(std::min<std::int64_t>(p - pos, static_cast<std::int64_t>(bytes)));
            std::memcpy(buf, prefix.data() + pos, done);
            pos += static_cast<std::int64_t>(done);
        }
        if (done < bytes && pos < length()) {
            const auto want = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(bytes - done), length() - pos));
            // pos counts the prefix too, so its length is taken off: with fileAt 50 and a prefix
            // of 42, place 100 is file byte 108.
            const long long got = src->readAt(buf + done, want, fileAt + pos - p);
            // Prefix bytes already copied are delivered first. pos still stands at the failed
            // place, so the next call tries it again.
            if (got < 0)
                return done ? static_cast<long long>(done) : -1;
            pos += got;
            done += static_cast<std::size_t>(got);
        }
        return static_cast<long long>(done);
    }
};

struct FlacDecoder::Impl {
    FlacDecoder* owner = nullptr;
    FLAC__StreamDecoder* dec = nullptr;
    FlacStream stream;
    bool tail = false; // decoding the last frames only, to find the end

    int channels = 0;
    int bits = 0;
    StereoMix mix;
    // Decoded frames not yet read, and silence owed before them (a frame
    // that was lost).
    std::vector<float> pending;
    std::size_t pendingPos = 0; // frames
    std::int64_t silence = 0;
    std::int64_t next = 0; // the stream's sample the next frame should start at
    std::int64_t pos = 0; // frames handed out
    bool eof = false;
    bool badFrame = false; // libFLAC's last error was about the frame it writes next
    bool damageLogged = false;
    std::int64_t tailEnd = 0;

    static FLAC__StreamDecoderReadStatus readCb(const FLAC__StreamDecoder*, FLAC__byte buf[], size_t* bytes, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        const long long got = *bytes ? d->stream.read(buf, *bytes) : 0;
        if (got < 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        }
        *bytes = static_cast<size_t>(got);
        // An empty read has to be reported as the end, or libFLAC would keep asking for more.
        return got == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    static FLAC__StreamDecoderSeekStatus seekCb(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        if (offset > static_cast<FLAC__uint64>(d->stream.length()))
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        // Only the place moves; the next readCb() fetches from there. An offset equal to the
        // length is allowed and reads as the end.
        d->stream.pos = static_cast<std::int64_t>(offset);
        return FLAC__STREAM_DECODER_SEEK_STATUS_OK;
    }
    static FLAC__StreamDecoderTellStatus tellCb(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = static_cast<FLAC__uint64>(static_cast<Impl*>(data)->stream.pos);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    static FLAC__StreamDecoderLengthStatus lengthCb(const FLAC__StreamDecoder*, FLAC__uint64* length, void* data)
    {
        *length = static_cast<FLAC__uint64>(static_cast<Impl*>(data)->stream.length());
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    static FLAC__bool eofCb(const FLAC__StreamDecoder*, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        return d->stream.pos >= d->stream.length();
    }
    static FLAC__StreamDecoderWriteStatus writeCb(const FLAC__StreamDecoder*, const FLAC__Frame* f,
                                                  const FLAC__int32* const buf[], void* data)
    {
        static_cast<Impl*>(data)->take(f, buf);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    static void errorCb(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        // Only a checksum failure marks the frame written next; another error takes the mark away.
        d->badFrame = status == FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH;
        // The tail pass can begin in the middle of a frame, so errors are expected there and not
        // logged. Otherwise one line is written, until close() clears damageLogged.
        if (d->tail || d->damageLogged)
            return;
        d->damageLogged = true;
        qCWarning(lcEngine, "%s: damaged near %s: %s; playing on", d->owner->path().c_str(),
                  placeText(d->next, d->owner->rate()).c_str(), FLAC__StreamDecoderErrorStatusString[status]);
    }

    void take(const FLAC__Frame* f, const FLAC__int32* const buf[]);
    bool decodeMore();
    std::int64_t findEnd(std::int64_t audioStart);
    bool start(FlacStream s, bool forTail, std::string* why);
};

// Places one decoded frame by comparing its first sample s with next: what lies before next is
// cut, a gap after it becomes silence, and the rest is queued as stereo. In the tail pass only the
// frame's end is noted.
void FlacDecoder::Impl::take(const FLAC__Frame* f, const FLAC__int32* const buf[])
{
    const bool bad = badFrame;
    badFrame = false;
    // The cap keeps s + n from overflowing when a damaged frame carries a huge number.
    const auto s = static_cast<std::int64_t>(std::min<std::uint64_t>(firstSample(f), INT64_MAX / 2));
    std::int64_t n = f->header.blocksize;
    if (tail) {
        // A frame that failed its check may be a false sync: its number means nothing.
        if (!bad)
            tailEnd = std::max(tailEnd, s + n);
        return;
    }
    const std::int64_t length = owner->length_;
    // Another channel count than the stream's, or a damaged frame that is
    // not where the next one belongs: left out (the silence before the
    // next good frame stands in for it).
    if (static_cast<int>(f->header.channels) != channels || (bad && s != next) || s >= length)
        return;
    n = std::min(n, length - s);
    // At 44100 Hz a gap of up to 1323000 samples is filled with silence. A longer one adds none,
    // but next moves to s in both cases.
    if (s > next) {
        // A frame number far ahead is itself damage, not lost audio: the
        // frame plays where the last one ended.
        if (s - next <= kMaxGapSeconds * owner->rate_)
            silence += s - next;
        next = s;
    }
    // With next at 5000, a frame of 4096 samples starting at 4096 loses its first 904 and gives
    // 3192.
    const std::int64_t skip = next - s;
    if (skip >= n)
        return;
    // The frame's own bit depth scales its samples; a depth outside 4 to 32 gives way to the
    // stream's.
    const int b = f->header.bits_per_sample >= 4 && f->header.bits_per_sample <= 32
        ? static_cast<int>(f->header.bits_per_sample)
        : bits;
    const std::size_t at = pending.size();
    pending.resize(at + static_cast<std::size_t>(n - skip) * 2);
    float* out = pending.data() + at;
    if (channels == 1) {
        for (std::int64_t i = skip; i < n; ++i, out += 2)
            out[0] = out[1] = intToSample(buf[0][i], b);
    } else if (channels == 2) {
        for (std::int64_t i = skip; i < n; ++i, out += 2) {
            out[0] = intToSample(buf[0][i], b);
            out[1] = intToSample(buf[1][i], b);
        }
    } else {
        // Eight is enough: openSource() reads the channel count as three bits plus one, and frames
        // with another count were left out above.
        float frame[8];
        for (std::int64_t i = skip; i < n; ++i, out += 2) {
            for (int c = 0; c < channels; ++c)
                frame[c] = intToSample(buf[c][i], b);
            mix.mix(frame, out);
        }
    }
    next = s + n;
}

// Steps libFLAC until take() has queued frames or silence. False means the end, an error or no
// progress. read() calls it only when the silence is spent and the queue gave nothing.
bool FlacDecoder::Impl::decodeMore()
{
    for (int idle = 0; idle < kMaxIdleCalls;) {
        const std::int64_t before = stream.pos;
        const bool ok = FLAC__stream_decoder_process_single(dec);
        const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(dec);
        // Tested before the state, so that a frame written in the same step as the end or an error
        // is still played.
        if (!pending.empty() || silence > 0)
            return true;
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            return false;
        // The states from OGG_ERROR upward are failures that further calls cannot get past.
        if (!ok || state >= FLAC__STREAM_DECODER_OGG_ERROR) {
            qCWarning(lcEngine, "%s: decode error near %s: %s; the song ends there", owner->path().c_str(),
                      placeText(next, owner->rate()).c_str(), FLAC__StreamDecoderStateString[state]);
            return false;
        }
        // Input consumed without a frame still counts as progress, as when libFLAC skips over
        // damage. Only calls in a row that leave pos alone add up to the limit.
        idle = stream.pos == before ? idle + 1 : 0;
    }
    return false;
}

// Puts the decoder on a new stream and reads its metadata, which leaves it ready for the first
// frame. why must not be null.
bool FlacDecoder::Impl::start(FlacStream s, bool forTail, std::string* why)
{
    FLAC__stream_decoder_finish(dec);
    stream = std::move(s);
    tail = forTail;
    badFrame = false;
    // libFLAC accepts this setting only while uninitialized, so it stands between finish and init.
    FLAC__stream_decoder_set_md5_checking(dec, false);
    const FLAC__StreamDecoderInitStatus init = FLAC__stream_decoder_init_stream(
        dec, &readCb, &seekCb, &tellCb, &lengthCb, &eofCb, &writeCb, nullptr, &errorCb, this);
    if (init != FLAC__STREAM_DECODER_INIT_STATUS_OK) {
        *why = std::string("cannot be decoded: ") + FLAC__StreamDecoderInitStatusString[init];
        return false;
    }
    if (!FLAC__stream_decoder_process_until_end_of_metadata(dec)) {
        *why = std::string("damaged: ") + FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(dec)];
        return false;
    }
    return true;
}

// Where the audio really ends: the end of the last frame that decodes,
// whatever STREAMINFO says. Decodes the tail of the file behind a copy of
// the stream's STREAMINFO (its length cleared) as a stream of its own.
std::int64_t FlacDecoder::Impl::findEnd(std::int64_t audioStart)
{
    // Copied before the loop because start() replaces stream, and its prefix with it.
    std::vector<unsigned char> head(stream.prefix.begin(), stream.prefix.begin() + kInfoBytes);
    head[4] = 0x80; // the last metadata block
    // The sample count is the low half of byte 21 and bytes 22 to 25; the high half of byte 21
    // belongs to the bit depth and stays. Zero means an unknown length, so a wrong claim cannot
    // stop this pass early.
    head[21] &= 0xF0;
    std::fill(head.begin() + 22, head.begin() + 26, 0);
    std::int64_t bytes = kTailBytes;
    // Bytes 15 to 17 hold the largest frame's size, and twice that leaves room for a whole frame
    // wherever the window begins. For 1048576 the window is 2097216 bytes instead of 262144.
    const std::int64_t maxFrame = (std::int64_t{head[15]} << 16) | (head[16] << 8) | head[17];
    bytes = std::max(bytes, 2 * maxFrame + 64);
    for (;;) {
        const std::int64_t size = owner->source_->size();
        const std::int64_t from = std::max(audioStart, size - bytes);
        FlacStream t;
        t.src = owner->source_.get();
        t.prefix = head;
        t.fileAt = from;
        t.fileEnd = size;
        tailEnd = 0;
        std::string why;
        if (start(std::move(t), true, &why))
            FLAC__stream_decoder_process_until_end_of_stream(dec);
        FLAC__stream_decoder_finish(dec);
        // Once the window starts at audioStart there is nothing further back to try, so 0 then
        // means that no frame decoded.
        if (tailEnd > 0 || from == audioStart)
            return tailEnd;
        // The window grows from 262144 to 2097152 to 16777216 bytes and so on; the test keeps the
        // product from overflowing.
        bytes = bytes > (INT64_MAX / 16) ? INT64_MAX / 2 : bytes * 8;
    }
}

FlacDecoder::FlacDecoder()
    : d_(std::make_unique<Impl>())
{
    d_->owner = this;
    d_->dec = FLAC__stream_decoder_new();
}

FlacDecoder::~FlacDecoder()
{
    close();
    if (d_->dec)
        FLAC__stream_decoder_delete(d_->dec);
}

void FlacDecoder::close()
{
    if (d_->dec)
        FLAC__stream_decoder_finish(d_->dec);
    // stream.src is a bare pointer to what source_ owns, so the stream is cleared along with it.
    // The libFLAC decoder itself is kept for the next opening.
    source_.reset();
    d_->stream = {};
    d_->pending.clear();
    d_->pendingPos = 0;
    d_->silence = d_->next = d_->pos = 0;
    d_->eof = d_->damageLogged = d_->badFrame = false;
    open_ = false;
    rate_ = 0;
    length_ = 0;
    info_ = {};
}

// Expects source_ to be set. open_ and rate_ are set before any audio has decoded, so a refusal
// goes through close() to take them back.
bool FlacDecoder::openSource()
{
    examined_ = 0;
    if (!d_->dec) {
        error_ = "no decoder";
        return false;
    }
    ByteSource& src = *source_;
    const std::int64_t size = src.size();
    if (size == 0) {
        error_ = "empty file";
        close();
        return false;
    }
    const std::int64_t base = id3v2Length(src);
    unsigned char h[kInfoBytes] = {};
    const long long got = base < size ? src.readAt(h, sizeof h, base) : 0;
    examined_ = base + std::max(got, 0LL);
    auto refuse = [&](std::string why) {
        close();
        error_ = std::move(why);
        return false;
    };
    if (got < 4 || std::memcmp(h, "fLaC", 4) != 0)
        return refuse("not a FLAC stream");
    // STREAMINFO has to come first: block type 0 and length 34, which with the 8 bytes before it
    // makes 42.
    if (got < static_cast<long long>(kInfoBytes) || (h[4] & 0x7F) != 0 || h[5] != 0 || h[6] != 0 || h[7] != 34)
        return refuse("damaged: no stream information (STREAMINFO) at its start");
    // Rate, channels less one and bits less one are packed without regard to bytes: 0A C4 42 F0
    // reads as 44100 Hz, 2 channels and 16 bits.
    const long rate = (long{h[18]} << 12) | (h[19] << 4) | (h[20] >> 4);
    const int channels = ((h[20] >> 1) & 7) + 1;
    const int bits = (((h[20] & 1) << 4) | (h[21] >> 4)) + 1;
    const std::uint64_t claimed = (std::uint64_t{h[21] & 0x0Fu} << 32) | (std::uint64_t{h[22]} << 24)
        | (std::uint64_t{h[23]} << 16) | (std::uint64_t{h[24]} << 8) | h[25];
    if (rate == 0)
        return refuse("damaged: a sample rate of 0 Hz");
    if (rate > kMaxRate)
        return refuse("unsupported: a sample rate of " + std::to_string(rate) + " Hz");
    if (bits < 4)
        return refuse("damaged: " + std::to_string(bits) + " bits a sample");

    // The metadata blocks, walked by their headers: the frames start behind them.
    std::int64_t at = base + 4;
    // The top bit of a block's first byte marks the last block, and the other three bytes give its
    // length. STREAMINFO takes at from base + 4 to base + 42.
    for (int blocks = 0;; ++blocks) {
        unsigned char bh[4];
        if (blocks == kMaxBlocks)
            return refuse("unsupported: more than " + std::to_string(kMaxBlocks) + " metadata blocks");
        if (src.readAt(bh, 4, at) != 4)
            return refuse("damaged: the metadata runs past the end of the file");
        at += 4 + ((std::int64_t{bh[1]} << 16) | (bh[2] << 8) | bh[3]);
        if (bh[0] & 0x80)
            break;
    }
    examined_ = std::max(examined_, std::min(at, size));
    if (at >= size)
        return refuse("no audio in the file (only its header)");

    // Filled by hand because findEnd() takes its header from this prefix and start() has not run
    // yet.
    d_->stream.prefix.assign(h, h + kInfoBytes);
    d_->stream.src = &src;
    d_->channels = channels;
    d_->bits = bits;
    open_ = true; // for the callbacks' log lines
    rate_ = rate;
    const std::int64_t real = d_->findEnd(at);
    if (real <= 0)
        return refuse("damaged: no audio frame decodes");
    examined_ = size;
    // A claim of 0 means the length was left unknown, so there is nothing to compare.
    if (claimed != 0 && claimed != static_cast<std::uint64_t>(real))
        qCWarning(lcEngine, "%s: the stream information says %llu samples, the file holds %lld", path_.c_str(),
                  static_cast<unsigned long long>(claimed), static_cast<long long>(real));

    // libFLAC sees the length the file holds, so that its seeks agree.
    FlacStream s;
    s.src = &src;
    // The edited header is as long as the one it replaces, so places in libFLAC's stream differ
    // from the file's only by base, and leading tags stay out of its sight.
    s.prefix.assign(h, h + kInfoBytes);
    // The 36-bit count goes back highest bits first: 10000000 samples leave the low half of byte
    // 21 at 0 and make the next four bytes 00 98 96 80.
    s.prefix[21] = static_cast<unsigned char>((s.prefix[21] & 0xF0) | ((real >> 32) & 0x0F));
    for (int i = 0; i < 4; ++i)
        s.prefix[22 + i] = static_cast<unsigned char>(real >> (24 - 8 * i));
    s.fileAt = base + static_cast<std::int64_t>(kInfoBytes);
    s.fileEnd = size;
    std::string why;
    if (!d_->start(std::move(s), false, &why))
        return refuse(why);
    d_->mix.setLayout(waveOrder(channels));
    // Has to be set before the first read(), since take() drops frames that start at or past
    // length_.
    length_ = real;
    info_.format = "FLAC";
    info_.frequency = static_cast<int>(rate);
    info_.channels = channels;
    info_.bits = bits;
    // An average over everything behind the tags, metadata included: 30000000 bytes for 13230000
    // samples at 44100 Hz is 800 kbit/s.
    info_.bitrate = static_cast<int>(std::lround((size - base) * 8.0 * rate / static_cast<double>(real) / 1000.0));
    return true;
}

// Silence goes out before queued frames because take() owes it ahead of them. When the last sample
// exactly fills a call, *end can still be false; the next call then returns 0 with *end true.
std::size_t FlacDecoder::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!open_) {
        *end = true;
        return 0;
    }
    Impl& d = *d_;
    std::size_t done = 0;
    while (done < maxFrames) {
        if (d.silence > 0) {
            const auto k = static_cast<std::size_t>(
                std::min<std::int64_t>(d.silence, static_cast<std::int64_t>(maxFrames - done)));
            std::fill(out + done * 2, out + (done + k) * 2, 0.0f);
            d.silence -= static_cast<std::int64_t>(k);
            done += k;
            continue;
        }
        if (const std::size_t k = takeFrames(d.pending, d.pendingPos, out + done * 2, maxFrames - done)) {
            done += k;
            continue;
        }
        // next is the decoding place: once it reaches length_, libFLAC is not asked again, and eof
        // holds until a seek or close().
        if (d.eof || d.next >= length_ || !d.decodeMore()) {
            d.eof = true;
            break;
        }
    }
    d.pos += static_cast<std::int64_t>(done);
    *end = d.eof && d.silence == 0 && d.pendingPos * 2 >= d.pending.size();
    return done;
}

bool FlacDecoder::seek(std::int64_t sample)
{
    if (!seekable(sample))
        return false;
    Impl& d = *d_;
    d.pending.clear();
    d.pendingPos = 0;
    d.silence = 0;
    d.badFrame = false;
    d.eof = false;
    // Set before libFLAC seeks, because take() runs inside that call and cuts the frame at next.
    d.next = d.pos = std::min(sample, length_);
    // The end itself needs no libFLAC seek: the next read() returns 0 with *end true.
    if (sample >= length_) {
        d.eof = true;
        return true;
    }
    // After either of these states libFLAC has to be flushed before it will work again.
    const FLAC__StreamDecoderState state = FLAC__stream_decoder_get_state(d.dec);
    if (state == FLAC__STREAM_DECODER_SEEK_ERROR || state == FLAC__STREAM_DECODER_ABORTED)
        FLAC__stream_decoder_flush(d.dec);
    // libFLAC hands the frame holding the sample to the write callback
    // before it returns: take() keeps it, from the sample on.
    if (!FLAC__stream_decoder_seek_absolute(d.dec, static_cast<FLAC__uint64>(sample))) {
        // The state's text is fetched before the flush changes the state. What take() queued
        // during the failed seek is dropped.
        error_ = std::string("cannot seek: ") + FLAC__StreamDecoderStateString[FLAC__stream_decoder_get_state(d.dec)];
        d.pending.clear();
        d.silence = 0;
        FLAC__stream_decoder_flush(d.dec);
        return false;
    }
    return true;
}

} // namespace orlix
