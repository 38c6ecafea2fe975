/*
 * Passes peaks from the audio callback to the meters through a lock-free ring. record() fills a
 * slot, then publishes it by raising the count; readPeaks() walks back from the newest to one
 * stamped at least the latency ago. Both sides must use the monotonic nowNs() clock.
 */
#include "engine/PeakTap.h"

#include <algorithm>
#include <chrono>

namespace orlix {

std::int64_t PeakTap::nowNs() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void PeakTap::record(std::int32_t left, std::int32_t right, std::int64_t stampNs) noexcept
{
    const std::uint32_t i = count_.load(std::memory_order_relaxed);
    Slot& s = slots_[i % kSlots];
    s.left.store(left, std::memory_order_relaxed);
    s.right.store(right, std::memory_order_relaxed);
    s.stamp.store(stampNs, std::memory_order_relaxed);
    // Release pairs with the reader's acquire, so a count seen there brings its slot's values
    // along.
    count_.store(i + 1, std::memory_order_release);
}

void PeakTap::readPeaks(std::int32_t* out, int n) const noexcept
{
    if (!out || n <= 0)
        return;
    const std::uint32_t count = count_.load(std::memory_order_acquire);
    std::int32_t l = 0, r = 0;
    if (count > 0) {
        const std::int64_t heard = nowNs() - latencyNs_.load(std::memory_order_relaxed);
        // Leave the slot the callback may be writing next alone.
        const std::uint32_t depth = std::min<std::uint32_t>(count, kSlots - 1);
        // At count 100, depth is 63: entries 99 down to 37 are searched and slot 36 is left out.
        // If none is old enough, the oldest of them stands in.
        const Slot* pick = &slots_[(count - depth) % kSlots];
        for (std::uint32_t k = 1; k <= depth; ++k) {
            const Slot& s = slots_[(count - k) % kSlots];
            if (s.stamp.load(std::memory_order_relaxed) <= heard) {
                pick = &s;
                break;
            }
        }
        l = pick->left.load(std::memory_order_relaxed);
        r = pick->right.load(std::memory_order_relaxed);
    }
    out[0] = l;
    if (n > 1)
        out[1] = r;
}

} // namespace orlix
