#pragma once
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

// Where the playlist lives: beside the program file, whatever the working
// folder. Tests may point it elsewhere; an empty path restores the default.
QString location();
void setLocation(const QString& path);

// Reads the whole file. False when it cannot be opened; *complete is false
// when reading broke off part-way (then only whole lines read so far are
// returned).
bool read(const QString& path, QVector<QByteArray>* entries, bool* complete);

// Replaces the file with the entries, atomically: a temporary file in the
// same folder is written, synced and renamed over it. On any failure the
// old file stays as it was. Returns whether the new file is in place.
bool write(const QString& path, const QVector<QByteArray>& entries);

} // namespace orlix::playlistfile
