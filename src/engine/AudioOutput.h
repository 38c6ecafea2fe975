#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace orlix {

// The sound device, seen by the engine: opened with a format on a device,
// it pulls blocks from a callback on a thread of its own until closed.
struct OutputFormat {
    enum Sample { S16, S32, F32 } sample = S16;
    // The device may answer with the widest of the three it takes (F32,
    // S32, S16 in that order), `sample` being the widest wanted; else the
    // library converts to `sample` whatever the device takes.
    bool deviceChooses = false;
    int rate = 44100; // 0 asks for the device's own rate
    int channels = 2;
    int blockFrames = 2048;
};

struct DeviceEvent {
    enum Kind { Added, Removed } kind = Added;
    std::string name; // added: the device's name; removed: empty when unknown
    bool wasOpen = false; // removed: it was the device in use
};

class AudioOutput {
public:
    // Fills `bytes` bytes of `out` in the opened format (native byte order); called on the
    // output's own thread, so it must not block.
    using Pull = void (*)(void* context, std::uint8_t* out, int bytes);

    virtual ~AudioOutput() = default;
    // `device` empty = the system default. `have` receives what opened
    // before the first pull; its rate may differ from the one asked for
    // (the device's own is taken).
    // Playing starts at once: the pull callback decides what is heard.
    virtual bool open(const OutputFormat& want, const std::string& device, Pull pull, void* context,
                      OutputFormat* have) = 0;
    // Returns once no callback runs.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Why the last open failed, in the library's words.
    virtual std::string error() const = 0;
    // The devices that can be opened by name, as the library reports them.
    virtual std::vector<std::string> devices() = 0;
    // What came and went since the last call; any one thread.
    virtual std::vector<DeviceEvent> takeEvents() = 0;
    // The name sound servers show for the stream; taken at the next open.
    virtual void setStreamName(const std::string& name) = 0;
};

inline int bytesPerSample(OutputFormat::Sample s) { return s == OutputFormat::S16 ? 2 : 4; }

// The sample format chosen for the output: `auto` lets the device choose.
enum class OutputChoice { Auto, F32, S32, S16 };

} // namespace orlix
