#include "engine/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cstring>

namespace orlix {

Resampler::~Resampler()
{
    if (soxr_)
        soxr_delete(soxr_);
}

void Resampler::reset(long inRate, long outRate)
{
    if (soxr_)
        soxr_delete(soxr_);
    soxr_ = nullptr;
    in_ = inRate;
    out_ = outRate;
    made_.clear();
    madeAt_ = 0;
    pushed_ = produced_ = 0;
    finished_ = false;
    if (in_ <= 0 || out_ <= 0)
        return;
    // Float in and out: the output alone reduces the width.
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    // One thread: the decoder thread is the only one that should work here.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_ = soxr_create(static_cast<double>(in_), static_cast<double>(out_), 2, &error, &io, &quality, &runtime);
    if (error)
        soxr_ = nullptr;
}

// Runs `n` input frames (none: the flush at the end) through libsoxr and
// keeps what comes out.
void Resampler::take(const float* in, std::size_t n)
{
    if (!soxr_)
        return;
    // Drop what has been pulled, so that made_ holds only what is waiting.
    if (madeAt_ > 0) {
        made_.erase(made_.begin(), made_.begin() + static_cast<std::ptrdiff_t>(madeAt_ * 2));
        madeAt_ = 0;
    }
    const std::size_t room = static_cast<std::size_t>(static_cast<std::int64_t>(n) * out_ / in_) + 1024;
    scratch_.resize(room * 2);
    std::size_t used = 0;
    for (;;) {
        std::size_t idone = 0, odone = 0;
        soxr_process(soxr_, in ? in + used * 2 : nullptr, in ? n - used : 0, &idone, scratch_.data(), room, &odone);
        used += idone;
        made_.insert(made_.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(odone * 2));
        produced_ += static_cast<std::int64_t>(odone);
        if (in ? used >= n && odone < room : odone == 0)
            break;
    }
}

void Resampler::push(const float* frames, std::size_t n)
{
    if (finished_ || n == 0)
        return;
    pushed_ += static_cast<std::int64_t>(n);
    take(frames, n);
}

void Resampler::finish()
{
    if (finished_)
        return;
    finished_ = true;
    take(nullptr, 0);
    // Exactly ceil(N * out / in) frames: what libsoxr's flush gives beyond
    // is cut, what it falls short by is silence.
    const std::int64_t want = in_ > 0 ? (pushed_ * out_ + in_ - 1) / in_ : 0;
    const std::int64_t waiting = static_cast<std::int64_t>(made_.size() / 2 - madeAt_);
    const std::int64_t handed = produced_ - waiting;
    const std::int64_t keep = std::max<std::int64_t>(0, want - handed);
    made_.resize((madeAt_ + static_cast<std::size_t>(keep)) * 2, 0.0f);
}

std::size_t Resampler::pull(float* out, std::size_t max)
{
    const std::size_t n = std::min(max, made_.size() / 2 - madeAt_);
    if (n > 0)
        std::memcpy(out, made_.data() + madeAt_ * 2, n * 2 * sizeof(float));
    madeAt_ += n;
    return n;
}

} // namespace orlix
