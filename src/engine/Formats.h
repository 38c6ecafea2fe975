#pragma once
// Which kind of audio a file holds, by its content (never its name), and
// the decoder for each kind.
#include "engine/Decoder.h"

#include <cstddef>
#include <memory>
#include <string>

namespace orlix {

enum class AudioFormat { Unknown, Mpeg, Flac, Vorbis, Opus, Wav, Aiff, Mp4 };

// From the first bytes of a file (leading ID3v2 tags skipped while they
// lie within the n given).
AudioFormat sniffFormat(const unsigned char* head, std::size_t n);

// Reads the first 64 KiB of a regular file, and as much after its ID3v2
// tags when there are any. Unknown with a plain reason in *why (no such
// file, not a regular file, empty file, not an audio file).
AudioFormat sniffFile(const std::string& path, std::string* why);

// A decoder for the kind; null for one we do not decode (Unknown, Mp4).
std::unique_ptr<Decoder> makeDecoder(AudioFormat format);

// "MPEG", "FLAC", ...: for log lines.
const char* formatName(AudioFormat format);

} // namespace orlix
