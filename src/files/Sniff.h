#pragma once
// Which kind of audio a file holds, by its content (never its name): for
// the decoders and the tags alike.
#include <cstddef>
#include <cstdint>
#include <string>

namespace orlix {

enum class AudioFormat { Unknown, Mpeg, Flac, Vorbis, Opus, Wav, Aiff, Mp4 };

// From the first bytes of a file (leading ID3v2 tags skipped while they
// lie within the n given). Wav covers RF64 and BW64 too.
AudioFormat sniffFormat(const unsigned char* head, std::size_t n);

// Reads the first 64 KiB of a regular file, and as much after its ID3v2
// tags when there are any. Unknown with a plain reason in *why (no such
// file, not a regular file, empty file, not an audio file).
AudioFormat sniffFile(const std::string& path, std::string* why);
// The same over a file already open.
AudioFormat sniffOpenFile(int fd, std::int64_t size, std::string* why);

// "MPEG", "FLAC", ...: for log lines.
const char* formatName(AudioFormat format);

// The bytes of the ID3v2 tags at the start of a file (one may follow
// another), from their headers: 0 when there is none.
std::int64_t id3v2Length(int fd, std::int64_t size);
// The same over bytes in memory; may run past n (the tag is longer than
// what was read).
std::int64_t id3v2Length(const unsigned char* head, std::size_t n);

} // namespace orlix
