#pragma once
#include <QtGlobal>

namespace orlix {

// Whether TagLib may be handed an MP4 file. TagLib reads the atom tree by
// recursion, one call per container inside a container, and walks every
// atom of it: a file of 800 kB can nest 100 000 deep and end the program
// on its stack, a larger one hold millions of empty atoms. The tree is
// walked here first the way TagLib walks it, without recursion; false when
// containers nest deeper than kMaxMp4Depth or more than kMaxMp4Atoms atoms
// would be read, the value atoms inside the tag's items counted too.
bool mp4FitsTagLib(int fd, qint64 fileSize);

// Real files nest fewer than ten deep and hold a few hundred atoms, a few
// thousand in a long fragmented one.
constexpr int kMaxMp4Depth = 32;
constexpr int kMaxMp4Atoms = 1 << 16;

} // namespace orlix
