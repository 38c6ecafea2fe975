#pragma once
#include <QByteArray>
#include <QString>

#include <memory>

#include "engine/Formats.h"
#include "fileinfo/AudioInfo.h"
#include "tags/SongTags.h"

namespace orlix {

// Which version of a file facts were read from: a file rewritten since
// (another size or modification time) is read again.
struct FileVersion {
    qint64 size = -1;     // -1: no regular file there
    qint64 mtimeNs = 0;
    bool operator==(const FileVersion&) const = default;
};

// What is known of one song, read once per file version and never changed
// after: shared by every entry that names the file.
struct SongFacts {
    SongTags tags;   // title (the file name without a tag), artist, album, ..., length, ReplayGain
    AudioFormat format = AudioFormat::Unknown;   // by content
    // The MPEG first frame and ID3v1 tag, for MPEG files (and files of no
    // known kind, which may still hold frames).
    bool infoRead = false;
    TAudioInfo info;
    // Reading it stopped the player once: nothing of it is read but its name.
    bool skipped = false;
    // An internet stream: known by its address alone (its title is the
    // address), nothing read from the disk or the network.
    bool stream = false;
    // Whether a decoder can be asked for it, and if not why, in a few plain
    // words ("no such file", "not an audio file", ...); also why what was
    // read may not hold (kChangedWhileRead).
    bool openable = false;
    QString why;
    FileVersion version;

    // The title from a tag; empty when the file has none (not the file name).
    QString tagTitle() const { return tags.titleFromTag ? tags.title : QString(); }
};

using FactsPtr = std::shared_ptr<const SongFacts>;

// What a record says of a file that went away, or was written, while it was
// read. One that changed may still play: it is read again when next asked for.
inline constexpr const char* kGoneWhileRead = "went away while it was read";
inline constexpr const char* kChangedWhileRead = "changed while it was read";

// The version of the file at path now (stat follows links). Blocks as long
// as the file system does: for a thread that may wait.
FileVersion fileVersion(const QByteArray& path);

// Reads the facts of the file at path (bytes as in the playlist) as it is
// now; opens only regular files, so a FIFO or device never blocks. An
// internet stream's address gives its record at once, without any read.
FactsPtr readFacts(const QByteArray& path);

} // namespace orlix
