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

} // namespace orlix::files
