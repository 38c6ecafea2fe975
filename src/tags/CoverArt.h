#pragma once
#include <QByteArray>
#include <QString>

namespace orlix {

// A song's cover picture: the one embedded in its tags (ID3v2 APIC, the
// front cover first, also in a WAV or AIFF file's ID3 chunk; FLAC PICTURE;
// Vorbis and Opus METADATA_BLOCK_PICTURE; MP4 covr), else cover, folder or front .jpg/.jpeg/.png beside it (any
// case). Only regular files are read, never waiting on a FIFO, and never
// more than a bound however large a tag or file says it is: a picture over
// kMaxCoverBytes is refused. Blocks on the disk: call it off the GUI thread.
struct CoverBytes {
    QByteArray bytes;   // the picture file's bytes as stored; empty: none
    QString from;       // "embedded" or the picture file's path
    QString refusal;    // why a picture there was not taken (empty: none found)
};

inline constexpr qint64 kMaxCoverBytes = 16 * 1024 * 1024;

CoverBytes readCoverBytes(const QByteArray& songPath);

// The picture, checked and scaled once to at most kCoverSide pixels a side,
// kept as PNG in `cacheDir` (normally $XDG_CACHE_HOME/orlix/covers) under
// the hash of its bytes, and the oldest beyond kMaxCachedCovers pruned.
// Returns the kept file's path, or empty with *why said: no picture, one
// that is not an image or claims a size past kMaxCoverPixels, or a cache
// that cannot be written. Blocks: off the GUI thread.
inline constexpr int kCoverSide = 512;
inline constexpr qint64 kMaxCoverPixels = 8192LL * 8192;
inline constexpr int kMaxCachedCovers = 200;

QString coverFor(const QByteArray& songPath, const QString& cacheDir, QString* why);

// $XDG_CACHE_HOME/orlix/covers (~/.cache/orlix/covers).
QString defaultCoverCache();

} // namespace orlix
