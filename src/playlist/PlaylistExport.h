#pragma once
#include <QByteArray>
#include <QVector>

// The list saved for other players: an extended M3U in UTF-8 (.m3u8).
namespace orlix::playlistexport {

// The file's contents: #EXTM3U, then for each entry an #EXTINF line (its
// length in seconds and "Artist - Title" from its tags, else -1 and the
// file name) and the path.
QByteArray m3u8(const QVector<QByteArray>& entries);
// Written atomically; false (said on stderr) when it could not be.
bool writeM3u8(const QByteArray& path, const QVector<QByteArray>& entries);

} // namespace orlix::playlistexport
