#pragma once

class TXaudioPlayer;

namespace orlix::winmm {

// The wave-out line behind the mixer calls is the engine's own output.
// The player window attaches its engine once it has created it.
void AttachWaveOut(const TXaudioPlayer* engine);

} // namespace orlix::winmm
