#pragma once
#include <QtGlobal>

namespace orlix {

class TagStream;

// A FLAC file's metadata as TagLib is given it: every block but pictures
// and padding, which TagLib would read whole (a cover may be 16 MiB) and
// the player does not show, among the first kMaxFlacBlocks. Adds "fLaC"
// and the blocks kept for the stream starting at `at` in the file; returns
// where the file goes on after them, or `at` with nothing added when a
// block runs past the end of the file (TagLib refuses it there too).
qint64 addFlacBlocks(TagStream& stream, int fd, qint64 at, qint64 fileSize);

constexpr int kMaxFlacBlocks = 1024;

} // namespace orlix
