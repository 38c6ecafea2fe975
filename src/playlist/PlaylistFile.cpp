#include "playlist/PlaylistFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

Q_LOGGING_CATEGORY(lcPlaylist, "orlix.playlist")

namespace orlix::playlistfile {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}
} // namespace

QVector<QByteArray> parse(const QByteArray& bytes)
{
    QVector<QByteArray> entries;
    const char* p = bytes.constData();
    const char* z = static_cast<const char*>(std::memchr(p, 0x1a, size_t(bytes.size())));
    const char* const end = z ? z : p + bytes.size();
    entries.reserve(std::count(p, end, '\r') + std::count(p, end, '\n') + 1);
    // CR LF, CR alone and LF alone each end a line: a list saved by a
    // Linux text editor has LF alone.
    while (p < end) {
        const char* eol = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
        if (eol == end) {
            entries.append(QByteArray(p, end - p));   // last line without an end
            break;
        }
        entries.append(QByteArray(p, eol - p));
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
    return entries;
}

QByteArray serialize(const QVector<QByteArray>& entries)
{
    qsizetype size = 0;
    for (const QByteArray& e : entries)
        size += e.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

QString location()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/list.txt");
}

void setLocation(const QString& path) { overridePath() = path; }

bool read(const QString& path, QVector<QByteArray>* entries, bool* complete)
{
    *complete = true;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // one buffer of the file's size; it grows only if the file does meanwhile
    QByteArray bytes;
    bytes.resize(qMax<qint64>(file.size(), 0) + 1);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const qint64 n = file.read(bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            *complete = false;
            break;
        }
        if (n == 0)
            break;
        used += n;
    }
    bytes.truncate(used);
    if (!*complete) {
        // keep only the lines that were read to their end
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
        bytes.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
    }
    *entries = parse(bytes);
    return true;
}

bool write(const QString& path, const QVector<QByteArray>& entries)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // The old file stays whole on any failure; say why it was not replaced.
    auto failed = [&] {
        qCWarning(lcPlaylist, "cannot save the playlist to %s: %s", qPrintable(path),
                  qPrintable(file.errorString()));
        return false;
    };
    // Unbuffered, so a short write shows in write()'s count: a buffered
    // QSaveFile can commit a truncated file when its final flush falls short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    const QByteArray bytes = serialize(entries);
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        failed();
        file.cancelWriting();
        return false;
    }
    return file.commit() || failed();
}

} // namespace orlix::playlistfile
