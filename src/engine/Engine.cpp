#include "engine/Engine.h"
#include "engine/EngineDetail.h"
#include "engine/EngineLog.h"
#include "engine/FrameRing.h"
#include "engine/IcyMeta.h"
#include "engine/NetSource.h"
#include "engine/SdlOutput.h"
#include "files/Where.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>

namespace orlix {

using namespace enginedetail;

namespace {
// The file's name without its folder and extension: what a sound server
// shows for the stream.
std::string streamName(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}
} // namespace

Engine::Engine(Notify notify, std::unique_ptr<AudioOutput> output, OutputChoice format)
    : notify_(std::move(notify)), output_(output ? std::move(output) : std::make_unique<SdlOutput>()),
      choice_(format),
      ring_(std::make_unique<FrameRing>(kRingFrames)),
      input_(std::make_unique<Input>()), next_(std::make_unique<Input>())
{
    decodeBuf_.resize(kChunkFrames * 2);
    pending_.resize(kChunkFrames * 2 * 6);

    // Without a device the engine still runs: Play tries again.
    tryDevice();
    refreshDevices();
    playedAt_ = deviceTriedAt_ = std::chrono::steady_clock::now();
    thread_ = std::thread(&Engine::decoderMain, this);
}

// Opens the device; the output brings up its library again after a
// failure: a driver that failed may be there now (a sound server started
// later).
// The chosen device when it is listed, else (or when it will not open)
// the system default, which is said once until the chosen one is back.
bool Engine::openDevice()
{
    OutputFormat want;
    want.rate = rateMode_ == kRateDevice ? 0
              : rateMode_ == kRateFollow ? (input_->isOpen() ? static_cast<int>(input_->rate()) : outRate_)
                                         : rateMode_;
    want.channels = kOutputChannels;
    want.blockFrames = kDeviceFrames;
    switch (choice_) {
    case OutputChoice::Auto:
        want.sample = OutputFormat::F32;
        want.deviceChooses = true;
        break;
    case OutputChoice::F32: want.sample = OutputFormat::F32; break;
    case OutputChoice::S32: want.sample = OutputFormat::S32; break;
    case OutputChoice::S16: want.sample = OutputFormat::S16; break;
    }
    std::string device = listed(wantDevice_) ? wantDevice_ : std::string();
    bool ok = output_->open(want, device, &Engine::audioCallback, this, &opened_);
    if (!ok && !device.empty()) {
        qCWarning(lcEngine, "cannot open the sound device %s: %s", device.c_str(), output_->error().c_str());
        device.clear();
        ok = output_->open(want, device, &Engine::audioCallback, this, &opened_);
    }
    if (!ok) {
        deviceError_ = output_->error();
        return false;
    }
    if (deviceCount_.load(std::memory_order_relaxed) == 0)
        deviceCount_.store(std::max<int>(1, static_cast<int>(output_->devices().size())), std::memory_order_relaxed);
    outputOk_.store(true, std::memory_order_release);
    if (!wantDevice_.empty() && device.empty() && !fallbackSaid_) {
        fallbackSaid_ = true;
        news("Sound device " + wantDevice_ + " is not there: playing on the system default");
    } else if (!device.empty() && fallbackSaid_) {
        fallbackSaid_ = false;
        news("Sound device " + device + " is back");
    }
    usingDevice_ = device;
    {
        std::lock_guard lk(devicesMutex_);
        inUse_ = device;
    }
    // A rate the device runs at that is not believed is not used.
    const int rate = opened_.rate >= 8000 && opened_.rate <= 768000 ? opened_.rate : want.rate > 0 ? want.rate : kOutputRate;
    if (rate != opened_.rate)
        qCWarning(lcEngine, "the sound device reports %d Hz; taken as %d Hz", opened_.rate, rate);
    cbRate_.store(rate, std::memory_order_relaxed);
    peaks_.setLatencyNs(static_cast<std::int64_t>(opened_.blockFrames) * 1000000000LL / rate);
    useOutputRate(rate);
    return true;
}

// Told after the rest of the turn's reports, so that the stream line
// written as a song starts does not cover it at once.
void Engine::news(std::string text)
{
    qCInfo(lcEngine, "%s", text.c_str());
    Notification n{Notification::OutputNews, 0, {}, std::move(text)};
    newsbox_.push_back(std::move(n));
}

// The input sample next to be played (the place the callback has reached).
std::int64_t Engine::playedSample() const
{
    std::uint64_t frames = markerBase_.load(std::memory_order_relaxed);
    const std::uint64_t p = played_.load(std::memory_order_acquire);
    if ((p >> 48) == (epoch_ & 0xFFFF))
        frames = p & kFrameMask;
    return std::min(static_cast<std::int64_t>(frames) * input_->rate() / outRate_, input_->lengthSamples());
}

// The output now runs at `rate`: what is in the ring was made for the old
// one, so the song is decoded again from the place heard, for the new one.
void Engine::useOutputRate(int rate)
{
    if (rate == outRate_)
        return;
    if (!input_->isOpen()) {
        outRate_ = rate;
        return;
    }
    const std::int64_t sample = playedSample();
    const bool ended = transport_ == Transport::Ended && atEnd_;
    outRate_ = rate;
    lengthFrames_ = input_->lengthSamples() * outRate_ / input_->rate();
    useRate(input_->rate());
    if (ended)
        return; // Play starts it again from the start
    const std::int64_t at = restart(sample);
    if (adopted_)
        reportPlace(static_cast<std::uint64_t>(at * outRate_ / input_->rate()), false, false);
}

bool Engine::listed(const std::string& device) const
{
    if (device.empty())
        return false;
    std::lock_guard lk(devicesMutex_);
    return std::find(deviceList_.begin(), deviceList_.end(), device) != deviceList_.end();
}

// Lists the devices again; a change is reported.
void Engine::refreshDevices()
{
    std::vector<std::string> names = output_->devices();
    {
        std::lock_guard lk(devicesMutex_);
        if (names == deviceList_)
            return;
        deviceList_ = std::move(names);
    }
    notify(Notification::Devices, 0, {});
}

std::vector<std::string> Engine::devices() const
{
    std::lock_guard lk(devicesMutex_);
    return deviceList_;
}

std::string Engine::deviceInUse() const
{
    std::lock_guard lk(devicesMutex_);
    return inUse_;
}

void Engine::setOutput(const std::string& device, int rate)
{
    post({Command::Output, device, 0, static_cast<std::uint32_t>(rate), 0, false, {}});
}

void Engine::listDevices() { post({Command::ListDevices, {}, 0, 0, 0, false, {}}); }

// Another device or rate: an open output opens again with it at once, and
// what is queued in the ring plays on there.
void Engine::doOutput(const Command& c)
{
    const int rate = static_cast<int>(c.a);
    if (c.path == wantDevice_ && rate == rateMode_)
        return;
    if (c.path != wantDevice_)
        fallbackSaid_ = false;
    wantDevice_ = c.path;
    rateMode_ = rate;
    if (!output_->isOpen())
        return;
    closeDevice();
    deviceTriedAt_ = std::chrono::steady_clock::now();
    tryDevice();
}

// SDL reports every device once at start-up as added. The loss of the one
// in use: its thread hands nothing on any more, and the output opens again
// at once on what is there (the system default, or the chosen device now
// that it may be another), else it is tried again as for a failed open.
// The chosen device coming back: the output moves onto it.
void Engine::takeDeviceEvents()
{
    bool changed = false, lost = false, back = false;
    for (const DeviceEvent& e : output_->takeEvents()) {
        changed = true;
        if (e.kind == DeviceEvent::Removed && e.wasOpen)
            lost = true;
        if (e.kind == DeviceEvent::Added && !wantDevice_.empty() && e.name == wantDevice_)
            back = true;
    }
    if (!changed)
        return;
    refreshDevices();
    const auto now = std::chrono::steady_clock::now();
    if (lost) {
        qCWarning(lcEngine, "the sound device in use went away");
        closeDevice();
        if (!usingDevice_.empty() && usingDevice_ == wantDevice_ && !listed(wantDevice_) && !fallbackSaid_) {
            fallbackSaid_ = true;
            news("Sound device " + wantDevice_ + " went away: playing on the system default");
        }
        // A device that goes away as soon as it opens is not opened again
        // at once each time: once a second at most.
        const bool again = now - lostAt_ < std::chrono::milliseconds(kDeviceRetryMs);
        lostAt_ = now;
        if (transport_ == Transport::Playing && !again) {
            deviceTriedAt_ = now;
            tryDevice();
        } else {
            deviceTriedAt_ = now;
        }
    } else if (back && output_->isOpen() && usingDevice_ != wantDevice_) {
        closeDevice();
        deviceTriedAt_ = now;
        tryDevice();
    }
}

// Logs a failure once, not at every retry of a device that stays away.
bool Engine::tryDevice()
{
    if (openDevice()) {
        if (deviceFailing_)
            qCInfo(lcEngine, "the sound output has opened");
        deviceFailing_ = false;
        return true;
    }
    if (!deviceFailing_)
        qCWarning(lcEngine, "cannot open the sound output: %s", deviceError_.c_str());
    deviceFailing_ = true;
    return false;
}

// Everything handed to the device has sounded by now, and its last blocks
// were silence, so the meters rest at zero.
void Engine::closeDevice()
{
    output_->close();
    // No callback runs now: a jump made since is taken here instead.
    applyMarker();
}

Engine::~Engine()
{
    if (thread_.joinable()) {
        post({Command::Quit, {}, 0, 0, 0, false, {}});
        thread_.join();
    }
    output_.reset();
}

int Engine::outputDeviceCount() const { return outputOpen() ? deviceCount_.load(std::memory_order_relaxed) : 0; }

void Engine::post(Command c)
{
    if (!thread_.joinable())
        return;
    if (c.hushes)
        hush_.fetch_add(1, std::memory_order_release);
    {
        std::lock_guard lk(mutex_);
        queue_.push_back(std::move(c));
    }
    wake_.notify_one();
}

void Engine::open(const std::string& path, unsigned gen, bool cut)
{
    post({Command::Open, path, gen, 0, 0, false, {}, cut});
}
void Engine::queueNext(const std::string& path, unsigned gen)
{
    post({Command::QueueNext, path, gen, 0, 0, false, {}});
}
void Engine::play() { post({Command::Play, {}, 0, 0, 0, false, {}}); }
void Engine::pause() { post({Command::Pause, {}, 0, 0, 0, false, {}, true}); }
void Engine::stop() { post({Command::Stop, {}, 0, 0, 0, false, {}, true}); }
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
void Engine::setReplayGain(const GainSetting& setting)
{
    Command c{Command::Gain, {}, 0, static_cast<std::uint32_t>(setting.mode), 0, setting.preventClipping, {}};
    // The preamp in hundredths of a dB, offset so that it fits unsigned.
    c.b = static_cast<std::uint32_t>(std::lround(setting.preampDb * 100) + 100000);
    post(std::move(c));
}
void Engine::setStoredGain(const std::string& path, const StoredGain& stored)
{
    Command c{Command::Stored, path};
    c.stored = stored;
    post(std::move(c));
}
void Engine::setGains(std::int32_t left, std::int32_t right)
{
    gainL_.store(left, std::memory_order_relaxed);
    gainR_.store(right, std::memory_order_relaxed);
}

void Engine::setOutputFormat(OutputChoice format)
{
    post({Command::Format, {}, 0, static_cast<std::uint32_t>(format), 0, false, {}});
}

void Engine::notify(Notification::Kind k, unsigned gen, std::initializer_list<int> v)
{
    Notification n{k, gen, {}, {}, {}};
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
                if (streamWaiting()) // a stream filling: looked at 20 times a second
                    wake_.wait_for(lk, std::chrono::milliseconds(50));
                else if (seekHeld_
                    || (input_->isOpen() && !inputEnd_
                        && (!primed_.load(std::memory_order_relaxed)
                            || ring_->consumerIndex() < markerIndex_.load(std::memory_order_relaxed))))
                    wake_.wait_for(lk, std::chrono::milliseconds(2));
                else if (transport_ == Transport::Playing)
                    wake_.wait_for(lk, std::chrono::microseconds(waitUs_));
                else if (output_->isOpen())
                    wake_.wait_until(lk, playedAt_ + std::chrono::milliseconds(kIdleCloseMs),
                                     [this] { return !queue_.empty(); });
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
            if (cmds[i].hushes)
                hush_.fetch_sub(1, std::memory_order_release);
        }
        applyHeldSeek();
        poll();
        streamTurn();
        takeDeviceEvents();
        const auto now = std::chrono::steady_clock::now();
        if (transport_ == Transport::Playing) {
            playedAt_ = now;
            // The device would not open at Play (the sound server away, say):
            // the song waits for it, and it is tried again now and then.
            if (!output_->isOpen() && now - deviceTriedAt_ >= std::chrono::milliseconds(kDeviceRetryMs)) {
                deviceTriedAt_ = now;
                tryDevice();
            }
        } else if (output_->isOpen() && now - playedAt_ >= std::chrono::milliseconds(kIdleCloseMs)) {
            closeDevice();
        }
        std::move(newsbox_.begin(), newsbox_.end(), std::back_inserter(outbox_));
        newsbox_.clear();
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
    case Command::Gain: doGain(c); break;
    case Command::Stored: doStoredGain(c); break;
    case Command::Priority: doPriority(static_cast<int>(c.a)); break;
    case Command::Output: doOutput(c); break;
    case Command::ListDevices: refreshDevices(); break;
    case Command::Format:
        if (static_cast<OutputChoice>(c.a) == choice_)
            break;
        choice_ = static_cast<OutputChoice>(c.a);
        if (output_->isOpen()) {
            closeDevice();
            tryDevice();
        }
        break;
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
        notify(Notification::Duration, gen_, {static_cast<int>(input_->lengthSamples() / rate),
                                              static_cast<int>(input_->lengthSamples() * 1000 / rate)});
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
    connecting_.reset();
    if (isStream(c.path)) {
        openStreamEntry(c.path);
        return;
    }
    streamUrl_.clear();
    const bool ok = input_->open(c.path);
    output_->setStreamName(streamName(c.path));
    const long rate = ok ? input_->rate() : 0;
    // Following the songs' rates: the device opens again at this one's,
    // once it is decoded from the start below.
    bool reopen = false;
    if (ok && rateMode_ == kRateFollow && rate != outRate_ && rate >= 8000 && rate <= 768000) {
        reopen = output_->isOpen();
        if (reopen)
            closeDevice();
        outRate_ = static_cast<int>(rate);
    }
    lengthFrames_ = ok ? input_->lengthSamples() * outRate_ / rate : 0;
    const bool rateOk = ok && useRate(rate);
    restart(0);
    queuedPath_.clear(); // also the one a join in the ring had taken
    if (!rateOk) {
        Notification e{Notification::InputError, gen_, {}, {}, {}};
        e.text = ok ? "cannot resample " + std::to_string(rate) + " Hz" : input_->error();
        outbox_.push_back(std::move(e));
        input_->close();
        transport_ = Transport::Stopped;
        notify(Notification::State, gen_, {int(EngineState::Stopped)});
        return;
    }
    if (transport_ == Transport::Ended)
        transport_ = Transport::Stopped;
    notify(Notification::Duration, gen_, {static_cast<int>(input_->lengthSamples() / rate),
                                          static_cast<int>(input_->lengthSamples() * 1000 / rate)});
    reportPlace(0, true, true);
    if (reopen && transport_ == Transport::Playing) {
        deviceTriedAt_ = std::chrono::steady_clock::now();
        tryDevice();
    }
    if (transport_ == Transport::Playing) {
        sendStreamInfo();
        run_.store(true, std::memory_order_release);
    }
}

// The equalizer works inside the decoder, so what is already in the ring
// was decoded without the new setting. Decode again from the next frame to
// be played: exact seeking makes the seam inaudible, and the change is heard
// within a device block instead of a whole ring later.
void Engine::doEqualizer(const Command& c)
{
    input_->setEqualizer(c.on ? c.bands.data() : nullptr);
    next_->setEqualizer(c.on ? c.bands.data() : nullptr);
    // A stream cannot decode again: the change is heard once the ring is.
    if (!input_->isOpen() || transport_ == Transport::Ended || input_->stream())
        return;
    restartAtPlayed();
}

void Engine::doGain(const Command& c)
{
    GainSetting g;
    g.mode = static_cast<GainMode>(std::min<std::uint32_t>(c.a, 2));
    g.preampDb = (static_cast<double>(c.b) - 100000) / 100.0;
    g.preventClipping = c.on;
    input_->setGainSetting(g);
    next_->setGainSetting(g);
    if (!input_->isOpen() || transport_ == Transport::Ended || input_->stream())
        return;
    restartAtPlayed();
}

void Engine::doStoredGain(const Command& c)
{
    next_->setStoredGain(c.path, c.stored);
    if (input_->setStoredGain(c.path, c.stored) && transport_ != Transport::Ended)
        restartAtPlayed();
}

// Decodes again from the next frame to be played.
void Engine::restartAtPlayed() { restart(playedSample()); }

void Engine::doPlay()
{
    const bool stream = !streamUrl_.empty();
    if ((!input_->isOpen() && !stream) || transport_ == Transport::Playing)
        return;
    if (!output_->isOpen()) {
        deviceTriedAt_ = std::chrono::steady_clock::now();
        // No output has ever opened: say so and stay as we are; the next
        // Play tries again. One that worked before is waited for (the sound
        // server restarting, say) and tried again while playing.
        if (!tryDevice() && !outputOk_.load(std::memory_order_relaxed)) {
            Notification e{Notification::OutputError, 0, {}, deviceError_, {}};
            outbox_.push_back(std::move(e));
            return;
        }
    }
    if (stream) {
        // A stream that came to an end is fetched anew; a paused one
        // takes bytes again (over a new connection if the station dropped it).
        if (transport_ == Transport::Ended) {
            input_->close();
            restart(0);
        }
        if (!input_->isOpen() && !connecting_)
            startStream();
        if (connecting_)
            connecting_->setPaused(false);
        if (NetSource* s = input_->stream())
            s->setPaused(false);
    } else if (transport_ == Transport::Ended && atEnd_) {
        // Played to the end and not moved since: from the start again.
        reportPlace(static_cast<std::uint64_t>(restart(0) * outRate_ / input_->rate()), true, true);
    }
    transport_ = Transport::Playing;
    run_.store(input_->isOpen(), std::memory_order_release);
    notify(Notification::State, 0, {int(EngineState::Playing)});
    if (!streamInfoSent_ && input_->isOpen())
        sendStreamInfo();
}

void Engine::doPause()
{
    if (transport_ != Transport::Playing)
        return;
    transport_ = Transport::Paused;
    run_.store(false, std::memory_order_release);
    // A stream stops taking bytes: the station may drop us meanwhile.
    if (connecting_)
        connecting_->setPaused(true);
    if (NetSource* s = input_->stream())
        s->setPaused(true);
    notify(Notification::State, 0, {int(EngineState::Paused)});
}

// Stop always goes back to the start, also when already stopped (a seek
// while stopped moved the place); the state is reported only on a change.
void Engine::doStop()
{
    if (transport_ != Transport::Stopped) {
        transport_ = Transport::Stopped;
        run_.store(false, std::memory_order_release);
        notify(Notification::State, 0, {int(EngineState::Stopped)});
    }
    seekHeld_ = false;
    if (!streamUrl_.empty()) {
        // The connection closes; Play makes a new one.
        connecting_.reset();
        input_->close();
        restart(0);
        reportPlace(0, true, true);
        sendNews();
        return;
    }
    if (input_->isOpen())
        reportPlace(static_cast<std::uint64_t>(restart(0) * outRate_ / input_->rate()), true, true);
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
    if (!input_->isOpen() || input_->stream())
        return;
    const auto len = static_cast<std::uint64_t>(input_->lengthSamples());
    // offset * len / range in two parts: a long file with a fine range
    // overflows the plain product.
    offset = std::min(offset, range);
    const std::int64_t sample
        = range ? static_cast<std::int64_t>(len / range * offset + len % range * offset / range) : 0;
    const std::int64_t at = restart(sample);
    reportPlace(static_cast<std::uint64_t>(at * outRate_ / input_->rate()), true, false);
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
    notify(Notification::Stream, gen_, {i.level, i.layer, i.bitrate, i.frequency, i.mode, i.channels});
    outbox_.back().text = i.format;
    streamInfoSent_ = true;
}

// Drops what is queued and decodes from `sample` on; the callback skips the
// stale frames when it sees the new marker. Returns where it decodes from:
// a seek that fails goes to the start, and failing that the input ends.
std::int64_t Engine::restart(std::int64_t sample)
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
    // With nothing to go on with, the owner is asked again at the new end.
    if (queuedPath_.empty())
        endingSent_ = false;
    pendingPos_ = pendingFrames_ = 0;
    ringFull_ = false;
    atEnd_ = false;
    inputEnd_ = false;
    endMarked_ = false;
    primed_.store(false, std::memory_order_relaxed);
    endIndex_.store(~0ull, std::memory_order_relaxed);
    joinHeld_ = false;
    if (resampling_)
        resampler_.reset(resampler_.inRate(), outRate_);
    std::uint64_t base = 0;
    if (input_->isOpen() && !input_->stream()) {
        if (!input_->seek(sample)) {
            qCWarning(lcEngine, "%s: cannot seek to sample %lld: %s", input_->path().c_str(),
                      static_cast<long long>(sample), input_->error().c_str());
            const bool startOk = sample != 0 && input_->seek(0);
            if (!startOk) {
                qCWarning(lcEngine, "%s: cannot go back to the start either; the song ends here",
                          input_->path().c_str());
                inputEnd_ = true;
            }
            sample = 0;
        }
        base = static_cast<std::uint64_t>(sample * outRate_ / input_->rate());
    }
    outFrames_ = base;
    // A stream's length is not known: it goes on while the station sends.
    outLimit_ = !streamUrl_.empty() ? ~0ull : static_cast<std::uint64_t>(std::max<std::int64_t>(lengthFrames_, 0));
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
    if (!output_->isOpen())
        applyMarker(); // no callback to take it
    return sample;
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
    // A stream is read only while its buffer holds enough: the decoder
    // thread never waits on the network.
    if (!joined_ && input_->stream() && !input_->stream()->readable())
        return false;
    bool end = false, rateChanged = false;
    pendingPos_ = pendingFrames_ = 0;
    Input& in = joined_ ? *next_ : *input_;
    if (!resampling_) {
        pendingFrames_ = in.read(pending_.data(), kChunkFrames, &end, &rateChanged);
    } else {
        const std::size_t got = in.read(decodeBuf_.data(), kChunkFrames, &end, &rateChanged);
        resampler_.push(decodeBuf_.data(), got);
        if (end || rateChanged)
            resampler_.finish();
        // All there is: after the end nothing may stay behind.
        for (;;) {
            if (pending_.size() / 2 - pendingFrames_ < kChunkFrames)
                pending_.resize(pending_.size() + kChunkFrames * 2);
            const std::size_t n = resampler_.pull(pending_.data() + pendingFrames_ * 2,
                                                  pending_.size() / 2 - pendingFrames_);
            pendingFrames_ += n;
            if (n == 0)
                break;
        }
        const std::uint64_t room = outLimit_ > outFrames_ ? outLimit_ - outFrames_ : 0;
        pendingFrames_ = static_cast<std::size_t>(std::min<std::uint64_t>(pendingFrames_, room));
    }
    outFrames_ += pendingFrames_;
    // A stream whose rate changes midway is not one we play on.
    if (rateChanged) {
        qCWarning(lcEngine, "%s: the sample rate changes after %.2f s; the song ends there", in.path().c_str(),
                  static_cast<double>(outFrames_) / outRate_);
        end = true;
    } else if (end && streamUrl_.empty() && outFrames_ + static_cast<std::uint64_t>(outRate_ / 2) < outLimit_) {
        // The file shrank since it was opened, or damage swallowed a stretch.
        qCWarning(lcEngine, "%s: the stream ends after %.2f s of %.2f s", in.path().c_str(),
                  static_cast<double>(outFrames_) / outRate_, static_cast<double>(outLimit_) / outRate_);
    }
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
        queuedPath_.clear(); // came too late to be joined
        run_.store(false, std::memory_order_release);
        notify(Notification::State, gen_, {int(EngineState::Ended)});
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
    const auto rate = static_cast<std::uint64_t>(outRate_);
    const long long second = static_cast<long long>(frames / rate);
    if (forceTimecode || second != lastSecond_) {
        lastSecond_ = second;
        const int hundredths = static_cast<int>((frames % rate) * 100 / rate);
        notify(Notification::Timecode, gen_,
               {static_cast<int>(second / 3600), static_cast<int>(second % 3600 / 60),
                static_cast<int>(second % 60), hundredths});
    }
}

} // namespace orlix

namespace orlix {

void Engine::openStreamEntry(const std::string& url)
{
    input_->close();
    streamUrl_ = url;
    output_->setStreamName(streamName(url));
    lengthFrames_ = 0;
    restart(0);
    queuedPath_.clear();
    if (transport_ == Transport::Ended)
        transport_ = Transport::Stopped;
    newsTitle_.clear();
    newsStation_.clear();
    newsBitrate_ = -1;
    newsBuffering_ = -2;
    notify(Notification::Duration, gen_, {0, 0});
    reportPlace(0, true, true);
    // Connected only when it is to be heard.
    if (transport_ == Transport::Playing)
        startStream();
}

void Engine::startStream()
{
    connecting_ = std::make_unique<NetSource>(streamUrl_);
    newsBuffering_ = -2;
    sendNews();
}

bool Engine::streamWaiting() const
{
    if (connecting_)
        return true;
    const NetSource* s = input_->stream();
    return s && !joined_ && s->buffering() >= 0;
}

void Engine::streamFailed(const std::string& why)
{
    qCWarning(lcEngine, "%s: %s", streamUrl_.c_str(), why.c_str());
    connecting_.reset();
    input_->close();
    streamUrl_.clear();
    run_.store(false, std::memory_order_release);
    restart(0);
    Notification e{Notification::InputError, gen_, {}, why, {}};
    outbox_.push_back(std::move(e));
    transport_ = Transport::Stopped;
    notify(Notification::State, gen_, {int(EngineState::Stopped)});
}

// One turn's look at the stream: the pre-buffer filling, the decoder to
// open once it is in, the station's news, and a failure for good.
void Engine::streamTurn()
{
    if (streamUrl_.empty())
        return;
    if (connecting_) {
        if (connecting_->failed()) {
            streamFailed(connecting_->failure());
            return;
        }
        if (!connecting_->readable()) {
            sendNews();
            return;
        }
        if (!input_->openStream(std::move(connecting_), streamUrl_)) {
            streamFailed(input_->error());
            return;
        }
        const long rate = input_->rate();
        if (!useRate(rate)) {
            streamFailed("cannot resample " + std::to_string(rate) + " Hz");
            return;
        }
        restart(0);
        reportPlace(0, true, true);
        if (transport_ == Transport::Playing) {
            sendStreamInfo();
            run_.store(true, std::memory_order_release);
        }
        sendNews();
        return;
    }
    NetSource* s = input_->stream();
    if (!s || joined_)
        return;
    if (s->failed() && s->available() == 0) {
        streamFailed(s->failure());
        return;
    }
    sendNews();
}

void Engine::sendNews()
{
    NetSource* s = connecting_ ? connecting_.get() : input_->stream();
    std::string title = newsTitle_;
    int buffering = -1, bitrate = 0;
    std::string station = newsStation_;
    if (s) {
        // The newest of the station's word and the stream's own.
        std::string t;
        if (s->takeTitle(&t))
            title = t;
        if (input_->stream() == s && input_->takeStreamTitle(&t))
            title = cleanStationText(t);
        buffering = s->buffering();
        station = s->station();
        bitrate = s->bitrate();
        if (bitrate == 0 && input_->stream() == s)
            bitrate = input_->info().bitrate;
    }
    if (title == newsTitle_ && station == newsStation_ && bitrate == newsBitrate_ && buffering == newsBuffering_)
        return;
    newsTitle_ = title;
    newsStation_ = station;
    newsBitrate_ = bitrate;
    newsBuffering_ = buffering;
    Notification n{Notification::StreamNews, gen_, {bitrate, buffering}, title, station};
    outbox_.push_back(std::move(n));
}

} // namespace orlix
