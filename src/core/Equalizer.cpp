/*
 * Clamps sixteen band levels, spreads them over the engine's 32 bands a channel and sends them;
 * setBand and setOn both end in set, which stores the new state before it emits, so a slot reads
 * the levels just set.
 */
#include "core/Equalizer.h"

#include "engine/XaudioPlayer.h"

#include <algorithm>
#include <cstring>

namespace orlix {

namespace {
// The engine's 32 bands a channel: band k of the sixteen covers engine
// bands kFirst[k] .. kFirst[k+1]-1 (the high ones cover more).
constexpr int kFirst[Equalizer::kBands + 1] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 16, 19, 23, 32};
} // namespace

Equalizer::Equalizer(TXaudioPlayer* engine, QObject* parent) : QObject(parent), engine_(engine) {}

void Equalizer::set(const Bands& bands, bool on)
{
    Bands b = bands;
    for (int& v : b)
        v = std::clamp(v, 0, 100);
    if (!on) {
        engine_->SetCodecEqualizer(nullptr);
    } else {
        XA_EqualizerInfo info{};
        for (int i = 0; i < kBands; ++i)
            for (int band = kFirst[i]; band < kFirst[i + 1]; ++band)
                info.left[band] = std::uint8_t(b[std::size_t(i)]);
        // Both channels get the same curve: level 70 in band 15 fills engine bands 23 to 31 on
        // each side.
        std::memcpy(info.right, info.left, sizeof info.left);
        engine_->SetCodecEqualizer(&info);
    }
    const bool bandsDiffer = b != bands_;
    const bool onDiffers = on != on_;
    bands_ = b;
    on_ = on;
    if (bandsDiffer)
        emit bandsChanged();
    if (onDiffers)
        emit switched(on);
}

void Equalizer::setBand(int i, int level)
{
    if (i < 0 || i >= kBands)
        return;
    Bands b = bands_;
    // A level out of range is clamped in set.
    b[std::size_t(i)] = level;
    set(b, on_);
}

void Equalizer::setOn(bool on) { set(bands_, on); }

} // namespace orlix
