#pragma once
#include "core/ListBounds.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// "list.txt": one entry per line, CR LF after every entry, bytes as they are.
namespace orlix::playlistfile {

// Splits file contents into entries. A line ends at CR LF, at a CR alone or
// at an LF alone; byte 26 ends the file; the end of the data ends the last
// line; empty lines are entries.
QVector<QByteArray> parse(const QByteArray& bytes);

// The file contents for the entries: each entry followed by CR LF; nothing
// at all for an empty list.
QByteArray serialize(const QVector<QByteArray>& entries);

// Whether the file can keep this entry as it is: a line break inside would
// come back as two entries, and byte 26 would end the list there.
bool canHold(const QByteArray& entry);

// Where the playlist lives, whatever the working folder: beside the program
// file when that folder is writable (an unpacked or portable copy); else
// $XDG_DATA_HOME/orlix/list.txt, else ~/.local/share/orlix/list.txt. Empty
// when no place can be written: the list then lives in memory only.
// Decided once per run, so start-up reads from where the close writes.
// Tests may point it elsewhere; an empty path restores the default.
QString location();
void setLocation(const QString& path);

// The choice location() makes, from its inputs (an empty xdgDataHome or
// home: not set). A place is usable when its folder is writable or can be
// created; a list.txt there that cannot be read is still the user's list:
// read() refuses it, saying so, and it is never written over, rather than
// a new list started elsewhere.
// *note: one line for the user when a place set by $XDG_DATA_HOME is passed
// over or none is usable; empty otherwise.
QString chooseLocation(const QString& programDir, const QString& xdgDataHome,
                       const QString& home, QString* note);

// The playlist's own bounds (listBounds() in force): a file beyond them,
// or one that would be larger saved with CR LF line ends, is refused whole,
// not half-read; a list within them is always read back.
inline constexpr qint64 kMaxFileSize = orlix::kMaxListBytes;
inline constexpr qsizetype kMaxEntries = orlix::kMaxEntries;

// This run never writes the list again (another player owns it); says
// why once, on stderr.
void keepInMemory(const QString& why);

// Reads the whole file. False when it cannot be opened; *complete is false
// when reading broke off part-way (then only whole lines read so far are
// returned, and the path is never written in this run). Only a regular file (or a link to one) within
// the bounds is read, never waiting on it; anything else is refused with
// one line on stderr, and this run then never writes that path, so the
// list lives in memory as for a place that cannot be used (so is a link to
// a file that is not there). A file with more after byte 26 is read up to
// it, and copied whole beside it before the first write over it.
bool read(const QString& path, QVector<QByteArray>* entries, bool* complete);

// Replaces the file with the entries, atomically: a temporary file in the
// same folder is written, synced and renamed over it; missing folders on
// the way are created (private to the user). A symbolic link is written
// through to its target when that is a regular file; a dangling one is left
// alone and the run keeps the list in memory (said once). A path that is not
// a regular file (a device, a FIFO, a folder) is never replaced. On any failure the old file stays
// as it was. Returns whether the new file is in place.
bool write(const QString& path, const QVector<QByteArray>& entries);

} // namespace orlix::playlistfile
