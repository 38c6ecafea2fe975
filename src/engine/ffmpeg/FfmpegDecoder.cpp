// AAC and ALAC in MP4/M4A through FFmpeg, built as a module of its own that
// the engine loads only when such a file is first opened: playing any
// other format maps none of FFmpeg's libraries.
#include "engine/Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Log = void (*)(const char*);
constexpr std::int64_t kPreroll = 4096;

std::string avError(int err)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

class FfmpegDecoder : public orlix::Decoder {
public:
    explicit FfmpegDecoder(Log log) : log_(log) {}
    ~FfmpegDecoder() override { close(); }

protected:
    // The MP4 box that indexes the samples may come after them: libavformat
    // seeks for it, so the source must seek (needsSeek() stays true).
    bool openSource() override
    {
        pos_ = 0;
        size_ = source_->size();
        if (!openStream()) {
            close();
            return false;
        }
        open_ = true;
        return true;
    }

public:
    void close() override
    {
        if (swr_)
            swr_free(&swr_);
        if (codec_)
            avcodec_free_context(&codec_);
        if (fmt_)
            avformat_close_input(&fmt_);
        if (io_) {
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
        if (packet_)
            av_packet_free(&packet_);
        if (frame_)
            av_frame_free(&frame_);
        source_.reset();
        pos_ = 0;
        open_ = false;
        rate_ = 0;
        length_ = 0;
        info_ = {};
        pending_.clear();
        pendingAt_ = 0;
        skip_ = 0;
        at_ = 0;
        ended_ = false;
        damaged_ = false;
    }

    std::size_t read(float* out, std::size_t maxFrames, bool* end, bool* rateChanged) override
    {
        *end = false;
        *rateChanged = false;
        std::size_t done = 0;
        while (done < maxFrames && at_ < length_) {
            if (pendingAt_ < pending_.size() / 2) {
                // The last frame is padded to the codec's frame size: what
                // lies past the counted length (the edit list's) is not the song.
                const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(std::min(maxFrames - done, pending_.size() / 2 - pendingAt_)),
                    length_ - at_));
                std::memcpy(out + done * 2, pending_.data() + pendingAt_ * 2, n * 2 * sizeof(float));
                pendingAt_ += n;
                done += n;
                at_ += static_cast<std::int64_t>(n);
                continue;
            }
            if (ended_ || !decodeMore())
                break;
        }
        *end = at_ >= length_ || (ended_ && pendingAt_ >= pending_.size() / 2);
        return done;
    }

    bool seek(std::int64_t sample) override
    {
        if (!open_) {
            error_ = "no input open";
            return false;
        }
        sample = std::clamp<std::int64_t>(sample, 0, length_);
        AVStream* st = fmt_->streams[stream_];
        // From a few frames earlier: a lossy decoder needs the frame before
        // to rebuild the first one it gives out (overlapping transforms).
        // Before the start it is the first packet: an AAC song's priming,
        // which the decoder needs and then drops by the edit list (a seek
        // to 0 would leave it out, and the first frame would fade in).
        const std::int64_t from = sample - kPreroll;
        const std::int64_t ts = av_rescale_q(from, AVRational{1, static_cast<int>(rate_)}, st->time_base)
                                + std::max<std::int64_t>(st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time, 0);
        const int rc = av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
        if (rc < 0) {
            error_ = "cannot seek: " + avError(rc);
            return false;
        }
        avcodec_flush_buffers(codec_);
        pending_.clear();
        pendingAt_ = 0;
        ended_ = false;
        // Decoded from the packet at or before the place: what comes before
        // it is dropped once its time stamp is known.
        target_ = sample;
        at_ = sample;
        seeking_ = true;
        return true;
    }

private:
    static int readPacket(void* opaque, std::uint8_t* buf, int size)
    {
        auto* self = static_cast<FfmpegDecoder*>(opaque);
        const long long got = self->source_->readAt(buf, static_cast<std::size_t>(size), self->pos_);
        if (got < 0)
            return AVERROR(EIO);
        if (got == 0)
            return AVERROR_EOF;
        self->pos_ += got;
        return static_cast<int>(got);
    }
    static std::int64_t seekTo(void* opaque, std::int64_t offset, int whence)
    {
        auto* self = static_cast<FfmpegDecoder*>(opaque);
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return self->size_;
        const std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? self->pos_ + offset : self->size_ + offset;
        if (to < 0)
            return -1;
        return self->pos_ = to;
    }

    bool openStream()
    {
        constexpr int kBuffer = 32 * 1024;
        auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBuffer));
        io_ = avio_alloc_context(buffer, kBuffer, 0, this, &readPacket, nullptr, &seekTo);
        fmt_ = avformat_alloc_context();
        if (!io_ || !fmt_) {
            error_ = "out of memory";
            return false;
        }
        fmt_->pb = io_;
        // Only the containers this module is for: nothing else is probed.
        const AVInputFormat* mov = av_find_input_format("mov");
        int rc = avformat_open_input(&fmt_, nullptr, mov, nullptr);
        if (rc < 0) {
            fmt_ = nullptr; // freed by the failed open
            error_ = "not an MP4 audio file: " + avError(rc);
            return false;
        }
        rc = avformat_find_stream_info(fmt_, nullptr);
        if (rc < 0) {
            error_ = "damaged: " + avError(rc);
            return false;
        }
        const AVCodec* dec = nullptr;
        stream_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &dec, 0);
        if (stream_ < 0 || !dec) {
            error_ = "no audio in it";
            return false;
        }
        AVStream* st = fmt_->streams[stream_];
        if (st->codecpar->codec_id != AV_CODEC_ID_AAC && st->codecpar->codec_id != AV_CODEC_ID_ALAC) {
            error_ = std::string("cannot play ") + avcodec_get_name(st->codecpar->codec_id) + " audio";
            return false;
        }
        codec_ = avcodec_alloc_context3(dec);
        if (codec_)
            codec_->pkt_timebase = st->time_base; // so that the priming skipped moves the frames' times too
        if (!codec_ || avcodec_parameters_to_context(codec_, st->codecpar) < 0
            || (rc = avcodec_open2(codec_, dec, nullptr)) < 0) {
            error_ = "cannot decode: " + avError(rc);
            return false;
        }
        const int rate = codec_->sample_rate;
        const int channels = codec_->ch_layout.nb_channels;
        if (rate < 1000 || rate > 768000 || channels < 1 || channels > 64) {
            error_ = "not a usable stream (" + std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels)";
            return false;
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&swr_, &stereo, AV_SAMPLE_FMT_FLT, rate, &codec_->ch_layout, codec_->sample_fmt,
                                rate, 0, nullptr) < 0
            || swr_init(swr_) < 0) {
            error_ = "cannot convert its samples";
            return false;
        }
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
        rate_ = rate;
        std::int64_t samples = 0;
        if (st->duration > 0)
            samples = av_rescale_q(st->duration, st->time_base, AVRational{1, rate});
        else if (fmt_->duration > 0)
            samples = av_rescale(fmt_->duration, rate, AV_TIME_BASE);
        if (samples <= 0) {
            error_ = "its length is unknown";
            return false;
        }
        length_ = samples;
        info_.format = st->codecpar->codec_id == AV_CODEC_ID_AAC ? "AAC" : "ALAC";
        info_.frequency = rate;
        info_.channels = channels;
        info_.bits = st->codecpar->codec_id == AV_CODEC_ID_ALAC ? st->codecpar->bits_per_raw_sample : 0;
        const double seconds = static_cast<double>(samples) / rate;
        info_.bitrate = st->codecpar->bit_rate > 0 ? static_cast<int>(st->codecpar->bit_rate / 1000)
                                                   : static_cast<int>(size_ * 8.0 / seconds / 1000.0);
        seeking_ = false;
        return true;
    }

    // One more packet through the decoder into pending_. False at the end.
    bool decodeMore()
    {
        for (;;) {
            int rc = avcodec_receive_frame(codec_, frame_);
            if (rc == 0) {
                takeFrame();
                av_frame_unref(frame_);
                if (pendingAt_ < pending_.size() / 2)
                    return true;
                continue;
            }
            if (rc == AVERROR_EOF) {
                ended_ = true;
                return false;
            }
            rc = av_read_frame(fmt_, packet_);
            if (rc < 0) {
                avcodec_send_packet(codec_, nullptr); // drain
                continue;
            }
            if (packet_->stream_index == stream_) {
                rc = avcodec_send_packet(codec_, packet_);
                if (rc < 0 && rc != AVERROR(EAGAIN) && !damaged_) {
                    damaged_ = true;
                    if (log_)
                        log_((path_ + ": decode error: " + avError(rc) + "; going on behind it").c_str());
                }
            }
            av_packet_unref(packet_);
        }
    }

    void takeFrame()
    {
        const int frames = frame_->nb_samples;
        pending_.resize(static_cast<std::size_t>(frames) * 2 + 64);
        std::uint8_t* outp[1] = {reinterpret_cast<std::uint8_t*>(pending_.data())};
        const int got = swr_convert(swr_, outp, frames + 32, const_cast<const std::uint8_t**>(frame_->extended_data), frames);
        pending_.resize(static_cast<std::size_t>(std::max(got, 0)) * 2);
        pendingAt_ = 0;
        if (seeking_) {
            // Drop what lies before the place sought.
            AVStream* st = fmt_->streams[stream_];
            const std::int64_t start = st->start_time == AV_NOPTS_VALUE ? 0 : st->start_time;
            const std::int64_t pts = frame_->pts == AV_NOPTS_VALUE ? frame_->best_effort_timestamp : frame_->pts;
            const std::int64_t at = pts == AV_NOPTS_VALUE ? target_
                                                          : av_rescale_q(pts - start, st->time_base, AVRational{1, static_cast<int>(rate_)});
            const std::int64_t drop = std::clamp<std::int64_t>(target_ - at, 0, static_cast<std::int64_t>(pending_.size() / 2));
            pendingAt_ = static_cast<std::size_t>(drop);
            if (at + static_cast<std::int64_t>(pending_.size() / 2) > target_)
                seeking_ = false;
        }
    }

    Log log_;
    std::int64_t size_ = 0, pos_ = 0;
    AVIOContext* io_ = nullptr;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int stream_ = -1;
    std::vector<float> pending_;
    std::size_t pendingAt_ = 0;
    std::int64_t skip_ = 0, target_ = 0;
    std::int64_t at_ = 0; // the song's sample handed out next
    bool seeking_ = false;
    bool ended_ = false;
    bool damaged_ = false;
};

} // namespace

extern "C" __attribute__((visibility("default"))) orlix::Decoder* orlix_ffmpeg_decoder(void (*log)(const char*))
{
    av_log_set_level(AV_LOG_QUIET);
    return new FfmpegDecoder(log);
}
