#pragma once
#include "engine/PeakSource.h"

#include <atomic>
#include <cstdint>

namespace orlix {

// Peaks of the output, one entry per short stretch of a callback block,
// stamped with the time the stretch was handed to the device. The reader
// takes the stretch being heard now: the newest one handed over at least one
// device buffer ago, so the meters do not run ahead of the sound.
class PeakTap final : public PeakSource {
public:
    void setLatencyNs(std::int64_t ns) { latencyNs_.store(ns, std::memory_order_relaxed); }

    // Audio callback only.
    void record(std::int32_t left, std::int32_t right, std::int64_t stampNs) noexcept;

    int channels() const noexcept override { return 2; }
    void readPeaks(std::int32_t* out, int n) const noexcept override;

    static std::int64_t nowNs() noexcept;

private:
    static constexpr unsigned kSlots = 64;
    struct Slot {
        std::atomic<std::int64_t> stamp{0};
        std::atomic<std::int32_t> left{0};
        std::atomic<std::int32_t> right{0};
    };
    Slot slots_[kSlots];
    std::atomic<std::uint32_t> count_{0};
    std::atomic<std::int64_t> latencyNs_{0};
};

} // namespace orlix
