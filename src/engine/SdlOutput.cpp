#include "engine/SdlOutput.h"

#include <SDL.h>

namespace orlix {

SdlOutput::SdlOutput()
{
    // SDL must leave SIGINT/SIGTERM to the program.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // What PipeWire and PulseAudio show for the player and its stream.
    SDL_SetHint(SDL_HINT_APP_NAME, "Orlix");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orlix");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Orlix");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "Music");
}

SdlOutput::~SdlOutput()
{
    close();
    if (up_)
        SDL_QuitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS);
}

bool SdlOutput::bringUp()
{
    if (up_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_EVENTS) != 0) {
        error_ = SDL_GetError();
        return false;
    }
    up_ = true;
    return true;
}

namespace {
SDL_AudioFormat sdlFormat(OutputFormat::Sample s)
{
    switch (s) {
    case OutputFormat::F32: return AUDIO_F32SYS;
    case OutputFormat::S32: return AUDIO_S32SYS;
    case OutputFormat::S16: break;
    }
    return AUDIO_S16SYS;
}

// What the device answered, where it is one the engine writes.
bool ourSample(SDL_AudioFormat f, OutputFormat::Sample* s)
{
    if (f == AUDIO_F32SYS)
        *s = OutputFormat::F32;
    else if (f == AUDIO_S32SYS)
        *s = OutputFormat::S32;
    else if (f == AUDIO_S16SYS)
        *s = OutputFormat::S16;
    else
        return false;
    return true;
}
} // namespace

bool SdlOutput::open(const OutputFormat& want, const std::string& device, Pull pull, void* context,
                     OutputFormat* have)
{
    close();
    if (!bringUp())
        return false;
    SDL_AudioSpec w{}, h{};
    w.freq = want.rate > 0 ? want.rate : preferredRate(device);
    w.format = sdlFormat(want.sample);
    w.channels = static_cast<Uint8>(want.channels);
    w.samples = static_cast<Uint16>(want.blockFrames);
    w.callback = pull;
    w.userdata = context;
    const char* name = device.empty() ? nullptr : device.c_str();
    OutputFormat::Sample got = want.sample;
    // A device that runs at another rate keeps it: the engine resamples
    // once, better than SDL or a sound server would again.
    const int flags = SDL_AUDIO_ALLOW_FREQUENCY_CHANGE;
    device_ = SDL_OpenAudioDevice(name, 0, &w, &h, flags | (want.deviceChooses ? SDL_AUDIO_ALLOW_FORMAT_CHANGE : 0));
    // A device whose own format is none of ours (8-bit, the other byte
    // order, or wider than wanted): SDL converts from the widest of ours
    // at or below the one it offered.
    if (device_ != 0 && want.deviceChooses
        && (!ourSample(h.format, &got) || (got == OutputFormat::F32 && want.sample != OutputFormat::F32)
            || (got == OutputFormat::S32 && want.sample == OutputFormat::S16))) {
        SDL_CloseAudioDevice(device_);
        got = SDL_AUDIO_BITSIZE(h.format) < 32 || want.sample == OutputFormat::S16 ? OutputFormat::S16
              : SDL_AUDIO_ISFLOAT(h.format) && want.sample == OutputFormat::F32    ? OutputFormat::F32
                                                                                   : OutputFormat::S32;
        w.format = sdlFormat(got);
        device_ = SDL_OpenAudioDevice(name, 0, &w, &h, flags);
    }
    if (device_ == 0) {
        error_ = SDL_GetError();
        return false;
    }
    if (have) {
        *have = want;
        have->rate = h.freq;
        have->sample = got;
        have->deviceChooses = false;
        have->blockFrames = h.samples;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlOutput::close()
{
    if (device_)
        SDL_CloseAudioDevice(device_);
    device_ = 0;
}

// What the device says it runs at (sound servers tell their sink's rate);
// 44.1 kHz where the driver does not say.
int SdlOutput::preferredRate(const std::string& device)
{
    SDL_AudioSpec spec{};
    if (device.empty()) {
        char* name = nullptr;
        if (SDL_GetDefaultAudioInfo(&name, &spec, 0) != 0)
            spec.freq = 0;
        SDL_free(name);
    } else {
        const int n = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < n; ++i) {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            if (name && device == name) {
                if (SDL_GetAudioDeviceSpec(i, 0, &spec) != 0)
                    spec.freq = 0;
                break;
            }
        }
    }
    return spec.freq >= kMinRate && spec.freq <= kMaxRate ? spec.freq : 44100;
}

std::vector<std::string> SdlOutput::devices()
{
    std::vector<std::string> names;
    if (!bringUp())
        return names;
    const int n = SDL_GetNumAudioDevices(0);
    for (int i = 0; i < n; ++i) {
        if (const char* name = SDL_GetAudioDeviceName(i, 0))
            names.emplace_back(name);
    }
    return names;
}

std::vector<DeviceEvent> SdlOutput::takeEvents()
{
    std::vector<DeviceEvent> events;
    if (!up_)
        return events;
    // Only the audio device events are taken from SDL's queue; no video is
    // up, so nothing else would be pumped.
    SDL_Event e[16];
    int n;
    while ((n = SDL_PeepEvents(e, 16, SDL_GETEVENT, SDL_AUDIODEVICEADDED, SDL_AUDIODEVICEREMOVED)) > 0) {
        for (int i = 0; i < n; ++i) {
            if (e[i].adevice.iscapture)
                continue;
            DeviceEvent d;
            if (e[i].type == SDL_AUDIODEVICEADDED) {
                d.kind = DeviceEvent::Added;
                if (const char* name = SDL_GetAudioDeviceName(static_cast<int>(e[i].adevice.which), 0))
                    d.name = name;
            } else {
                d.kind = DeviceEvent::Removed;
                d.wasOpen = e[i].adevice.which == device_;
            }
            events.push_back(std::move(d));
        }
    }
    return events;
}

void SdlOutput::setStreamName(const std::string& name)
{
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, name.empty() ? "Orlix" : name.c_str());
}

} // namespace orlix
