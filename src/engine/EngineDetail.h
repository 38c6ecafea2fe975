#pragma once
// Sizes and packing shared by the engine's decoder side and its audio
// callback (Engine.cpp, EngineJoin.cpp, EngineOutput.cpp).
#include <cstddef>
#include <cstdint>

namespace orlix::enginedetail {

// Sizes trade latency (volume, mute and equalizer changes are heard within
// about one device block) against wake-ups, which are most of what playing
// costs beyond decoding.
// The decoder keeps the ring at most half full: the other half takes the
// new place at once after a jump, before the callback has dropped what was
// queued, so a seek leaves no gap.
constexpr std::size_t kRingFrames = 65536;
constexpr std::size_t kLeadFrames = kRingFrames / 2; // ~740 ms ahead of the device
constexpr int kDeviceFrames = 2048;         // one callback block, ~46 ms
constexpr int kPeakFrames = 1024;           // one peak-tap entry, ~23 ms
constexpr std::size_t kChunkFrames = 2304;  // one read from the decoder
constexpr std::uint64_t kPrimeFrames = 2048; // decoded before playing after a jump
// Not playing for this long closes the output device: its thread would
// only hand silence on. Play opens it again.
constexpr int kIdleCloseMs = 2000;
// A device that would not open again is tried this often while playing.
constexpr int kDeviceRetryMs = 1000;
constexpr std::uint64_t kFrameMask = (1ull << 48) - 1;
constexpr int kMinWaitUs = 50;
constexpr int kMaxWaitUs = 200000;  // refilled at half the lead, ~370 ms ahead

inline std::uint64_t pack(std::uint32_t epoch, std::uint64_t frames)
{
    return (static_cast<std::uint64_t>(epoch & 0xFFFF) << 48) | (frames & kFrameMask);
}

} // namespace orlix::enginedetail
