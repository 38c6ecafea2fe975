#pragma once
#include <QByteArray>
#include <QString>

namespace orlix {

// What a song's tags say about it, for MP3 (ID3v2, APE, ID3v1), FLAC, Ogg
// Vorbis, Opus, WAV (RF64 too), AIFF and MP4, read through TagLib. The kind
// of file is told by its first bytes, not its name, as the decoders tell it. Each field comes from the file's rich
// tag (anything but ID3v1) when it has one, else from its ID3v1 tag; the
// title falls back to the file name.
struct SongTags {
    QString title, artist, album;
    int track = 0;                 // 0 when unknown
    int year = 0;
    qint64 lengthMs = 0;           // 0 when unknown or not asked for
    // ReplayGain in dB; peaks linear, 1.0 full scale, 0 when unknown.
    bool hasTrackGain = false, hasAlbumGain = false;
    double trackGainDb = 0, trackPeak = 0, albumGainDb = 0, albumPeak = 0;
    bool hasId3v2 = false;         // an MP3 with an ID3v2 tag
    bool hasId3v1 = false;
    bool titleFromRichTag = false; // title is a tag's other than ID3v1
    bool titleFromTag = false;     // title is a tag's (ID3v1 too), not the file name
};

// Longest field kept, in UTF-16 units: a tag may hold megabytes.
inline constexpr int kMaxTagField = 255;

// Reads the tags of the file at path (bytes as in the playlist). Only
// regular files are opened, so a FIFO or device never blocks; a file that
// cannot be read gives the file name as title and nothing else, and so
// does a song skipped because reading it stopped the player once
// (ReadingMark.h): the read is marked while it runs.
SongTags ReadSongTags(const QByteArray& path, bool withLength = true);
// The same over the file at path already open (fd from openRegularFile;
// it stays open, its offset moved), for a reader that reads the file once.
// The caller marks the read (ReadingMark.h).
SongTags ReadOpenSongTags(int fd, qint64 size, const QByteArray& path, bool withLength = true);

// The song caption for a file without an ID3v1 tag: "Title - Artist" from
// its rich tag (the title alone when it names no artist), UTF-8. Empty when
// that tag has no title.
QByteArray TagCaption(const QByteArray& path);
// The same, from tags already read.
QByteArray TagCaption(const SongTags& tags);

} // namespace orlix
