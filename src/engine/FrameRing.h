#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace orlix {

// Single-producer/single-consumer ring of interleaved stereo float frames.
// Indices count frames from the start and never wrap, so the consumer can
// jump its read index forward to drop stale audio without the producer's help.
class FrameRing {
public:
    explicit FrameRing(std::size_t framesPow2)
        : cap_(framesPow2), mask_(framesPow2 - 1), data_(new float[framesPow2 * 2]())
    {
    }

    std::size_t capacity() const { return cap_; }

    // Producer side.
    std::uint64_t writeIndex() const { return write_.load(std::memory_order_relaxed); }
    std::size_t freeFrames() const
    {
        return cap_ - static_cast<std::size_t>(write_.load(std::memory_order_relaxed)
                                               - read_.load(std::memory_order_acquire));
    }
    std::size_t push(const float* src, std::size_t frames)
    {
        frames = std::min(frames, freeFrames());
        std::uint64_t w = write_.load(std::memory_order_relaxed);
        std::size_t done = 0;
        while (done < frames) {
            const std::size_t at = static_cast<std::size_t>(w + done) & mask_;
            const std::size_t n = std::min(frames - done, cap_ - at);
            std::memcpy(data_.get() + at * 2, src + done * 2, n * 2 * sizeof(float));
            done += n;
        }
        write_.store(w + frames, std::memory_order_release);
        return frames;
    }

    // Where the consumer is, as the producer sees it.
    std::uint64_t consumerIndex() const { return read_.load(std::memory_order_acquire); }

    // Consumer side.
    std::uint64_t readIndex() const { return read_.load(std::memory_order_relaxed); }
    std::size_t available() const
    {
        return static_cast<std::size_t>(write_.load(std::memory_order_acquire)
                                         - read_.load(std::memory_order_relaxed));
    }
    // The frames at the read index as up to two contiguous spans.
    const float* at(std::uint64_t index, std::size_t* contiguous) const
    {
        const std::size_t pos = static_cast<std::size_t>(index) & mask_;
        *contiguous = cap_ - pos;
        return data_.get() + pos * 2;
    }
    void setReadIndex(std::uint64_t index) { read_.store(index, std::memory_order_release); }

private:
    const std::size_t cap_;
    const std::size_t mask_;
    std::unique_ptr<float[]> data_;
    alignas(64) std::atomic<std::uint64_t> write_{0};
    alignas(64) std::atomic<std::uint64_t> read_{0};
};

} // namespace orlix
