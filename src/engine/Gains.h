#pragma once
#include <cstdint>

namespace orlix {

// Output gains are Q16 fixed point: 65536 is unity, so unity passes samples
// through bit for bit.
constexpr std::int32_t kUnityGain = 65536;

// A level 0..100 on a perceptual curve: 100 is unity, each step down takes
// 0.5 dB off (1 is -49.5 dB), 0 is silence.
double levelToGain(int level);

struct ChannelGains {
    std::int32_t left = kUnityGain;
    std::int32_t right = kUnityGain;
};

// Master and PCM in series; balance 50 is the centre, moving it towards 0
// fades the right side (silent at 0), towards 100 the left (silent at 100).
ChannelGains outputGains(int balance, int pcmLevel, int masterLevel, bool muted);

// Equalizer band values (0..100, 50 flat, linear in dB from -12 to +12) to
// linear factors: a raised band is louder. Headroom is the equalizer's own
// business, made only while a boost would clip (see EqStage, Mpg123Input).
void equalizerFactors(const std::uint8_t bands[64], double left[32], double right[32]);

// The headroom gain after a block whose loudest sample would be `peak`
// (1.0 = full scale) at gain `gain`: at once as low as keeps the block
// within range, then back towards unity by `releaseDb` over the block.
double followPeak(double gain, double peak, double releaseDb);

} // namespace orlix
