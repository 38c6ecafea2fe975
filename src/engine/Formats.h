#pragma once
// The decoder for each kind of audio file (told by files/Sniff.h).
#include "engine/Decoder.h"
#include "files/Sniff.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orlix {

// A decoder for the kind; null for one we do not decode (Unknown, Mp4).
std::unique_ptr<Decoder> makeDecoder(AudioFormat format);

} // namespace orlix
