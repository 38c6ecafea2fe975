/*
 * Opens a file, a track of a sheet or a network stream with the decoder its content calls for, and
 * hands out interleaved stereo floats. Samples come from the decoder through readRange, which
 * holds a sheet's track to its limits, then pass the equalizer stage if it is in use, and last the
 * song's gain. Opening closes what was open before, and dec_ is set only once the decoder has
 * opened. The equalizer bands, gain setting and stored gains outlive the song, so they can be set
 * before anything is open.
 */
#include "engine/Input.h"
#include "engine/Formats.h"
#include "engine/Gains.h"
#include "engine/ModuleDecoder.h"
#include "cue/SheetFile.h"
#include "engine/NetSource.h"
#include "files/Where.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace orlix {

namespace {
// Where the first bytes tell nothing, what the station calls its audio:
// only a hint that a kind the sniffer searches a bounded way for is there.
AudioFormat streamFormatByType(const std::string& type, const unsigned char* head, std::size_t n)
{
    // Parameters after a semicolon are cut and case is ignored, so "Audio/MPEG;x=1" compares as
    // "audio/mpeg".
    std::string t;
    for (char c : type.substr(0, type.find(';')))
        t.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (t == "audio/mpeg" || t == "audio/mp3" || t == "audio/x-mpeg") {
        // MPEG frames further in than the sniffer looks, 8 KiB at a time.
        for (std::size_t i = 0; i < n; i += 8192)
            if (sniffFormat(head + i, n - i) == AudioFormat::Mpeg)
                return AudioFormat::Mpeg;
    }
    return AudioFormat::Unknown;
}
} // namespace

Input::Input() = default;
Input::~Input() = default;

// Returns a decoder that stays owned by its slot. A failed attempt leaves the slot empty, so the
// next file of that kind tries again.
Decoder* Input::decoderFor(AudioFormat f, std::string* why)
{
    auto& slot = decoders_[static_cast<std::size_t>(f) % decoders_.size()];
    if (!slot)
        slot = f == AudioFormat::Mp4 ? loadMp4Decoder(why) : makeDecoder(f);
    return slot.get();
}

bool Input::usesStage() const { return eqOn_ && stage_.active(); }

void Input::close()
{
    // The decoder object stays in its slot for reuse; only the pointer to it is dropped. stream_
    // has to go as well, because the decoder owns the source it points to.
    if (dec_)
        dec_->close();
    dec_ = nullptr;
    stream_ = nullptr;
    stage_.reset();
    decodedAll_ = false;
}

bool Input::open(const std::string& where)
{
    close();
    path_ = file_ = where;
    error_.clear();
    ranged_ = false;
    first_ = last_ = at_ = 0;
    SheetTrack track;
    // A sheet's track is first resolved to the audio file it plays: path_ keeps the track's own
    // name, under which gains are looked up, while file_ becomes the file to decode.
    if (whereKind(where) == WhereKind::Track) {
        track = readTrack(QByteArray::fromStdString(where));
        if (!track.track) {
            error_ = track.why.toStdString();
            return false;
        }
        if (!track.track->fileWhy.isEmpty()) {
            error_ = track.track->fileWhy.toStdString();
            return false;
        }
        file_ = track.track->file.toStdString();
    }
    const std::string& path = file_;
    std::string why;
    const AudioFormat f = sniffFile(path, &why);
    if (f == AudioFormat::Unknown) {
        error_ = why.empty() ? "not an audio file" : why;
        return false;
    }
    Decoder* d = decoderFor(f, &why);
    if (!d) {
        error_ = why.empty() ? "no decoder for this kind of file" : why;
        return false;
    }
    // The decoder's own equalizer, or ours in front of the output.
    const bool own = d->setEqualizer(eqOn_ ? eq_.data() : nullptr);
    // Only one of the two gets the bands, or the equalizer would be applied twice.
    stage_.setBands(!own && eqOn_ ? eq_.data() : nullptr);
    if (!d->open(path)) {
        error_ = d->error();
        return false;
    }
    dec_ = d;
    stage_.reset();
    if (track.track) {
        const CueTrack& t = *track.track;
        const std::int64_t length = d->lengthSamples();
        // The sheet's times become samples at the file's own rate, so this has to wait until the
        // decoder is open. A negative end means the end of the file: with a length of 1000, a
        // start of 400 and no end, the track runs from 400 to 1000. A start of 1200 is pulled back
        // to 1000 and leaves nothing to play.
        first_ = t.startSample(d->rate());
        last_ = t.endSample(d->rate());
        if (length > 0) {
            // An index past the file's end leaves the track empty.
            first_ = std::min(first_, length);
            last_ = last_ < 0 ? length : std::clamp(last_, first_, length);
        } else if (last_ < 0) {
            last_ = first_;
        }
        ranged_ = true;
        if (first_ > 0 && !d->seek(first_)) {
            // The message is copied before the decoder is closed, and dec_ is cleared so that the
            // input counts as not open.
            error_ = d->error();
            dec_ = nullptr;
            d->close();
            return false;
        }
    }
    // ReplayGain, a track's from its sheet too, comes from the facts.
    applyGain();
    return true;
}

bool Input::openStream(std::unique_ptr<NetSource> source, const std::string& url)
{
    close();
    path_ = url;
    error_.clear();
    std::vector<unsigned char> head(64 * 1024);
    // The buffer shrinks to the bytes that were there, so the sniffer sees no zero filling.
    head.resize(source->peek(head.data(), head.size()));
    AudioFormat f = sniffFormat(head.data(), head.size());
    if (f == AudioFormat::Unknown)
        f = streamFormatByType(source->contentType(), head.data(), head.size());
    if (f == AudioFormat::Unknown) {
        error_ = "the station sends no audio that can be played";
        return false;
    }
    std::string why;
    Decoder* d = decoderFor(f, &why);
    if (!d) {
        error_ = why.empty() ? "no decoder for this kind of stream" : why;
        return false;
    }
    const bool own = d->setEqualizer(eqOn_ ? eq_.data() : nullptr);
    stage_.setBands(!own && eqOn_ ? eq_.data() : nullptr);
    // Taken before the move below empties source; it is kept in stream_ only if the decoder opens.
    NetSource* net = source.get();
    if (!d->open(std::move(source), url)) {
        error_ = d->error();
        return false;
    }
    dec_ = d;
    stream_ = net;
    stage_.reset();
    gain_ = kUnityGain; // a station has no ReplayGain tags
    return true;
}

// Starts from unity, so a stream, a closed input or a song with nothing stored is left unchanged.
void Input::applyGain()
{
    gain_ = kUnityGain;
    if (gainSetting_.mode == GainMode::Off || !isOpen() || stream_)
        return;
    for (auto it = stored_.rbegin(); it != stored_.rend(); ++it)
        if (it->first == path_) {
            gain_ = songGainQ16(gainSetting_, it->second);
            return;
        }
}

void Input::setGainSetting(const GainSetting& setting)
{
    gainSetting_ = setting;
    applyGain();
}

bool Input::setStoredGain(const std::string& path, const StoredGain& stored)
{
    // Dropping the old entry first keeps one per path and makes a song told of again the newest.
    // The oldest then gives way once eight are held.
    std::erase_if(stored_, [&](const auto& s) { return s.first == path; });
    if (stored_.size() >= kGainsKept)
        stored_.erase(stored_.begin());
    stored_.emplace_back(path, stored);
    if (path != path_ || !isOpen())
        return false;
    // The caller hears true only if the gain really differs, not merely because new facts came in.
    const std::int32_t before = gain_;
    applyGain();
    return gain_ != before;
}

std::size_t Input::read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    *end = false;
    *rateChanged = false;
    if (!isOpen()) {
        *end = true;
        return 0;
    }
    std::size_t got = 0;
    if (!usesStage()) {
        got = readRange(out, maxFrames, end, rateChanged);
    } else {
        // Keep the filter fed: it gives out a frame once the frames around
        // it are in.
        while (stage_.pending() <= static_cast<std::size_t>(EqStage::kHalf) && !decodedAll_) {
            scratch_.resize(maxFrames * 2);
            bool e = false, rc = false;
            const std::size_t n = readRange(scratch_.data(), maxFrames, &e, &rc);
            stage_.push(scratch_.data(), n);
            // Feeding stops at a rate change, so nothing decoded after it enters the filter in
            // this call.
            if (rc) {
                *rateChanged = true;
                break;
            }
            if (e) {
                // The decoder's end is not yet the listener's: finish() lets the filter give out
                // its last frames, and the end is reported only when none are pending.
                decodedAll_ = true;
                stage_.finish();
            }
            // Nothing decoded and no end either: leave rather than spin, and let a later call go
            // on.
            if (n == 0 && !e)
                break;
        }
        got = stage_.pull(out, maxFrames);
        *end = decodedAll_ && stage_.pending() == 0;
    }
    // Unity is no stage at all: the samples stay as decoded.
    if (gain_ != kUnityGain) {
        // A gain_ of 32768 halves each sample; got counts frames, hence two samples for each.
        const float g = static_cast<float>(gain_) / static_cast<float>(kUnityGain);
        for (std::size_t i = 0; i < got * 2; ++i)
            out[i] *= g;
    }
    return got;
}

std::size_t Input::readRange(float* out, std::size_t maxFrames, bool* end, bool* rateChanged)
{
    if (!ranged_)
        return dec_->read(out, maxFrames, end, rateChanged);
    // at_ counts from the track's start. For a track from 400 to 1000 with at_ at 500, 100 frames
    // are left, so a request for 4096 is cut to 100. Those frames come with the end flag already
    // set.
    const std::int64_t left = last_ - first_ - at_;
    if (left <= 0) {
        *end = true;
        return 0;
    }
    const std::size_t got = dec_->read(out, std::min<std::size_t>(maxFrames, std::size_t(left)), end, rateChanged);
    at_ += std::int64_t(got);
    if (at_ >= last_ - first_)
        *end = true;
    return got;
}

bool Input::seek(std::int64_t sample)
{
    if (!isOpen()) {
        error_ = "no input open";
        return false;
    }
    // Frames held by the filter belong to the old place. decodedAll_ must be cleared too, or a
    // seek back from the end would never feed the filter again.
    stage_.reset();
    decodedAll_ = false;
    if (ranged_)
        sample = std::clamp<std::int64_t>(sample, 0, last_ - first_);
    // Callers count from the track's start, the decoder from the file's: 50 in a track starting at
    // 400 is sample 450. at_ moves only once the decoder has.
    if (!dec_->seek(first_ + sample)) {
        error_ = dec_->error();
        return false;
    }
    at_ = sample;
    return true;
}

void Input::setEqualizer(const std::uint8_t* bands64)
{
    // The bands are copied, so the next open can apply them even if no decoder is there now.
    eqOn_ = bands64 != nullptr;
    if (eqOn_)
        std::copy(bands64, bands64 + 64, eq_.begin());
    if (!dec_)
        return;
    const bool own = dec_->setEqualizer(bands64);
    stage_.setBands(!own ? bands64 : nullptr);
}

} // namespace orlix
