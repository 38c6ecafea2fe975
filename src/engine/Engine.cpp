#include "engine/Engine.h"
#include "engine/FrameRing.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace orlix {

namespace {
// Sizes trade latency (volume, mute and equalizer changes are heard within
// about one device block) against wake-ups, which are most of what playing
// costs beyond decoding.
// The decoder keeps the ring at most half full: the other half takes the
// new place at once after a jump, before the callback has dropped what was
// queued, so a seek leaves no gap.
constexpr std::size_t kRingFrames = 65536;
constexpr std::size_t kLeadFrames = kRingFrames / 2; // ~740 ms ahead of the device
constexpr int kDeviceFrames = 4096;         // one callback block, ~93 ms
constexpr int kPeakFrames = 1024;           // one peak-tap entry, ~23 ms
constexpr std::size_t kChunkFrames = 2304;  // one read from the decoder
constexpr std::uint64_t kPrimeFrames = 2048; // decoded before playing after a jump
constexpr std::uint64_t kFrameMask = (1ull << 48) - 1;
constexpr int kMinWaitUs = 50;
constexpr int kMaxWaitUs = 200000;  // refilled at half the lead, ~370 ms ahead

std::uint64_t pack(std::uint32_t epoch, std::uint64_t frames)
{
    return (static_cast<std::uint64_t>(epoch & 0xFFFF) << 48) | (frames & kFrameMask);
}
} // namespace

Engine::Engine(Notify notify)
    : notify_(std::move(notify)), ring_(std::make_unique<FrameRing>(kRingFrames)),
      input_(std::make_unique<Mpg123Input>()), next_(std::make_unique<Mpg123Input>())
{
    decodeBuf_.resize(kChunkFrames * 2);
    pending_.resize(kChunkFrames * 2 * 6);

    // SDL must leave SIGINT/SIGTERM to the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    sdlUp_ = true;
    SDL_AudioSpec want{}, have{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = kDeviceFrames;
    want.callback = &Engine::audioCallback;
    want.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0)
        return;
    peaks_.setLatencyNs(static_cast<std::int64_t>(have.samples) * 1000000000LL / kOutputRate);
    deviceCount_ = std::max(1, SDL_GetNumAudioDevices(0));
    thread_ = std::thread(&Engine::decoderMain, this);
    SDL_PauseAudioDevice(device_, 0); // silence until something plays
}

Engine::~Engine()
{
    if (thread_.joinable()) {
        post({Command::Quit, {}, 0, 0, 0, false, {}});
        thread_.join();
    }
    if (device_)
        SDL_CloseAudioDevice(device_);
    if (converter_)
        SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(converter_));
    if (sdlUp_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int Engine::outputDeviceCount() const { return outputOpen() ? deviceCount_ : 0; }

void Engine::post(Command c)
{
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lk(mutex_);
        queue_.push_back(std::move(c));
    }
    wake_.notify_one();
}

void Engine::open(const std::string& path, unsigned gen) { post({Command::Open, path, gen, 0, 0, false, {}}); }
void Engine::queueNext(const std::string& path, unsigned gen)
{
    post({Command::QueueNext, path, gen, 0, 0, false, {}});
}
void Engine::play() { post({Command::Play, {}, 0, 0, 0, false, {}}); }
void Engine::pause() { post({Command::Pause, {}, 0, 0, 0, false, {}}); }
void Engine::stop() { post({Command::Stop, {}, 0, 0, 0, false, {}}); }
void Engine::seek(std::uint32_t offset, std::uint32_t range)
{
    post({Command::Seek, {}, 0, offset, range, false, {}});
}
void Engine::setPriority(int priority)
{
    post({Command::Priority, {}, 0, static_cast<std::uint32_t>(priority), 0, false, {}});
}
void Engine::setEqualizer(const std::uint8_t* bands64)
{
    Command c{Command::Equalizer, {}, 0, 0, 0, bands64 != nullptr, {}};
    if (bands64)
        std::copy(bands64, bands64 + 64, c.bands.begin());
    post(std::move(c));
}
void Engine::setGains(std::int32_t left, std::int32_t right)
{
    gainL_.store(left, std::memory_order_relaxed);
    gainR_.store(right, std::memory_order_relaxed);
}

void Engine::notify(Notification::Kind k, unsigned gen, std::initializer_list<int> v)
{
    Notification n{k, gen, {}, {}};
    std::copy(v.begin(), v.end(), n.v);
    outbox_.push_back(n);
}

// ---- decoder thread ----

void Engine::decoderMain()
{
    pthread_setname_np(pthread_self(), "orlix-decoder");
    bool busy = false;
    std::vector<Command> cmds;
    for (;;) {
        cmds.clear();
        {
            std::unique_lock lk(mutex_);
            if (!busy && queue_.empty()) {
                // After a jump, stale audio fills the ring until the
                // callback drops it: look again soon, so that the new place
                // is ready for the next block and filled up once the callback
                // has reached it. While playing, wake now and
                // then to refill and to report what the callback has played.
                // Otherwise only a command brings news.
                if (seekHeld_
                    || (input_->isOpen() && !inputEnd_
                        && (!primed_.load(std::memory_order_relaxed)
                            || ring_->consumerIndex() < markerIndex_.load(std::memory_order_relaxed))))
                    wake_.wait_for(lk, std::chrono::milliseconds(2));
                else if (transport_ == Transport::Playing)
                    wake_.wait_for(lk, std::chrono::microseconds(waitUs_));
                else
                    wake_.wait(lk, [this] { return !queue_.empty(); });
            }
            cmds.swap(queue_);
        }
        // A join heard since the last turn: commands go to the input heard now.
        takeJoin();
        // The callback cannot wake us, so the wait follows the device's
        // pace: a device that drains the ring while we sleep (an unpaced
        // one) gets shorter waits, a real-time one about 200 ms.
        if (!busy && ringFull_ && transport_ == Transport::Playing && primed_.load(std::memory_order_relaxed)) {
            const std::size_t fill = ring_->capacity() - ring_->freeFrames();
            if (fill == 0)
                waitUs_ = kMinWaitUs; // ran dry: the device is far faster than real time
            else if (fill < kLeadFrames / 4)
                waitUs_ = std::max(kMinWaitUs, waitUs_ / 2);
            else if (fill > kLeadFrames * 3 / 4)
                waitUs_ = std::min(kMaxWaitUs, waitUs_ * 2);
        }
        for (std::size_t i = 0; i < cmds.size(); ++i) {
            if (cmds[i].kind == Command::Quit)
                return;
            // A drag sends seeks in a row: only the newest counts.
            if (cmds[i].kind == Command::Seek && i + 1 < cmds.size() && cmds[i + 1].kind == Command::Seek)
                continue;
            // Likewise a slider dragged on the equalizer.
            if (cmds[i].kind == Command::Equalizer && i + 1 < cmds.size()
                && cmds[i + 1].kind == Command::Equalizer)
                continue;
            handle(cmds[i]);
        }
        applyHeldSeek();
        poll();
        if (!outbox_.empty()) {
            if (notify_)
                notify_(std::move(outbox_));
            outbox_.clear();
        }
        busy = decodeStep();
    }
}

void Engine::handle(const Command& c)
{
    switch (c.kind) {
    case Command::Open: doOpen(c); break;
    case Command::QueueNext: doQueueNext(c); break;
    case Command::Play: doPlay(); break;
    case Command::Pause: doPause(); break;
    case Command::Stop: doStop(); break;
    case Command::Seek:
        seekHeld_ = true;
        heldOffset_ = c.a;
        heldRange_ = c.b;
        applyHeldSeek();
        break;
    case Command::Equalizer: doEqualizer(c); break;
    case Command::Priority: doPriority(static_cast<int>(c.a)); break;
    case Command::Quit: break;
    }
}

void Engine::doOpen(const Command& c)
{
    queuedPath_.clear();
    if (!adopted_ && !joined_ && c.gen == gen_ && input_->isOpen()) {
        // The queued input, already heard since the join: it becomes the
        // current one as it plays on; its reports start now.
        adopted_ = true;
        const long rate = input_->rate();
        notify(Notification::Duration, gen_, {static_cast<int>(input_->lengthSamples() / rate)});
        const std::uint64_t p = played_.load(std::memory_order_acquire);
        reportPlace((p >> 48) == (epoch_ & 0xFFFF) ? p & kFrameMask : 0, true, true);
        if (transport_ == Transport::Playing)
            sendStreamInfo();
        return;
    }
    run_.store(false, std::memory_order_release);
    seekHeld_ = false;
    gen_ = c.gen;
    adopted_ = true;
    endingSent_ = false;
    streamInfoSent_ = false;
    const bool ok = input_->open(c.path);
    const long rate = ok ? input_->rate() : 0;
    lengthFrames_ = ok ? input_->lengthSamples() * kOutputRate / rate : 0;
    const bool rateOk = ok && useRate(rate);
    restart(0);
    if (!rateOk) {
        Notification e{Notification::InputError, gen_, {}, {}};
        e.text = ok ? "cannot resample " + std::to_string(rate) + " Hz" : input_->error();
        outbox_.push_back(std::move(e));
        input_->close();
        transport_ = Transport::Stopped;
        notify(Notification::State, gen_, {0});
        return;
    }
    if (transport_ == Transport::Ended)
        transport_ = Transport::Stopped;
    notify(Notification::Duration, gen_, {static_cast<int>(input_->lengthSamples() / rate)});
    reportPlace(0, true, true);
    if (transport_ == Transport::Playing) {
        sendStreamInfo();
        run_.store(true, std::memory_order_release);
    }
}

// The resampler for an input at `rate`, emptied; none at the output's rate.
bool Engine::useRate(long rate)
{
    if (converter_ && converterRate_ != rate) {
        SDL_FreeAudioStream(static_cast<SDL_AudioStream*>(converter_));
        converter_ = nullptr;
    }
    if (rate == kOutputRate)
        return true;
    if (!converter_) {
        converter_ = SDL_NewAudioStream(AUDIO_S16SYS, 2, static_cast<int>(rate), AUDIO_S16SYS, 2, kOutputRate);
        converterRate_ = rate;
    } else {
        SDL_AudioStreamClear(static_cast<SDL_AudioStream*>(converter_));
    }
    return converter_ != nullptr;
}

void Engine::doQueueNext(const Command& c)
{
    if (joined_ && c.path == joinedPath_ && c.gen == nextGen_)
        return;
    queuedPath_ = c.path;
    queuedGen_ = c.gen;
    // Already decoded into the ring behind the current input: decode again
    // from what is being heard, so that the new choice follows it.
    if (joined_)
        restartAtPlayed();
}

// At the end of the current input's decode: go on with the queued input in
// the same ring, so that its first sample follows the last one directly.
bool Engine::tryJoin()
{
    if (queuedPath_.empty() || joined_)
        return false;
    // Queued only after the tail was handed to the device: too late.
    if (endMarked_ && ring_->consumerIndex() >= endIndex_.load(std::memory_order_relaxed))
        return false;
    const std::string path = std::move(queuedPath_);
    queuedPath_.clear();
    if (!next_->open(path))
        return false; // ends as usual; reported if it is opened later
    if (!useRate(next_->rate())) {
        next_->close();
        return false;
    }
    joined_ = true;
    joinedPath_ = path;
    nextGen_ = queuedGen_;
    nextLengthFrames_ = next_->lengthSamples() * kOutputRate / next_->rate();
    inputEnd_ = false;
    endMarked_ = false;
    endIndex_.store(~0ull, std::memory_order_relaxed);
    outFrames_ = 0;
    outLimit_ = static_cast<std::uint64_t>(nextLengthFrames_);
    joinEpoch_ = ++epochCount_;
    const std::uint32_t s = joinSeq_.load(std::memory_order_relaxed);
    joinSeq_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    joinIndex_.store(ring_->writeIndex(), std::memory_order_relaxed);
    joinEpochShared_.store(joinEpoch_, std::memory_order_relaxed);
    joinMarkerSeq_.store(markerSeq_.load(std::memory_order_relaxed), std::memory_order_relaxed);
    joinSeq_.store(s + 2, std::memory_order_release);
    return true;
}

// The callback has played past the join: the old input has ended as at an
// ordinary end, and the next one is the input heard now. It is taken as the
// current input by the open that follows (see doOpen); until then its
// reports carry its own generation, which the owner does not show yet.
void Engine::takeJoin()
{
    if (!joined_)
        return;
    const std::uint64_t p = played_.load(std::memory_order_acquire);
    if ((p >> 48) != (joinEpoch_ & 0xFFFF))
        return;
    reportPlace(static_cast<std::uint64_t>(lengthFrames_), false, false);
    notify(Notification::State, gen_, {3});
    std::swap(input_, next_);
    next_->close();
    joined_ = false;
    gen_ = nextGen_;
    lengthFrames_ = nextLengthFrames_;
    epoch_ = joinEpoch_;
    adopted_ = false;
    endingSent_ = false;
    streamInfoSent_ = false;
    atEnd_ = false;
    lastOffset_ = -1;
    lastSecond_ = -1;
}

// The equalizer works inside the decoder, so what is already in the ring
// was decoded without the new setting. Decode again from the next frame to
// be played: exact seeking makes the seam inaudible, and the change is heard
// within a device block instead of a whole ring later.
void Engine::doEqualizer(const Command& c)
{
    input_->setEqualizer(c.on ? c.bands.data() : nullptr);
    next_->setEqualizer(c.on ? c.bands.data() : nullptr);
    if (!input_->isOpen() || transport_ == Transport::Ended)
        return;
    restartAtPlayed();
}

// Decodes again from the next frame to be played.
void Engine::restartAtPlayed()
{
    std::uint64_t frames = markerBase_.load(std::memory_order_relaxed);
    const std::uint64_t p = played_.load(std::memory_order_acquire);
    if ((p >> 48) == (epoch_ & 0xFFFF))
        frames = p & kFrameMask;
    const std::int64_t sample = static_cast<std::int64_t>(frames) * input_->rate() / kOutputRate;
    restart(std::min(sample, input_->lengthSamples()));
}

void Engine::doPlay()
{
    if (!input_->isOpen() || transport_ == Transport::Playing)
        return;
    if (transport_ == Transport::Ended && atEnd_) {
        // Played to the end and not moved since: from the start again.
        restart(0);
        reportPlace(0, true, true);
    }
    transport_ = Transport::Playing;
    run_.store(true, std::memory_order_release);
    notify(Notification::State, 0, {1});
    if (!streamInfoSent_)
        sendStreamInfo();
}

void Engine::doPause()
{
    if (transport_ != Transport::Playing)
        return;
    transport_ = Transport::Paused;
    run_.store(false, std::memory_order_release);
    notify(Notification::State, 0, {2});
}

// Stop always goes back to the start, also when already stopped (a seek
// while stopped moved the place); the state is reported only on a change.
void Engine::doStop()
{
    if (transport_ != Transport::Stopped) {
        transport_ = Transport::Stopped;
        run_.store(false, std::memory_order_release);
        notify(Notification::State, 0, {0});
    }
    seekHeld_ = false;
    if (input_->isOpen()) {
        restart(0);
        reportPlace(0, true, true);
    }
}

// The places of a fast drag that the callback has not reached yet fill the
// ring with audio that is never heard; the newest seek waits until the
// callback has dropped them and there is room for a block of the new place.
void Engine::applyHeldSeek()
{
    if (!seekHeld_)
        return;
    if (ring_->freeFrames() < static_cast<std::size_t>(kDeviceFrames)
        && ring_->consumerIndex() < markerIndex_.load(std::memory_order_relaxed))
        return;
    seekHeld_ = false;
    doSeek(heldOffset_, heldRange_);
}

void Engine::doSeek(std::uint32_t offset, std::uint32_t range)
{
    if (!input_->isOpen())
        return;
    const auto len = static_cast<std::uint64_t>(input_->lengthSamples());
    // offset * len / range in two parts: a long file with a fine range
    // overflows the plain product.
    offset = std::min(offset, range);
    const std::int64_t sample
        = range ? static_cast<std::int64_t>(len / range * offset + len % range * offset / range) : 0;
    restart(sample);
    reportPlace(static_cast<std::uint64_t>(sample * kOutputRate / input_->rate()), true, false);
}

// Priority 0..4 to the decoder thread's nice value: 0 lowest (+10), 1 low
// (+5), 2 normal (0), 3 high (-5), 4 highest (-10). Raising above normal
// needs the right to do so; without it the thread stays at normal.
void Engine::doPriority(int priority)
{
    static constexpr int kNice[] = {10, 5, 0, -5, -10};
    const int nice = kNice[std::clamp(priority, 0, 4)];
    const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, tid, nice) != 0 && nice < 0)
        ::setpriority(PRIO_PROCESS, tid, 0);
}

void Engine::sendStreamInfo()
{
    const StreamInfo& i = input_->info();
    notify(Notification::Stream, gen_, {i.level, i.layer, i.bitrate, i.frequency, i.mode});
    streamInfoSent_ = true;
}

// Drops what is queued and decodes from `sample` on; the callback skips the
// stale frames when it sees the new marker.
void Engine::restart(std::int64_t sample)
{
    if (joined_) {
        // The next input's audio goes with the rest; it is joined again at
        // the new end of the decode.
        next_->close();
        joined_ = false;
        if (queuedPath_.empty()) {
            queuedPath_ = joinedPath_;
            queuedGen_ = nextGen_;
        }
        if (input_->isOpen())
            useRate(input_->rate());
    }
    pendingPos_ = pendingFrames_ = 0;
    ringFull_ = false;
    atEnd_ = false;
    inputEnd_ = false;
    endMarked_ = false;
    primed_.store(false, std::memory_order_relaxed);
    endIndex_.store(~0ull, std::memory_order_relaxed);
    if (converter_)
        SDL_AudioStreamClear(static_cast<SDL_AudioStream*>(converter_));
    std::uint64_t base = 0;
    if (input_->isOpen()) {
        input_->seek(sample);
        base = static_cast<std::uint64_t>(sample * kOutputRate / input_->rate());
    }
    outFrames_ = base;
    outLimit_ = static_cast<std::uint64_t>(std::max<std::int64_t>(lengthFrames_, 0));
    const std::uint64_t at = ring_->writeIndex();
    const std::uint32_t s = markerSeq_.load(std::memory_order_relaxed);
    markerSeq_.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    markerIndex_.store(at, std::memory_order_relaxed);
    markerBase_.store(base, std::memory_order_relaxed);
    epoch_ = ++epochCount_;
    markerEpoch_.store(epoch_, std::memory_order_relaxed);
    markerSeq_.store(s + 2, std::memory_order_release);
    primedAt_ = at + kPrimeFrames;
}

bool Engine::decodeStep()
{
    if (!input_->isOpen())
        return false;
    // Room up to the lead, counting only audio of the current place: stale
    // frames before the marker are dropped by the callback.
    const std::uint64_t consumer = ring_->consumerIndex();
    const std::uint64_t marker = markerIndex_.load(std::memory_order_relaxed);
    const std::uint64_t from = std::max(consumer, marker);
    // Until the callback reaches the new place, the stale frames before it
    // hold their room: queue just one block of it, or a drag (a seek every
    // few milliseconds) fills the ring with places that are never heard and
    // leaves the newest one no room, so the output falls silent.
    const std::size_t lead = consumer < marker ? static_cast<std::size_t>(kDeviceFrames) : kLeadFrames;
    const std::size_t queued = static_cast<std::size_t>(ring_->writeIndex() - from);
    const std::size_t room = std::min(ring_->freeFrames(), queued < lead ? lead - queued : 0);
    // Once full, refill in large batches: fewer wake-ups per second of audio.
    if (ringFull_ && room < kLeadFrames / 2)
        return false;
    ringFull_ = false;
    if (pendingPos_ < pendingFrames_) {
        const std::size_t n = ring_->push(pending_.data() + pendingPos_ * 2,
                                          std::min(pendingFrames_ - pendingPos_, room));
        pendingPos_ += n;
        if (ring_->writeIndex() >= primedAt_)
            primed_.store(true, std::memory_order_release);
        ringFull_ = pendingPos_ < pendingFrames_;
        return n > 0;
    }
    if (inputEnd_) {
        if (tryJoin())
            return true;
        if (!endMarked_) {
            endIndex_.store(ring_->writeIndex(), std::memory_order_release);
            primed_.store(true, std::memory_order_release);
            endMarked_ = true;
        }
        return false;
    }
    bool end = false, rateChanged = false;
    pendingPos_ = pendingFrames_ = 0;
    Mpg123Input& in = joined_ ? *next_ : *input_;
    if (!converter_) {
        pendingFrames_ = in.read(pending_.data(), kChunkFrames, &end, &rateChanged);
    } else {
        auto* conv = static_cast<SDL_AudioStream*>(converter_);
        const std::size_t got = in.read(decodeBuf_.data(), kChunkFrames, &end, &rateChanged);
        if (got)
            SDL_AudioStreamPut(conv, decodeBuf_.data(), static_cast<int>(got * 4));
        if (end) {
            // The resampler keeps its last few input frames back and a
            // flush drops them: push them out with silence, then cut the
            // output to the input's length below.
            std::fill(decodeBuf_.begin(), decodeBuf_.end(), std::int16_t{0});
            SDL_AudioStreamPut(conv, decodeBuf_.data(), static_cast<int>(decodeBuf_.size() * 2));
            SDL_AudioStreamFlush(conv);
        }
        const int avail = SDL_AudioStreamAvailable(conv);
        if (static_cast<std::size_t>(avail) > pending_.size() * 2)
            pending_.resize(static_cast<std::size_t>(avail) / 2);
        const int bytes = SDL_AudioStreamGet(conv, pending_.data(), avail);
        pendingFrames_ = bytes > 0 ? static_cast<std::size_t>(bytes) / 4 : 0;
        const std::uint64_t room = outLimit_ > outFrames_ ? outLimit_ - outFrames_ : 0;
        pendingFrames_ = static_cast<std::size_t>(std::min<std::uint64_t>(pendingFrames_, room));
    }
    outFrames_ += pendingFrames_;
    // A stream whose rate changes midway is not one we play on.
    if (rateChanged)
        end = true;
    if (end)
        inputEnd_ = true;
    return true;
}

void Engine::poll()
{
    takeJoin();
    if (!input_->isOpen() || transport_ != Transport::Playing)
        return;
    const std::uint64_t p = played_.load(std::memory_order_acquire);
    if ((p >> 48) == (epoch_ & 0xFFFF))
        reportPlace(p & kFrameMask, false, false);
    // The whole input is decoded and its tail is in the ring: time for the
    // owner to say what follows.
    if (inputEnd_ && !joined_ && adopted_ && !endingSent_) {
        endingSent_ = true;
        notify(Notification::InputEnding, gen_, {});
    }
    // An input joined on plays to its end, but that end is told once it has
    // been taken as the current input.
    if (adopted_ && endedEpoch_.load(std::memory_order_acquire) == epoch_) {
        // The end is at 400 even when the counted length held a few stray
        // frames that were dropped (not when a rate change ended it early).
        const std::uint64_t played = p & kFrameMask, length = static_cast<std::uint64_t>(lengthFrames_);
        if ((p >> 48) == (epoch_ & 0xFFFF) && played < length && length - played <= 4 * kChunkFrames)
            reportPlace(length, false, false);
        transport_ = Transport::Ended;
        atEnd_ = true;
        run_.store(false, std::memory_order_release);
        notify(Notification::State, gen_, {3});
    }
}

void Engine::reportPlace(std::uint64_t frames, bool forceTimecode, bool forcePosition)
{
    // Nearest step, so that a seek to 300/400 reports 300.
    const auto length = static_cast<std::uint64_t>(lengthFrames_);
    const long offset = length > 0 ? static_cast<long>(std::min<std::uint64_t>(400, (frames * 400 + length / 2) / length)) : 0;
    if (forcePosition || offset != lastOffset_) {
        lastOffset_ = offset;
        notify(Notification::Position, gen_, {static_cast<int>(offset), 400});
    }
    const long long second = static_cast<long long>(frames / kOutputRate);
    if (forceTimecode || second != lastSecond_) {
        lastSecond_ = second;
        const int hundredths = static_cast<int>((frames % kOutputRate) * 100 / kOutputRate);
        notify(Notification::Timecode, gen_,
               {static_cast<int>(second / 3600), static_cast<int>(second % 3600 / 60),
                static_cast<int>(second % 60), hundredths});
    }
}

// ---- audio callback: no locks, no allocation, no I/O ----

void Engine::audioCallback(void* self, std::uint8_t* stream, int len)
{
    static_cast<Engine*>(self)->fillOutput(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

void Engine::applyMarker() noexcept
{
    const std::uint32_t s = markerSeq_.load(std::memory_order_acquire);
    if (s == cbSeq_ || (s & 1))
        return;
    const std::uint64_t index = markerIndex_.load(std::memory_order_relaxed);
    const std::uint64_t base = markerBase_.load(std::memory_order_relaxed);
    const std::uint32_t epoch = markerEpoch_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (markerSeq_.load(std::memory_order_relaxed) != s)
        return; // being rewritten; take it next time
    cbSeq_ = s;
    cbEpoch_ = epoch;
    cbJoinArmed_ = false;
    cbJoinPublish_ = false;
    const std::uint64_t read = ring_->readIndex();
    // Frames of the new place already played count from its base.
    const std::uint64_t from = std::max(read, index);
    cbPos_ = base + (from - index);
    cbDrained_ = 0;
    ring_->setReadIndex(from);
    played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
}

// A join that belongs to the place being played is watched for; one made
// before the newest marker is void, one after a marker not taken yet waits.
void Engine::armJoin() noexcept
{
    const std::uint32_t s = joinSeq_.load(std::memory_order_acquire);
    if (s == cbJoinSeq_ || (s & 1))
        return;
    const std::uint64_t index = joinIndex_.load(std::memory_order_relaxed);
    const std::uint32_t epoch = joinEpochShared_.load(std::memory_order_relaxed);
    const std::uint32_t after = joinMarkerSeq_.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (joinSeq_.load(std::memory_order_relaxed) != s || after != cbSeq_)
        return;
    cbJoinSeq_ = s;
    cbJoinArmed_ = true;
    cbJoinAt_ = index;
    cbJoinEpoch_ = epoch;
}

void Engine::fillOutput(std::int16_t* out, int frames) noexcept
{
    applyMarker();
    armJoin();
    if (cbJoinPublish_) {
        // The block that crossed the join has been handed on: the next
        // input is being heard.
        cbJoinPublish_ = false;
        played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
    }
    std::size_t done = 0;
    if (run_.load(std::memory_order_acquire) && primed_.load(std::memory_order_acquire)) {
        const std::uint64_t read = ring_->readIndex();
        const std::size_t want = std::min(ring_->available(), static_cast<std::size_t>(frames));
        const std::int64_t gl = gainL_.load(std::memory_order_relaxed);
        const std::int64_t gr = gainR_.load(std::memory_order_relaxed);
        while (done < want) {
            std::size_t contiguous = 0;
            const std::int16_t* src = ring_->at(read + done, &contiguous);
            const std::size_t n = std::min(want - done, contiguous);
            std::int16_t* dst = out + done * 2;
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t l = std::clamp<std::int64_t>((src[2 * i] * gl + 32768) >> 16, -32768, 32767);
                const std::int64_t r = std::clamp<std::int64_t>((src[2 * i + 1] * gr + 32768) >> 16, -32768, 32767);
                dst[2 * i] = static_cast<std::int16_t>(l);
                dst[2 * i + 1] = static_cast<std::int16_t>(r);
            }
            done += n;
        }
        ring_->setReadIndex(read + want);
        cbPos_ += want;
        if (cbJoinArmed_ && read + want >= cbJoinAt_) {
            cbJoinArmed_ = false;
            cbJoinPublish_ = true;
            cbEpoch_ = cbJoinEpoch_;
            cbPos_ = read + want - cbJoinAt_;
        } else if (!cbJoinPublish_) {
            played_.store(pack(cbEpoch_, cbPos_), std::memory_order_release);
        }
        // The end counts once the block with the last sample has been
        // handed on and the device has asked twice more.
        if (read + want == endIndex_.load(std::memory_order_acquire)) {
            if (cbDrained_ < 3 && ++cbDrained_ == 3)
                endedEpoch_.store(cbEpoch_, std::memory_order_release);
        } else {
            cbDrained_ = 0;
        }
    }
    if (done < static_cast<std::size_t>(frames))
        std::fill(out + done * 2, out + static_cast<std::size_t>(frames) * 2, std::int16_t{0});

    // Peaks of what was just handed over, in short stretches, each stamped
    // with when it will start to sound relative to this block's start.
    const std::int64_t now = PeakTap::nowNs();
    for (int at = 0; at < frames; at += kPeakFrames) {
        const int end = std::min(frames, at + kPeakFrames);
        std::int32_t peakL = 0, peakR = 0;
        for (int i = at; i < end; ++i) {
            peakL = std::max(peakL, std::abs(static_cast<std::int32_t>(out[2 * i])));
            peakR = std::max(peakR, std::abs(static_cast<std::int32_t>(out[2 * i + 1])));
        }
        peaks_.record(peakL, peakR, now + static_cast<std::int64_t>(at) * 1000000000LL / kOutputRate);
    }
}

} // namespace orlix
