#pragma once
#include <QtGlobal>

namespace orlix {

class TagStream;

// A WAV file as TagLib is given it: the RIFF header and the chunks TagLib
// takes anything from ("fmt ", "fact", "data" unread, the first INFO list
// up to its kMaxInfoFields-th field, the first ID3v2 chunk as an ID3v2
// copy), walked here the way TagLib
// walks them but at most kMaxWavChunks of them. TagLib would read a
// header for every chunk in the file (millions of empty ones take seconds)
// and an ID3v2 chunk as it is, chapter frames nested to the end of its
// stack. Adds them all to `stream`.
void addWavChunks(TagStream& stream, int fd, qint64 fileSize);

// Where the ID3v2 chunk ("id3 " or "ID3 ") of a RIFF WAVE file (RF64 and
// BW64 too) or of an AIFF or AIFF-C file (FORM) starts, and where it ends,
// among its first kMaxWavChunks chunks; false when it has none or is
// neither.
struct ChunkSpan {
    qint64 body = -1, end = -1;
};
ChunkSpan id3Chunk(int fd, qint64 fileSize);

// Real files hold a handful; broadcast ones a few dozen.
constexpr int kMaxWavChunks = 1024;
constexpr int kMaxInfoFields = 256;

} // namespace orlix
