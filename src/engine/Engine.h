#pragma once
#include "engine/AudioOutput.h"
#include "engine/EngineState.h"
#include "engine/Input.h"
#include "engine/PeakTap.h"
#include "engine/Resampler.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orlix {

class FrameRing;
class NetSource;

// What the engine tells its owner, from the decoder thread. A notification
// with gen 0 belongs to no particular input (transport state changes); any
// other gen is that of the InputOpen it belongs to.
struct Notification {
    enum Kind {
        State, Position, Timecode, Duration, Stream, InputError, InputEnding, OutputError, QueueRefused,
        Devices,    // the device list changed
        OutputNews, // text: the output moved to another device, for the user
        StreamNews  // a station's title (text), name (station), bit rate and buffering
    } kind;
    unsigned gen = 0;
    int v[6] = {};
    // InputError, OutputError: why, in the libraries' words; Stream: the
    // format's name; StreamNews: the title (v: bit rate, buffering)
    std::string text;
    std::string station; // StreamNews
};

// Decoding and output: a decoder thread reads the input into a lock-free
// ring; the output's pull callback (SDL's by default) drains it, applies the gains and
// counts what has been played. Commands return at once.
class Engine {
public:
    // The output's rate where the device does not say its own.
    static constexpr int kOutputRate = 44100;
    // The rate the output runs at: the device's own (the default), each
    // song's own (the device opened again between songs of different
    // rates), or a number of hertz.
    static constexpr int kRateDevice = 0, kRateFollow = -1;
    static constexpr int kOutputChannels = 2;
    static void apiVersion(int* major, int* minor)
    {
        *major = 3;
        *minor = 2;
    }

    // Called on the decoder thread with what one turn of its loop has to
    // tell, in order (one hand-over per turn, not one per report).
    using Notify = std::function<void(std::vector<Notification>&&)>;
    explicit Engine(Notify notify, std::unique_ptr<AudioOutput> output = nullptr,
                    OutputChoice format = OutputChoice::Auto);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Whether an output has opened since the engine was made. The device
    // itself is closed while nothing has played for a while and opened
    // again by Play. An engine made while no device opens works all the
    // same; Play tries the device, and one that opens later is used.
    bool outputOpen() const { return outputOk_.load(std::memory_order_acquire); }
    int outputDeviceCount() const;
    const PeakSource* peakSource() const { return outputOpen() ? &peaks_ : nullptr; }

    // An open with the generation of the queued input that is being heard
    // after a gapless join takes it as the current input instead of opening
    // the file again. `cut` silences the output from now until the open is
    // done, so that nothing more of what played is heard.
    void open(const std::string& path, unsigned gen, bool cut = false);
    // What to go on with, without a gap, when the current input's decode
    // ends (reported as InputEnding); empty clears.
    void queueNext(const std::string& path, unsigned gen);
    // The generation of the queued input when the output has played past
    // its join (it is what is heard now), else 0. Any thread; the report
    // of the join may still be on its way.
    unsigned heardJoinGen() const;
    void play();
    void pause();
    void stop();
    void seek(std::uint32_t offset, std::uint32_t range);
    void setEqualizer(const std::uint8_t* bands64); // copied; null = off
    // ReplayGain for this song (heard within a block) and every one after.
    void setReplayGain(const GainSetting& setting);
    // What the song at path stores of its gain, as its facts tell it; the
    // song playing hears a change within a block.
    void setStoredGain(const std::string& path, const StoredGain& stored);
    void setPriority(int priority);
    // Q16 gains, taken by the next audio callback.
    void setGains(std::int32_t left, std::int32_t right);
    // The device chosen by name (empty = the system default) and the rate.
    // A chosen device that is not there plays on the default until it is.
    void setOutput(const std::string& device, int rate);
    // Asks for the device list again; a Devices report follows a change.
    void listDevices();
    // The devices as last listed on the decoder thread, and the one opened
    // last (empty: the system default). Any thread; neither waits on a device.
    std::vector<std::string> devices() const;
    std::string deviceInUse() const;
    // The rate the output opened at last.
    int outputRate() const { return cbRate_.load(std::memory_order_relaxed); }
    // The output's sample format; an open output opens again in it.
    void setOutputFormat(OutputChoice format);

private:
    struct Command {
        enum Kind { Open, QueueNext, Play, Pause, Stop, Seek, Equalizer, Priority, Gain, Stored, Output, ListDevices, Format, Quit } kind;
        std::string path;
        unsigned gen = 0;
        std::uint32_t a = 0, b = 0;
        bool on = false;
        std::array<std::uint8_t, 64> bands{};
        bool hushes = false; // counted in hush_ until handled
        orlix::StoredGain stored{};
    };
    enum class Transport { Stopped, Playing, Paused, Ended };

    void post(Command c);
    void decoderMain();
    void handle(const Command& c);
    void doOpen(const Command& c);
    void doQueueNext(const Command& c);
    bool useRate(long rate);
    bool tryJoin();
    void takeJoin();
    void restartAtPlayed();
    void doPlay();
    void doPause();
    void doStop();
    void doSeek(std::uint32_t offset, std::uint32_t range);
    void applyHeldSeek();
    void doPriority(int priority);
    void doStoredGain(const Command& c);
    void doEqualizer(const Command& c);
    void doGain(const Command& c);
    std::int64_t restart(std::int64_t sample);
    bool decodeStep();
    void poll();
    void reportPlace(std::uint64_t frames, bool forceTimecode, bool forcePosition);
    void sendStreamInfo();
    void openStreamEntry(const std::string& url);
    void startStream();
    void streamTurn();
    void streamFailed(const std::string& why);
    void sendNews();
    bool streamWaiting() const;
    void notify(Notification::Kind k, unsigned gen, std::initializer_list<int> v);
    bool openDevice();
    bool tryDevice();
    void closeDevice();
    void doOutput(const Command& c);
    void takeDeviceEvents();
    void refreshDevices();
    bool listed(const std::string& device) const;
    void useOutputRate(int rate);
    std::int64_t playedSample() const;
    void news(std::string text);

    static void audioCallback(void* self, std::uint8_t* stream, int len);
    void fillOutput(std::uint8_t* out, int frames) noexcept;
    void writeOut(const float* in, std::uint8_t* out, int frames) noexcept;
    void applyMarker() noexcept;
    void armJoin() noexcept;

    Notify notify_;
    std::vector<Notification> outbox_; // decoder thread
    std::vector<Notification> newsbox_; // decoder thread: OutputNews, after the rest
    std::unique_ptr<AudioOutput> output_; // constructor, then decoder thread
    std::atomic<bool> outputOk_{false};
    std::atomic<int> deviceCount_{0};
    OutputChoice choice_ = OutputChoice::Auto; // decoder thread
    // What the output opened with: written by its open before the first
    // pull, read by the callback.
    OutputFormat opened_;
    std::string deviceError_;   // why the last open failed (the library's words)
    bool deviceFailing_ = false; // logged once per run of failed opens
    // Decoder thread: the device chosen, the rate setting, the device opened
    // last (empty: the default), and whether the fall-back was said.
    std::string wantDevice_;
    int rateMode_ = kRateDevice;
    std::string usingDevice_;
    bool fallbackSaid_ = false;
    int outRate_ = kOutputRate; // what the ring holds
    std::chrono::steady_clock::time_point lostAt_{};
    // The device list and the device in use, for any thread.
    mutable std::mutex devicesMutex_;
    std::vector<std::string> deviceList_;
    std::string inUse_;
    std::atomic<int> cbRate_{kOutputRate}; // the open output's rate
    PeakTap peaks_;
    std::unique_ptr<FrameRing> ring_;

    // Command queue, GUI thread to decoder thread.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Command> queue_;
    std::thread thread_;

    // Decoder thread only.
    // The input being heard, and the one the decoder went on into after
    // a gapless join (until the join is heard).
    std::unique_ptr<Input> input_, next_;
    // The current input is an internet stream: its address, and its
    // source while it fills before the decoder opens on it (a Stop closes
    // the connection; Play makes a new one).
    std::string streamUrl_;
    std::unique_ptr<NetSource> connecting_;
    std::string newsTitle_, newsStation_;
    int newsBitrate_ = -1, newsBuffering_ = -2;
    bool joined_ = false;
    std::string joinedPath_;
    unsigned nextGen_ = 0;
    std::int64_t nextLengthFrames_ = 0;
    std::uint32_t joinEpoch_ = 0;
    std::string queuedPath_;
    unsigned queuedGen_ = 0;
    bool joinHeld_ = false; // the queued input is at another rate: not joined
    bool adopted_ = true;     // the heard input came by open, not only by a join
    bool endingSent_ = false;
    std::uint32_t epochCount_ = 0;
    Resampler resampler_;
    bool resampling_ = false; // the input is not at the output rate
    Transport transport_ = Transport::Stopped;
    std::chrono::steady_clock::time_point playedAt_;      // last turn while playing
    std::chrono::steady_clock::time_point deviceTriedAt_; // last try to open the device
    unsigned gen_ = 0;
    std::uint32_t epoch_ = 0;
    std::int64_t lengthFrames_ = 0; // at the output rate
    bool inputEnd_ = false;
    bool atEnd_ = false; // played to the end, not moved since
    bool ringFull_ = false;
    std::uint64_t outFrames_ = 0, outLimit_ = 0; // output-rate frames decoded, and the input's end
    int waitUs_ = 200000;
    bool endMarked_ = false;
    bool streamInfoSent_ = false;
    std::uint64_t primedAt_ = 0;
    std::vector<float> decodeBuf_;
    std::vector<float> pending_;
    std::size_t pendingPos_ = 0, pendingFrames_ = 0;
    bool seekHeld_ = false; // the newest seek, waiting for room in the ring
    std::uint32_t heldOffset_ = 0, heldRange_ = 0;
    long lastOffset_ = -1;
    long long lastSecond_ = -1;

    // Shared with the audio callback (atomics only).
    std::atomic<bool> run_{false};
    std::atomic<bool> primed_{false};
    // Stops, pauses and cutting opens posted but not handled yet: the
    // callback plays silence meanwhile, so a press is heard at once even
    // while the decoder thread is busy.
    std::atomic<int> hush_{0};
    std::atomic<std::int32_t> gainL_{65536}, gainR_{65536};
    std::atomic<std::uint64_t> endIndex_{~0ull};
    // A seek or a new input: frames before markerIndex_ are stale, the
    // frames after it start at markerBase_. Published under a sequence count.
    std::atomic<std::uint32_t> markerSeq_{0};
    std::atomic<std::uint64_t> markerIndex_{0};
    std::atomic<std::uint64_t> markerBase_{0};
    std::atomic<std::uint32_t> markerEpoch_{0};
    // A gapless join: from joinIndex_ on the frames are the next input's,
    // counted from 0 under their own epoch. Valid only after the marker
    // with sequence joinMarkerSeq_; published under its own sequence count.
    std::atomic<std::uint32_t> joinSeq_{0};
    std::atomic<std::uint64_t> joinIndex_{0};
    std::atomic<std::uint32_t> joinEpochShared_{0};
    std::atomic<unsigned> joinGenShared_{0};
    std::atomic<std::uint32_t> joinMarkerSeq_{0};
    // epoch << 48 | frames played into the device since the input's start.
    std::atomic<std::uint64_t> played_{0};
    std::atomic<std::uint32_t> endedEpoch_{~0u};

    // Audio callback only.
    std::uint32_t cbSeq_ = 0;
    std::uint32_t cbEpoch_ = 0;
    std::uint64_t cbPos_ = 0;
    int cbDrained_ = 0;
    std::uint32_t cbJoinSeq_ = 0;
    bool cbJoinArmed_ = false;
    std::uint64_t cbJoinAt_ = 0;
    std::uint32_t cbJoinEpoch_ = 0;
    bool cbJoinPublish_ = false;
    std::uint32_t cbNoise_ = 0x9E3779B9u; // the dither's random numbers
};

} // namespace orlix
