#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The one list of what the player takes: the kinds of song it plays and
// the playlist files it reads, each with its name suffixes and MIME types.
// The add dialog, folder scans, --help, MPRIS and the desktop's data files
// (menu entry, AppStream, package text, generated at build time) all go by
// it, so what the desktop is told cannot drift from what plays.
namespace orlix::adding {

struct MediaKind {
    QString name;                // as texts name it: "MP3", "FLAC", ...
    QList<QByteArray> suffixes;  // lower case, without the dot
    QStringList mimeTypes;       // the canonical type first, then its aliases
    bool playlist = false;
};

const QList<MediaKind>& mediaKinds();

// Every MIME type of every kind, songs first, each once.
QStringList mediaMimeTypes();
// The URI schemes an entry may be given in: local files and internet streams.
QStringList mediaUriSchemes();
// The songs' kinds for a sentence: "MP3, MP2, FLAC, ..., and AAC or ALAC in MP4".
QString songKindsText();

} // namespace orlix::adding
