// Writes the desktop's data files (menu entry, AppStream file, package
// text) from templates, filling in what the player takes from the one list
// in the code, so they say no more and no less than what plays.
//   orlix_datafiles TEMPLATE OUTPUT [TEMPLATE OUTPUT...]
#include "adding/MediaKinds.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

using namespace orlix::adding;

namespace {

QString provides()
{
    QString out;
    for (const QString& type : mediaMimeTypes())
        out += QStringLiteral("    <mediatype>%1</mediatype>\n").arg(type);
    out.chop(1);
    return out;
}

QString playlistKinds()
{
    QStringList names;
    for (const MediaKind& kind : mediaKinds())
        if (kind.playlist && kind.name.endsWith(QLatin1String(" playlists")))
            names << kind.name.section(QLatin1Char(' '), 0, 0);
    return names.join(QStringLiteral(" and "));
}

bool write(const QString& from, const QString& to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "orlix_datafiles: %s: %s\n", qPrintable(from), qPrintable(in.errorString()));
        return false;
    }
    QString text = QString::fromUtf8(in.readAll());
    text.replace(QLatin1String("{{MIME_TYPES}}"), mediaMimeTypes().join(QLatin1Char(';')) + QLatin1Char(';'));
    text.replace(QLatin1String("{{PROVIDES}}"), provides());
    text.replace(QLatin1String("{{SONG_KINDS}}"), songKindsText());
    text.replace(QLatin1String("{{PLAYLIST_KINDS}}"), playlistKinds());
    if (text.contains(QLatin1String("{{"))) {
        std::fprintf(stderr, "orlix_datafiles: %s: a key left unknown\n", qPrintable(from));
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        std::fprintf(stderr, "orlix_datafiles: %s: %s\n", qPrintable(to), qPrintable(out.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc % 2 == 0) {
        std::fputs("usage: orlix_datafiles TEMPLATE OUTPUT [TEMPLATE OUTPUT...]\n", stderr);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2)
        if (!write(QString::fromLocal8Bit(argv[i]), QString::fromLocal8Bit(argv[i + 1])))
            return 1;
    return 0;
}
