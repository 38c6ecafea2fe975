#pragma once
#include <QtGlobal>

namespace orlix {

// The most the playlist holds: entries, and bytes of its list file (each
// entry with its two-byte line end). The list file reader refuses only a
// file beyond these, so a list kept within both always reads back; adds
// stop at them. 268 bytes an entry on average: long paths fit.
inline constexpr qsizetype kMaxEntries = 1'000'000;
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
