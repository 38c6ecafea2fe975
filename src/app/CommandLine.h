#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// orlix [FILE|file:// URI|http(s):// URL ...]: what a terminal, a file
// manager's "Open With" and the desktop entry's %U pass.
struct CommandLine {
    bool exit = false;              // end now with exitCode (help, version, a bad option)
    int exitCode = 0;
    QVector<QByteArray> files;      // absolute paths of the songs (or stream addresses) to add, in order
};

// Reads the arguments before the application object exists, so --help and
// --version need no display. Options Qt itself takes (-platform, -display,
// ...) are let through for the application object. Prints help, version,
// option errors and one line for each refused file.
CommandLine ParseCommandLine(const QStringList& arguments);

// One FILE or URI argument, as the bytes the system gave, as the absolute
// path of a song that can be opened: a regular file we may read, with a
// name the playlist can keep. Empty, with the reason in *refusal, for
// anything else (missing, a folder, a FIFO or device, unreadable, not a
// local file, a line break in the name). An http:// or https:// address
// comes back as it was given, when it can be fetched.
QByteArray SongPathFromArgument(const QByteArray& argument, QString* refusal);

// Why an absolute path (or a stream's address) cannot be added as a song;
// empty when it can. The checks every way in applies, a second launch's
// hand-over included.
QString SongPathRefusal(const QByteArray& absolutePath);

// Arguments as text for the option parser and back, losing no byte: a
// byte that is not UTF-8 rides as a lone surrogate (U+DC80..U+DCFF), so a
// file name in any encoding comes back exactly as the system gave it.
QString ArgumentFromBytes(const QByteArray& bytes);
QByteArray BytesFromArgument(const QString& argument);
