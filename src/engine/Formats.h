#pragma once
#include "engine/Decoder.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orlix {

enum class AudioFormat { Unknown, Mpeg, Flac, Vorbis, Opus, Wav, Aiff, Mp4 };

AudioFormat sniffFormat(const unsigned char* head, std::size_t n);
AudioFormat sniffFile(const std::string& path, std::string* why);
std::unique_ptr<Decoder> makeDecoder(AudioFormat f);

} // namespace orlix
