#pragma once
#include <QtGlobal>

namespace orlix {

// The most the playlist holds: entries, and bytes of its list file (each
// entry with its two-byte line end). The list file reader refuses only a
// file beyond these, so a list kept within both always reads back; adds
// stop at whichever comes first. The entries are the bound earlier
// versions read, so every list they kept still loads.
inline constexpr qsizetype kMaxEntries = 4 * 1024 * 1024;
inline constexpr qint64 kMaxListBytes = qint64(256) << 20;

struct ListBounds {
    qsizetype entries = kMaxEntries;
    qint64 bytes = kMaxListBytes;
};

// The bounds in force: the ones above, unless a test lowers them to reach
// them quickly.
inline ListBounds& listBounds()
{
    static ListBounds bounds;
    return bounds;
}

// What an entry costs in the list file.
inline qint64 listBytes(qsizetype entrySize) { return qint64(entrySize) + 2; }

} // namespace orlix
