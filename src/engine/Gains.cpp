/*
 * Turns user settings (levels, balance, equalizer bands) into factors for samples, and tracks a
 * headroom gain from block to block. The functions keep no state: followPeak's caller passes the
 * last gain back in.
 */
#include "engine/Gains.h"

#include <algorithm>
#include <cmath>

namespace orlix {

double levelToGain(int level)
{
    if (level <= 0)
        return 0.0;
    if (level >= 100)
        return 1.0;
    // Level 60 is 40 steps down, so -20 dB, a factor of 0.1.
    return std::pow(10.0, -(100 - level) * 0.5 / 20.0);
}

static std::int32_t toQ16(double g)
{
    return static_cast<std::int32_t>(std::lround(std::clamp(g, 0.0, 1.0) * kUnityGain));
}

ChannelGains outputGains(int balance, int pcmLevel, int masterLevel, bool muted)
{
    if (muted)
        return {0, 0};
    const double g = levelToGain(pcmLevel) * levelToGain(masterLevel);
    balance = std::clamp(balance, 0, 100);
    // Balance 25 gives left 1.0 and right 0.5.
    const double l = balance <= 50 ? 1.0 : (100 - balance) / 50.0;
    const double r = balance >= 50 ? 1.0 : balance / 50.0;
    return {toQ16(g * l), toQ16(g * r)};
}

void equalizerFactors(const std::uint8_t bands[64], double left[32], double right[32])
{
    for (int i = 0; i < 32; ++i) {
        left[i] = std::pow(10.0, (std::min<int>(bands[i], 100) - 50) * 12.0 / 50.0 / 20.0);
        right[i] = std::pow(10.0, (std::min<int>(bands[32 + i], 100) - 50) * 12.0 / 50.0 / 20.0);
    }
}

double followPeak(double gain, double peak, double releaseDb)
{
    gain = std::min(1.0, gain * std::pow(10.0, releaseDb / 20.0));
    // The release comes first, so this limit has the last word: a peak of 2.0 at gain 1.0 gives
    // 0.5.
    if (peak * gain > 1.0)
        gain = 1.0 / peak;
    return gain;
}

} // namespace orlix
