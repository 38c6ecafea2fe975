#include "skinfiles/SkinCatalog.h"

#include "skinfiles/SkinSource.h"
#include "skinfiles/SkinText.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>

#include <cstdio>
#include <sys/stat.h>

namespace skincatalog {

namespace {

// Names a user skin may have: it shows in a menu and is kept in orlix.conf.
bool plainName(const QString& name)
{
    if (name.isEmpty() || name.size() > skintext::kMaxText || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.')
              || c == QLatin1Char(' ')))
            return false;
    return true;
}

quint32 crc32(const char* data, qsizetype n)
{
    quint32 c = 0xffffffffu;
    for (qsizetype i = 0; i < n; ++i) {
        c ^= static_cast<unsigned char>(data[i]);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

quint32 be32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | u[3];
}

// A PNG whose chunks are all there, each whole and with its checksum, up
// to the end chunk: a picture cut short or damaged is told here, before
// the decoder would say so on stderr in words of its own.
bool wholeChunks(const QByteArray& b)
{
    if (!b.startsWith("\x89PNG\r\n\x1a\n"))
        return false;
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const quint32 length = be32(b.constData() + at);
        if (length > quint32(b.size() - at - 12))
            return false;
        if (crc32(b.constData() + at + 4, qsizetype(length) + 4) != be32(b.constData() + at + 8 + length))
            return false;
        if (b.mid(at + 4, 4) == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The picture with only the chunks that make its pixels: notes, private
// chunks and the like, however large, are dropped here, off the GUI thread,
// so the windows never decode them again nor the skin hold them. The
// chunks were found whole first.
QByteArray pixelsOnly(const QByteArray& b)
{
    static const QByteArrayList kept{"tRNS", "gAMA", "cHRM", "sRGB", "iCCP", "sBIT", "pHYs"};
    QByteArray out = b.left(8);
    qsizetype at = 8;
    while (at + 12 <= b.size()) {
        const qsizetype size = 12 + qsizetype(be32(b.constData() + at));
        const QByteArray type = b.mid(at + 4, 4);
        if (!(uchar(type[0]) & 0x20) || kept.contains(type))   // upper case first: a critical chunk
            out += b.mid(at, size);
        if (type == "IEND")
            break;
        at += size;
    }
    return out;
}

}  // namespace

const QList<QPair<QString, QSize>>& pictures()
{
    static const QList<QPair<QString, QSize>> all = [] {
        QList<QPair<QString, QSize>> found;
        QDirIterator it(QStringLiteral(":/skins"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = path.mid(8);   // after ":/skins/"
            bool builtInOther = false;
            for (const SkinData& s : Skin::builtIn())
                builtInOther = builtInOther || (s.root != QLatin1String(":/skins/") && path.startsWith(s.root));
            if (builtInOther)
                continue;
            QImageReader r(path, "png");
            r.setAutoDetectImageFormat(false);
            found.append({name, r.size()});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return found;
    }();
    return all;
}

QStringList folders()
{
    QStringList out;
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (QDir::isAbsolutePath(xdg))
        out << QDir::cleanPath(xdg) + QStringLiteral("/orlix/skins");
    else if (QDir::isAbsolutePath(qEnvironmentVariable("HOME")))
        out << QDir::cleanPath(qEnvironmentVariable("HOME")) + QStringLiteral("/.local/share/orlix/skins");
    out << QStringLiteral(ORLIX_DATADIR "/orlix/skins");
    return out;
}

QList<Entry> list(const QStringList& folders)
{
    QList<Entry> out;
    auto taken = [&](const QString& name) {
        for (const Entry& e : out)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (const SkinData& s : Skin::builtIn())
        out.append({s.name, QString()});
    for (const QString& folder : folders) {
        // Names only: nothing in a skin is opened until it is chosen.
        QDir dir(folder);
        QStringList names = dir.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QString& file : names) {
            const bool zip = file.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
            const QString name = zip ? file.chopped(4) : file;
            if (!plainName(name) || taken(name))
                continue;
            out.append({name, dir.filePath(file)});
        }
    }
    return out;
}

std::optional<SkinData> load(const QString& name, const QStringList& folders, QString* why, QStringList* notes,
                             bool fine)
{
    for (const SkinData& s : Skin::builtIn())
        if (s.name == name)
            return s;
    const QList<Entry> all = list(folders);
    const auto it = std::find_if(all.begin(), all.end(), [&](const Entry& e) { return e.name == name; });
    if (it == all.end()) {
        *why = QStringLiteral("there is no such skin");
        return std::nullopt;
    }
    QStringList wanted{QStringLiteral("skin.txt")};
    for (const auto& p : pictures())
        wanted << p.first;
    skinsource::Files files;
    struct stat st;
    const QByteArray path = QFile::encodeName(it->path);
    if (::lstat(path.constData(), &st) != 0) {
        *why = QStringLiteral("is gone");
        return std::nullopt;
    }
    bool read = false;
    if (S_ISDIR(st.st_mode))
        read = skinsource::readFolder(it->path, wanted, &files, why);
    else if (S_ISREG(st.st_mode) && it->path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        read = skinsource::readArchive(it->path, wanted, &files, why);
    else
        *why = S_ISLNK(st.st_mode) ? QStringLiteral("is a link") : QStringLiteral("is not a folder or a .zip");
    if (!read)
        return std::nullopt;
    if (!files.contains(QStringLiteral("skin.txt"))) {
        *why = QStringLiteral("has no skin.txt");
        return std::nullopt;
    }
    const skintext::Read text = skintext::parse(files.take(QStringLiteral("skin.txt")));
    if (!text.ok) {
        *why = text.why;
        return std::nullopt;
    }
    *notes << text.complaints;

    SkinData skin;
    skin.name = name;
    skin.title = text.title.isEmpty() ? name : text.title;
    skin.author = text.author;
    skin.colors = text.colors;
    // Each picture's size is read from its header before anything is
    // decoded; one of another size than the layout's is left out.
    for (const auto& [picture, size] : pictures()) {
        const auto f = files.constFind(picture);
        if (f == files.constEnd())
            continue;
        QByteArray bytes = *f;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader r(&buffer, "png");
        r.setAutoDetectImageFormat(false);
        const QSize claimed = r.size();
        if (claimed != size) {
            *notes << QStringLiteral("%1 is %2 x %3, not %4 x %5: the built-in one shows")
                          .arg(picture).arg(claimed.width()).arg(claimed.height()).arg(size.width()).arg(size.height());
            continue;
        }
        if (!wholeChunks(bytes)) {
            *notes << QStringLiteral("%1 is cut short or damaged: the built-in one shows").arg(picture);
            continue;
        }
        // Decoded to try it only at the scale the screens use now: the
        // others' chunks were checked whole above.
        const bool inUse = picture.endsWith(QLatin1String("@2x.png")) == fine;
        if (inUse && r.read().isNull()) {
            *notes << QStringLiteral("%1 cannot be decoded (%2): the built-in one shows").arg(picture, r.errorString());
            continue;
        }
        skin.pictures.insert(picture, pixelsOnly(bytes));
    }
    return skin;
}

Loaded read(const QString& name, const QStringList& folders, bool fine)
{
    Loaded out;
    out.skin = load(name, folders, &out.why, &out.notes, fine);
    return out;
}

bool show(const QString& name, const Loaded& loaded)
{
    // One line for the skin: why it was refused, or what was left out.
    if (!loaded.skin) {
        std::fprintf(stderr, "orlix: skin \"%s\" refused: %s\n", qPrintable(name), qPrintable(loaded.why));
        return false;
    }
    const QStringList& notes = loaded.notes;
    if (!notes.isEmpty())
        std::fprintf(stderr, "orlix: skin \"%s\": %s%s\n", qPrintable(name), qPrintable(notes.first()),
                     notes.size() > 1 ? qPrintable(QStringLiteral(" (and %1 more)").arg(notes.size() - 1)) : "");
    Skin::current().set(*loaded.skin);
    return true;
}

bool apply(const QString& name, const QStringList& folders)
{
    return show(name, read(name, folders, Skin::fine()));
}

}  // namespace skincatalog
