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

// Real files hold a handful; broadcast ones a few dozen.
constexpr int kMaxWavChunks = 1024;
constexpr int kMaxInfoFields = 256;

} // namespace orlix
