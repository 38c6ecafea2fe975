#pragma once
#include <QByteArray>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

// What paths add to the playlist. Paths are bytes, as the system names
// them (they need not be UTF-8).
namespace orlix::adding {

// Natural order: "track 2" before "track 10", letters without regard to case.
bool naturalLess(const QByteArray& a, const QByteArray& b);

// The extensions of the songs the engine plays and of the playlist files
// read, lower case without the dot: the one list the add dialog, drops and
// folder scans go by.
const QList<QByteArray>& songExtensions();
const QList<QByteArray>& playlistExtensions();
// A song the engine plays, by its name's extension (any case).
bool isPlayableName(const QByteArray& name);
// A playlist file: .m3u, .m3u8 or .pls (any case).
bool isPlaylistName(const QByteArray& name);

// Where entries found go, a batch at a time, in order.
using Sink = std::function<void(QVector<QByteArray>)>;

// What one add may still hand over: entries, and bytes of the list file
// (each entry with its two-byte line end). The first entry that does not
// fit ends the add: `cut` turns true and nothing more is taken.
struct Room {
    qsizetype entries;
    qint64 bytes;
    bool cut = false;
    bool take(const QByteArray& entry);
};

// Every playable file below `folder`, each folder's songs in natural order
// before its subfolders (also in natural order). Hidden entries are passed
// over; a folder reached again (a link loop, or two links to one folder)
// is read once; a link to a folder of the tree adds nothing itself, the
// folder's songs coming once under their own path; a folder of the system (/proc, /sys, /dev) reached through
// a link or a mount inside, and a link up to a folder holding the tree
// ("/", ".."), are passed over (said in *notes). Stops early when *cancel turns true, or when *room (if given)
// is used up.
void scanFolder(const QByteArray& folder, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes,
                Room* room = nullptr);

// The largest playlist file read.
inline constexpr qint64 kMaxPlaylistFileSize = 16 * 1024 * 1024;

// The entries of an .m3u/.m3u8/.pls file: relative paths taken from the
// file's folder, file:// URIs decoded; a name with backslashes or one not
// in UTF-8 (Windows-1252) that is not here as written stands for the file
// read as Windows would name it, when that is here; http:// and https://
// addresses (a station list) are entries as written; comments, other remote
// URLs and lines that cannot be paths are passed over (said in *notes, a few
// a file). A file
// that is not a readable regular file of sensible size adds nothing and is
// said. Nothing is kept for a line but its entry, so the memory goes by
// the entries taken, however many lines there are; at most *room.
QVector<QByteArray> readPlaylistFile(const QByteArray& path, QStringList* notes, Room* room = nullptr);

// What the paths add, in order: a folder its songs, a playlist file its
// entries (a playlist named inside one is added as an entry, once, not
// read), anything else itself (an internet stream's address with no look
// at the disk); at most *room (if given) in all.
void expand(const QVector<QByteArray>& paths, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes,
            Room* room = nullptr);

// Whether a path needs expanding (a folder or a playlist file), which may
// take long; a plain song does not.
bool needsExpanding(const QByteArray& path);

} // namespace orlix::adding
