/*
 * Builds an extended M3U text from the entries, reading each one's tags on the way, and saves it
 * so that the target is replaced only once everything is written.
 */
#include "playlist/PlaylistExport.h"

#include "tags/SongTags.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace orlix::playlistexport {

QByteArray m3u8(const QVector<QByteArray>& entries)
{
    QByteArray out("#EXTM3U\n");
    for (const QByteArray& e : entries) {
        // "Artist - Title" and the length from the song's tags, where it has them.
        const SongTags tags = ReadSongTags(e, true);
        const QString title = tags.titleFromTag ? (tags.artist.isEmpty() ? tags.title : tags.artist + " - " + tags.title)
                                                : QString();
        // Adding 500 rounds to the nearest second: 215499 ms gives 215, 215500 gives 216.
        // simplified() turns line breaks in a tag into spaces, which would otherwise split the
        // line.
        out += "#EXTINF:" + QByteArray::number(tags.lengthMs > 0 ? (tags.lengthMs + 500) / 1000 : -1) + ','
               + (title.isEmpty() ? e.mid(e.lastIndexOf('/') + 1) : title.simplified().toUtf8()) + '\n';
        out += e + '\n';
    }
    return out;
}

bool writeM3u8(const QByteArray& path, const QVector<QByteArray>& entries)
{
    QSaveFile file(QFile::decodeName(path));
    const QByteArray bytes = m3u8(entries);
    // The steps stop at the first failure; without a commit QSaveFile leaves the old file alone.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    std::fprintf(stderr, "orlix: cannot save the list to %s: %s\n", path.constData(), qPrintable(file.errorString()));
    return false;
}

} // namespace orlix::playlistexport
