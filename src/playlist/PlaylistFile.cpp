#include "playlist/PlaylistFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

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
    qsizetype end = bytes.indexOf('\x1a');
    if (end < 0)
        end = bytes.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        if (bytes[i] == '\r') {
            entries.append(bytes.mid(start, i - start));
            ++i;
            if (i < end && bytes[i] == '\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < end)
        entries.append(bytes.mid(start, end - start));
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
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0) {
            *complete = false;
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, n);
    }
    if (!*complete) {
        // keep only the lines that were read to their end
        const qsizetype lastEnd = bytes.lastIndexOf('\r');
        bytes.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
    }
    *entries = parse(bytes);
    return true;
}

bool write(const QString& path, const QVector<QByteArray>& entries)
{
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    // Unbuffered, so a short write shows in write()'s count: a buffered
    // QSaveFile can commit a truncated file when its final flush falls short.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray bytes = serialize(entries);
    if (file.write(bytes) != bytes.size() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace orlix::playlistfile
