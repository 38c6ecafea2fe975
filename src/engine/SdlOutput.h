#pragma once
#include "engine/AudioOutput.h"

namespace orlix {

// The output through SDL2's audio. SDL's audio is brought up at the first
// open (and again after a failure: a sound server may have started since).
class SdlOutput final : public AudioOutput {
public:
    SdlOutput();
    ~SdlOutput() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

    bool open(const OutputFormat& want, const std::string& device, Pull pull, void* context,
              OutputFormat* have) override;
    void close() override;
    bool isOpen() const override { return device_ != 0; }
    std::string error() const override { return error_; }
    std::vector<std::string> devices() override;
    std::vector<DeviceEvent> takeEvents() override;
    void setStreamName(const std::string& name) override;

    // The rates a device may run at; one outside them is not believed.
    static constexpr int kMinRate = 8000, kMaxRate = 768000;

private:
    bool bringUp();
    static int preferredRate(const std::string& device);

    std::uint32_t device_ = 0;
    bool up_ = false;
    std::string error_;
};

} // namespace orlix
