/*
 * Reads a sheet from disk and ties its tracks to audio files. The first four bytes decide the way:
 * a FLAC file goes to readFlacSheet, anything else is parsed as text, and findFile then turns each
 * name in it into a path. readTrack and pictureSource start from a playlist entry instead,
 * splitting it into sheet and track number and reading the sheet anew on each call.
 */
#include "cue/SheetFile.h"

#include "cue/EmbeddedSheet.h"
#include "files/RegularFile.h"
#include "files/Sniff.h"
#include "files/Where.h"

#include <QDir>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix {

namespace {

// Works on the text alone, without following links: "/music/a/../b//./c.wav" gives
// "/music/b/c.wav", and ".." at the root stays there. The result starts with a slash whatever came
// in, so relative paths would change their meaning.
QByteArray cleanPath(const QByteArray& p)
{
    // Byte for byte, not through QString: names need not be UTF-8.
    QList<QByteArray> out;
    for (const QByteArray& part : p.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!out.isEmpty())
                out.removeLast();
            continue;
        }
        out << part;
    }
    return "/" + out.join('/');
}

// Only s is lowered, so tail must be given in lower case.
bool endsWithNoCase(const QByteArray& s, const char* tail)
{
    const QByteArray t(tail);
    return s.size() >= t.size() && s.right(t.size()).toLower() == t;
}

struct Found {
    QByteArray path;
    QString why;
};

const char* const kAudioExtensions[] = {".flac", ".wav", ".ogg", ".oga", ".opus", ".mp3", ".m4a", ".aiff", ".aif", ".w64"};

// The names in a folder, read once per sheet.
QList<QByteArray> namesIn(const QByteArray& folder)
{
    // A folder that cannot be opened gives an empty list, just as one without a match would lead
    // to "no such file". The cap bounds the work in a huge folder.
    QList<QByteArray> names;
    DIR* d = ::opendir(folder.constData());
    if (!d)
        return names;
    while (dirent* e = ::readdir(d)) {
        if (names.size() > 100000)
            break;
        names << QByteArray(e->d_name);
    }
    ::closedir(d);
    return names;
}

bool isRegular(const QByteArray& path, QString* why)
{
    // stat follows links, so a link to a regular file is accepted. Any failure reads "no such
    // file", and findFile and readSheet compare against that exact text: change it in all of them
    // together.
    struct stat st;
    if (::stat(path.constData(), &st) != 0) {
        *why = QStringLiteral("no such file");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = S_ISDIR(st.st_mode) ? QStringLiteral("a folder, not an audio file")
                                   : QStringLiteral("not a regular file");
        return false;
    }
    return true;
}

Found findFile(const QByteArray& sheetPath, const QByteArray& named)
{
    QByteArray name = named;
    // Sheets written on Windows use backslashes: "audio\disc.wav" is looked for as
    // "audio/disc.wav".
    name.replace('\\', '/');
    const QByteArray folder = sheetPath.left(sheetPath.lastIndexOf('/') + 1);
    Found f;
    f.path = cleanPath(name.startsWith('/') ? name : folder + name);
    QString why;
    QByteArray path = f.path;
    // Only a missing file starts the search; a folder or device of that name is refused as it is.
    if (!isRegular(path, &why) && why == QLatin1String("no such file")) {
        // Another case, then another extension, in the folder it names.
        const int slash = f.path.lastIndexOf('/');
        const QByteArray dir = f.path.left(slash + 1);
        const QByteArray base = f.path.mid(slash + 1);
        // A dot in first place belongs to the name, so ".wav" is all stem and has no extension.
        const int dot = base.lastIndexOf('.');
        const QByteArray stem = (dot > 0 ? base.left(dot) : base).toLower();
        const QList<QByteArray> names = namesIn(dir);
        QByteArray sameCase, otherExt;
        // For "Disc.wav", "disc.WAV" is a match by case and "disc.flac" one by extension. The
        // first of each kind in the folder's own order is kept, and a match by case wins.
        for (const QByteArray& n : names) {
            if (n.toLower() == base.toLower() && sameCase.isEmpty())
                sameCase = n;
            const int d = n.lastIndexOf('.');
            if (d > 0 && n.left(d).toLower() == stem && otherExt.isEmpty())
                for (const char* ext : kAudioExtensions)
                    if (n.mid(d).toLower() == ext)
                        otherExt = n;
        }
        if (!sameCase.isEmpty())
            path = dir + sameCase;
        else if (!otherExt.isEmpty())
            path = dir + otherExt;
        // From here either path is a regular file and why is empty, or path is the name as given
        // and why says it is missing. A dangling link ends up in the second case: the folder lists
        // it under the very name that failed.
        why.clear();
        if (path != f.path && !isRegular(path, &why))
            path = f.path;
        if (path == f.path)
            why = QStringLiteral("no such file");
    }
    f.path = path;
    if (!why.isEmpty()) {
        f.why = why;
        return f;
    }
    // Both sides are cleaned first, so "./disc.cue" inside disc.cue is still recognised as the
    // sheet itself.
    if (path == cleanPath(sheetPath))
        f.why = QStringLiteral("the sheet names itself as its audio");
    else if (isSheetName(path))
        f.why = QStringLiteral("names another sheet as its audio");
    return f;
}

} // namespace

bool isSheetName(const QByteArray& path) { return endsWithNoCase(path, ".cue"); }

CueSheet readSheet(const QByteArray& path)
{
    CueSheet sheet;
    const OpenedFile o = openRegularFile(path.constData(), std::size_t(path.size()));
    if (o.fd < 0) {
        sheet.why = o.notRegular ? QStringLiteral("not a regular file") : QString::fromStdString(systemError(o.error));
        return sheet;
    }
    unsigned char head[4] = {};
    const long long got = readAt(o.fd, head, 4, 0);
    // Must come before the size limit, which is meant for text sheets and which most FLAC files
    // exceed. A file shorter than four bytes goes on as text.
    if (got == 4 && sniffFormat(head, 4) == AudioFormat::Flac) {
        sheet = readFlacSheet(o.fd, o.size, path);
        ::close(o.fd);
        return sheet;
    }
    if (o.size > kMaxSheetBytes) {
        ::close(o.fd);
        sheet.why = QStringLiteral("the sheet is too large");
        return sheet;
    }
    QByteArray bytes(qsizetype(o.size), '\0');
    const long long n = readAt(o.fd, bytes.data(), std::size_t(bytes.size()), 0);
    ::close(o.fd);
    if (n < 0) {
        sheet.why = QStringLiteral("cannot be read");
        return sheet;
    }
    // The file may have shrunk since it was opened. Without the cut, the zero bytes left over
    // would make parseCueSheet refuse the sheet for holding NULs.
    bytes.resize(qsizetype(n));
    sheet = parseCueSheet(bytes);
    QVector<CueTrack> kept;
    for (CueTrack& t : sheet.tracks) {
        const Found f = findFile(path, t.fileName);
        t.file = f.path;
        t.fileWhy = f.why;
        // A missing file is as a missing song: its tracks stay and say so.
        if (!f.why.isEmpty() && f.why != QLatin1String("no such file")) {
            sheet.notes << QStringLiteral("track %1: %2").arg(t.number).arg(f.why);
            continue;
        }
        kept << t;
    }
    sheet.tracks = kept;
    if (sheet.tracks.isEmpty() && sheet.why.isEmpty())
        sheet.why = QStringLiteral("the sheet has no track to play");
    return sheet;
}

SheetTrack readTrack(const QByteArray& where)
{
    SheetTrack st;
    std::string file;
    int number = 0;
    if (!splitTrackWhere(std::string_view(where.constData(), std::size_t(where.size())), &file, &number)) {
        st.why = QStringLiteral("not a track of a sheet");
        return st;
    }
    st.sheet = readSheet(QByteArray::fromStdString(file));
    // Points into st.sheet's own tracks, so it must not outlive the result, and changing that list
    // can leave it dangling.
    st.track = st.sheet.track(number);
    // The sheet's own reason comes first, as it explains why no track was found.
    if (!st.track)
        st.why = !st.sheet.why.isEmpty() ? st.sheet.why : QStringLiteral("no such track in the sheet");
    return st;
}

QByteArray pictureSource(const QByteArray& where)
{
    std::string file;
    if (!splitTrackWhere(std::string_view(where.constData(), std::size_t(where.size())), &file, nullptr))
        return where;
    const SheetTrack st = readTrack(where);
    // An unreadable sheet, a track left out and a missing audio file all fall through to the
    // sheet's own path.
    if (st.track && st.track->fileWhy.isEmpty())
        return st.track->file;
    return QByteArray::fromStdString(file);
}

} // namespace orlix
