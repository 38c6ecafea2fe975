#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// orlix [FILE|file:// URI ...]: what a terminal, a file manager's "Open With"
// and the desktop entry's %U pass.
struct CommandLine {
    bool exit = false;              // end now with exitCode (help, version, a bad option)
    int exitCode = 0;
    QVector<QByteArray> files;      // absolute paths of the songs to add, in order
};

// Reads the arguments before the application object exists, so --help and
// --version need no display. Options Qt itself takes (-platform, -display,
// ...) are let through for the application object. Prints help, version,
// option errors and one line for each refused file.
CommandLine ParseCommandLine(const QStringList& arguments);

// One FILE or URI argument as the absolute path of a song that can be
// opened: a regular file we may read. Empty, with the reason in *refusal,
// for anything else (missing, a folder, a FIFO or device, unreadable, not a
// local file).
QByteArray SongPathFromArgument(const QString& argument, QString* refusal);
