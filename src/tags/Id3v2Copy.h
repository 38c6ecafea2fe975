#pragma once
#include <QByteArray>

namespace orlix {

// An ID3v2 tag as TagLib is given it: the frames a song's details come
// from (title, artist, album, track, year, ReplayGain), each cut to a few
// kilobytes, restored from unsynchronisation and compression, behind a
// plain header with no extended header or footer. However large the tag
// says it is, only the frame headers and the frames kept are read: a
// picture of megabytes in front of the title is stepped over in the file.
// TagLib 1.13 also loses frames behind an extended header, and keeps
// nothing of a frame cut short by the end of the file.
struct Id3v2Copy {
    qint64 at = -1;     // where the tag starts in the file; -1 without one
    qint64 end = 0;     // where the file goes on after it
    QByteArray tag;     // header and frames
};

// The tag at the start of the file, or after junk before its first MPEG
// frame.
Id3v2Copy copyId3v2(int fd, qint64 fileSize);

// The tag at `at`, where a container (a WAV chunk) says it is; none when
// no tag header is there.
Id3v2Copy copyId3v2At(int fd, qint64 at, qint64 fileSize);

// The same tag with its pictures alone (APIC, v2.2 PIC), each whole, the
// first few of them, one too large for a cover passed over.
Id3v2Copy copyId3v2Pictures(int fd, qint64 fileSize);
// ... of the tag at `at` (a WAV or AIFF chunk's), read no further than `end`.
Id3v2Copy copyId3v2PicturesAt(int fd, qint64 at, qint64 end);

} // namespace orlix
