/*
 * A peak source for the level tests: the test stores raw sample values, and a reader copies out as
 * many as it asks for.
 */
#pragma once
#include "engine/PeakSource.h"

#include <algorithm>
#include <cstdint>

// A peak tap whose values the test sets.
struct FakePeaks : orlix::PeakSource {
    int count = 2;
    std::int32_t value[8] = {};

    int channels() const noexcept override { return count; }
    void readPeaks(std::int32_t* out, int n) const noexcept override
    {
        // Slots of out past count stay untouched.
        std::copy_n(value, std::min(n, count), out);
    }
    void set(std::int32_t left, std::int32_t right)
    {
        value[0] = left;
        value[1] = right;
    }
};
