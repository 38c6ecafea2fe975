#pragma once
#include <QByteArray>
#include <QString>

namespace orlix {

// What a song's tags say about it. Each field comes from the ID3v2 tag when
// it has one, else from the ID3v1 tag; the title falls back to the file name.
struct SongTags {
    QString title, artist, album;
    qint64 lengthMs = 0;           // 0 when unknown or not asked for
    bool hasId3v2 = false;         // the file carries a readable ID3v2 tag
    bool hasId3v1 = false;
    bool titleFromId3v2 = false;   // title is the ID3v2 tag's
    bool titleFromTag = false;     // title is a tag's (v2 or v1), not the file name
};

// Longest field kept, in UTF-16 units: a tag may hold megabytes.
inline constexpr int kMaxTagField = 255;

// Reads the tags of the file at path (bytes as in the playlist). Only
// regular files are opened, so a FIFO or device never blocks; a file that
// cannot be read gives the file name as title and nothing else.
SongTags ReadSongTags(const QByteArray& path, bool withLength = true);

// The song caption for a file without an ID3v1 tag: "Title - Artist" from
// its ID3v2 tag (the title alone when it names no artist), UTF-8. Empty when
// the file has no ID3v2 title.
QByteArray Id3v2Caption(const QByteArray& path);
// The same, from tags already read.
QByteArray Id3v2Caption(const SongTags& tags);

} // namespace orlix
