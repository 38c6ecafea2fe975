#pragma once
#include "engine/Decoder.h"

#include <memory>
#include <string>

namespace orlix {

// The MP4 (AAC, ALAC) decoder from its module, loaded on first use from
// beside the program: the build tree's lib/orlix, or the installed one.
// Null with the reason in *why when the module is not there.
std::unique_ptr<Decoder> loadMp4Decoder(std::string* why);

// Whether the module has been loaded in this process.
bool mp4ModuleLoaded();

} // namespace orlix
