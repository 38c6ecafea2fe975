/*
 * Decodes WAV and AIFF files to interleaved stereo float through libsndfile. Opening looks at the
 * first bytes itself, lets the library parse the file through callbacks on the byte source, then
 * checks what it found and sets up the downmix. Reading fetches frames as float or as 32-bit
 * integers, whichever suits the file, and writes them converted straight to the caller, so no
 * frames wait between calls. Reading and seeking share one position, which together with the
 * length from the header decides where the song ends.
 */
#include "engine/WavDecoder.h"
#include "engine/EngineLog.h"
#include "engine/StereoMix.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orlix {

namespace {
constexpr int kMaxRate = 768000;
constexpr int kMaxChannels = 64;
// Bounds the scratch buffers whatever read() is asked for: 4096 frames of 6 channels are 24576
// samples.
constexpr std::size_t kChunkFrames = 4096;

// Folds the library's many positions into the few the mixer has weights for: top speakers and
// those beside the centre join the plain ones on their side. An unlisted position becomes Other,
// which is mixed half to each side and so still heard.
Speaker speakerOf(int map)
{
    switch (map) {
    case SF_CHANNEL_MAP_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT:
    case SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_LEFT: return Speaker::Left;
    case SF_CHANNEL_MAP_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT:
    case SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_RIGHT: return Speaker::Right;
    case SF_CHANNEL_MAP_MONO:
    case SF_CHANNEL_MAP_CENTER:
    case SF_CHANNEL_MAP_FRONT_CENTER:
    case SF_CHANNEL_MAP_TOP_FRONT_CENTER: return Speaker::Centre;
    case SF_CHANNEL_MAP_LFE: return Speaker::Lfe;
    case SF_CHANNEL_MAP_REAR_LEFT:
    case SF_CHANNEL_MAP_TOP_REAR_LEFT: return Speaker::BackLeft;
    case SF_CHANNEL_MAP_REAR_RIGHT:
    case SF_CHANNEL_MAP_TOP_REAR_RIGHT: return Speaker::BackRight;
    case SF_CHANNEL_MAP_SIDE_LEFT: return Speaker::SideLeft;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return Speaker::SideRight;
    case SF_CHANNEL_MAP_REAR_CENTER:
    case SF_CHANNEL_MAP_TOP_REAR_CENTER: return Speaker::BackCentre;
    default: return Speaker::Other;
    }
}

int bitsOf(int subtype)
{
    switch (subtype) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return 8;
    case SF_FORMAT_PCM_16: return 16;
    case SF_FORMAT_PCM_24: return 24;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT: return 32;
    case SF_FORMAT_DOUBLE: return 64;
    default: return 0; // compressed (ADPCM, u-law, ...)
    }
}
} // namespace

// What the library's callbacks work on: they get this object's address, so it must not move while
// sf is open. src is only borrowed from source_; pos is the frame the next read starts at.
struct WavDecoder::Impl {
    SNDFILE* sf = nullptr;
    ByteSource* src = nullptr;
    int channels = 0;
    bool isFloat = false;
    StereoMix mix;
    std::vector<int> ints;
    std::vector<float> floats;
    std::int64_t pos = 0;
    bool eof = false;

    static sf_count_t lengthCb(void* data) { return static_cast<Impl*>(data)->src->size(); }
    // Unlike a plain fseek, the library wants the new position back, and -1 on failure.
    static sf_count_t seekCb(sf_count_t offset, int whence, void* data)
    {
        auto* d = static_cast<Impl*>(data);
        return d->src->seekFrom(offset, whence) ? d->src->tell() : -1;
    }
    // A failed read is passed on as 0 bytes, the same as the end of the data.
    static sf_count_t readCb(void* ptr, sf_count_t count, void* data)
    {
        const long long got = count > 0 ? static_cast<Impl*>(data)->src->read(ptr, static_cast<std::size_t>(count)) : 0;
        return got < 0 ? 0 : got;
    }
    static sf_count_t tellCb(void* data) { return static_cast<Impl*>(data)->src->tell(); }
};

WavDecoder::WavDecoder()
    : d_(std::make_unique<Impl>())
{
}

WavDecoder::~WavDecoder()
{
    close();
}

// sf_close() goes first, while the source behind its callbacks still exists. The fields then
// return to their unopened state, so a second call finds nothing to close.
void WavDecoder::close()
{
    if (d_->sf)
        sf_close(d_->sf);
    d_->sf = nullptr;
    source_.reset();
    d_->src = nullptr;
    d_->channels = 0;
    d_->pos = 0;
    d_->eof = false;
    open_ = false;
    rate_ = 0;
    length_ = 0;
    info_ = {};
}

bool WavDecoder::openSource()
{
    examined_ = 0;
    Impl& d = *d_;
    // Set before sf_open_virtual(), which calls back into the source while it parses the header.
    d.src = source_.get();
    // The source is asked how far it was read before close() releases it.
    auto refuse = [&](std::string why) {
        examined_ = std::max(examined_, source_->tell());
        close();
        error_ = std::move(why);
        return false;
    };
    if (source_->size() == 0)
        return refuse("empty file");
    // libsndfile reads many more kinds than these (Ogg, FLAC, ...), each with
    // code of its own that damaged files reach (its Ogg reader keeps memory
    // of one it refuses): it sees only what starts as WAV or AIFF.
    unsigned char head[16] = {};
    const long long got = source_->readAt(head, sizeof head, 0);
    // Matches only where all four bytes were read: a 10-byte file may pass at 0 but not at 8,
    // which needs 12. A failed read, with got below 0, matches nothing.
    auto at = [&](int i, const char* magic) { return got >= i + 4 && std::memcmp(head + i, magic, 4) == 0; };
    const bool riff = (at(0, "RIFF") || at(0, "RIFX") || at(0, "RF64") || at(0, "BW64")) && at(8, "WAVE");
    // Wave64 begins with a 16-byte identifier in place of the four letters, so lower-case "riff"
    // is taken only with some of the bytes that follow it.
    const bool wave64 = at(0, "riff") && got >= 16 && head[4] == 0x2E && head[5] == 0x91 && head[6] == 0xCF;
    const bool aiff = at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"));
    if (!riff && !wave64 && !aiff)
        return refuse("not a WAV or AIFF file");
    SF_VIRTUAL_IO io{&Impl::lengthCb, &Impl::seekCb, &Impl::readCb, nullptr, &Impl::tellCb};
    SF_INFO si{};
    d.sf = sf_open_virtual(&io, SFM_READ, &si, &d);
    // There is no handle to ask after a failed open, so the reason comes from the library's
    // general state, reached by passing null.
    if (!d.sf) {
        const int code = sf_error(nullptr);
        const std::string why = sf_strerror(nullptr);
        return refuse(code == SF_ERR_UNRECOGNISED_FORMAT ? "not a WAV or AIFF file" : "damaged: " + why);
    }
    // The first bytes do not settle what the library made of the file, so the type it reports must
    // be one of ours too.
    const int type = si.format & SF_FORMAT_TYPEMASK;
    const bool wav
        = type == SF_FORMAT_WAV || type == SF_FORMAT_WAVEX || type == SF_FORMAT_RF64 || type == SF_FORMAT_W64;
    if (!wav && type != SF_FORMAT_AIFF)
        return refuse("not a WAV or AIFF file");
    if (si.channels < 1)
        return refuse("damaged: no channels");
    if (si.channels > kMaxChannels)
        return refuse("unsupported: " + std::to_string(si.channels) + " channels");
    if (si.samplerate <= 0)
        return refuse("damaged: a sample rate of " + std::to_string(si.samplerate) + " Hz");
    if (si.samplerate > kMaxRate)
        return refuse("unsupported: a sample rate of " + std::to_string(si.samplerate) + " Hz");
    // Past this check the length is above zero, which the bitrate below relies on as its divisor.
    if (si.frames <= 0)
        return refuse("no audio in the file");
    const int subtype = si.format & SF_FORMAT_SUBMASK;
    d.channels = si.channels;
    // Chooses the library call in read(). Doubles are fetched as float; everything else,
    // compressed kinds included, is fetched as integers.
    d.isFloat = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    std::vector<int> map(static_cast<std::size_t>(si.channels));
    std::vector<Speaker> speakers;
    // A map is asked for only above two channels, since read() plays one and two without the
    // mixer. A file that names no speakers gets the usual WAV order, AIFF included.
    if (si.channels > 2
        && sf_command(d.sf, SFC_GET_CHANNEL_MAP_INFO, map.data(), static_cast<int>(map.size() * sizeof(int)))
            == SF_TRUE) {
        for (int m : map)
            speakers.push_back(speakerOf(m));
    } else {
        speakers = waveOrder(si.channels);
    }
    d.mix.setLayout(speakers);
    examined_ = source_->size();
    open_ = true;
    rate_ = si.samplerate;
    length_ = si.frames;
    info_.format = wav ? "WAV" : "AIFF";
    info_.frequency = si.samplerate;
    info_.channels = si.channels;
    info_.bits = bitsOf(subtype);
    // The whole file's size over its playing time: one second of 16-bit stereo at 44100 Hz with a
    // 44-byte header is 176444 bytes, which gives 1412 kbit/s.
    info_.bitrate
        = static_cast<int>(std::lround(source_->size() * 8.0 * si.samplerate / static_cast<double>(si.frames) / 1000.0));
    return true;
}

std::size_t WavDecoder::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!open_) {
        *end = true;
        return 0;
    }
    Impl& d = *d_;
    const int ch = d.channels;
    const auto cs = static_cast<std::size_t>(ch);
    std::size_t done = 0;
    while (done < maxFrames && !d.eof) {
        // The least of the room left, one chunk and the frames left. With pos at 9000 of 10000 and
        // room for 8192, it asks for 1000; the next turn finds 0 left and sets eof, so the same
        // call reports the end.
        const auto want = static_cast<sf_count_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(std::min(maxFrames - done, kChunkFrames)), length_ - d.pos));
        if (want <= 0) {
            d.eof = true;
            break;
        }
        sf_count_t got;
        if (d.isFloat) {
            d.floats.resize(kChunkFrames * cs);
            got = sf_readf_float(d.sf, d.floats.data(), want);
        } else {
            d.ints.resize(kChunkFrames * cs);
            got = sf_readf_int(d.sf, d.ints.data(), want);
        }
        // The data stopped before the length the header gave. The song ends here either way, but
        // only a real error is logged.
        if (got <= 0) {
            if (sf_error(d.sf) != SF_ERR_NO_ERROR)
                qCWarning(lcEngine, "%s: read error after %.2f s: %s; the song ends there", path_.c_str(),
                          static_cast<double>(d.pos) / rate_, sf_strerror(d.sf));
            d.eof = true;
            break;
        }
        float* o = out + done * 2;
        const auto n = static_cast<std::size_t>(got);
        if (d.isFloat) {
            const float* in = d.floats.data();
            if (ch == 1)
                for (std::size_t i = 0; i < n; ++i, o += 2)
                    o[0] = o[1] = cleanSample(in[i]);
            else if (ch == 2)
                for (std::size_t i = 0; i < n * 2; ++i)
                    o[i] = cleanSample(in[i]);
            else
                for (std::size_t i = 0; i < n; ++i, o += 2)
                    d.mix.mix(in + i * cs, o);
        } else {
            // libsndfile gives every integer format left-justified in 32 bits.
            const int* in = d.ints.data();
            // A 16-bit sample of 16384 arrives as 16384 * 65536 = 1073741824, and divided by 2^31
            // that is exactly 0.5. So 32 is right here whatever the file's own width.
            if (ch == 1) {
                for (std::size_t i = 0; i < n; ++i, o += 2)
                    o[0] = o[1] = intToSample(in[i], 32);
            } else if (ch == 2) {
                for (std::size_t i = 0; i < n * 2; ++i)
                    o[i] = intToSample(in[i], 32);
            } else {
                // The mixer takes floats, so each frame is converted here first; the float branch
                // can hand it the library's buffer directly.
                std::vector<float> frame(cs);
                for (std::size_t i = 0; i < n; ++i, o += 2) {
                    for (std::size_t c = 0; c < cs; ++c)
                        frame[c] = intToSample(in[i * cs + c], 32);
                    d.mix.mix(frame.data(), o);
                }
            }
        }
        // Both advance by what came, not by what was wanted, so after a short read the loop asks
        // for the rest.
        done += n;
        d.pos += got;
    }
    *end = d.eof;
    return done;
}

bool WavDecoder::seek(std::int64_t sample)
{
    if (!seekable(sample))
        return false;
    Impl& d = *d_;
    // Cleared first, since read() fetches nothing while it is set.
    d.eof = false;
    // The library is not moved: with pos at the length, read() finds no frames left and reports
    // the end. A later seek counts from the start of the file, so it still lands right.
    if (sample >= length_) {
        d.pos = length_;
        return true;
    }
    if (sf_seek(d.sf, sample, SEEK_SET) < 0) {
        error_ = std::string("cannot seek: ") + sf_strerror(d.sf);
        return false;
    }
    // Changed only once the library has moved, so a failed seek leaves the old position standing.
    d.pos = sample;
    return true;
}

} // namespace orlix
