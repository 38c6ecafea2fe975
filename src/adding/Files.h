#pragma once
#include <QByteArray>
#include <QString>

// Small file-system helpers over paths as bytes.
namespace orlix::files {

// "/a/./b/../c" as "/a/c", without asking the file system.
QByteArray cleanPath(const QByteArray& absolute);

// The whole of a small file, never waiting on it (a FIFO, a device): empty
// with *why set when it is not a readable regular file of at most `max`
// bytes. *missing (when given) tells a file that is not there apart.
QByteArray readRegularFile(const QByteArray& path, qint64 max, QString* why, bool* missing = nullptr);

// Where a save over `path` writes: the file its links end at (written
// through, the links kept). Empty, with *why, when that is not a regular
// file, when a link names a file that is not there (a save would make it
// wherever the link points), or when the links loop; *dangling tells the
// second apart.
QByteArray saveTarget(const QByteArray& path, QString* why, bool* dangling);

} // namespace orlix::files
