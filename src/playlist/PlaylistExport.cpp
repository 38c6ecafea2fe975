#include "playlist/PlaylistExport.h"

#include "files/Where.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include <pthread.h>

namespace orlix::playlistexport {

namespace {

// The file a track's entry names (its sheet, or the FLAC file holding one);
// empty for any other entry.
QByteArray trackFile(const QByteArray& where)
{
    std::string file;
    if (!splitTrackWhere(std::string_view(where.constData(), size_t(where.size())), &file, nullptr))
        return {};
    return QByteArray::fromStdString(file);
}

} // namespace

QByteArray m3u8(const QVector<Entry>& records)
{
    QByteArray out("#EXTM3U\n");
    for (qsizetype i = 0; i < records.size(); ++i) {
        const Entry& r = records[i];
        QByteArray e = r.where;
        // "Artist - Title" and the length from the song's tags, where it has them.
        const SongTags* tags = r.facts ? &r.facts->tags : nullptr;
        QString title = tags && tags->titleFromTag
                            ? (tags->artist.isEmpty() ? tags->title : tags->artist + " - " + tags->title)
                            : QString();
        qint64 ms = tags ? tags->lengthMs : 0;
        // Other players read no track of a sheet in an M3U, but they read the
        // sheet (or the FLAC file with one inside): written once for a run of
        // its tracks, with the album as its title and their lengths summed.
        if (const QByteArray file = trackFile(e); !file.isEmpty()) {
            e = file;
            title = tags && !tags->album.isEmpty()
                        ? (tags->artist.isEmpty() ? tags->album : tags->artist + " - " + tags->album)
                        : QString();
            while (i + 1 < records.size() && trackFile(records[i + 1].where) == file) {
                ++i;
                const FactsPtr& f = records[i].facts;
                ms = f && ms > 0 && f->tags.lengthMs > 0 ? ms + f->tags.lengthMs : 0;
            }
        }
        out += "#EXTINF:" + QByteArray::number(ms > 0 ? (ms + 500) / 1000 : -1) + ','
               + (title.isEmpty() ? e.mid(e.lastIndexOf('/') + 1) : title.simplified().toUtf8()) + '\n';
        out += e + '\n';
    }
    return out;
}

bool writeM3u8(const QByteArray& path, const QVector<Entry>& records, QString* why)
{
    QSaveFile file(QFile::decodeName(path));
    const QByteArray bytes = m3u8(records);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    std::fprintf(stderr, "orlix: cannot save the list to %s: %s\n", path.constData(), qPrintable(file.errorString()));
    if (why)
        *why = file.errorString().isEmpty() ? QStringLiteral("cannot write it") : file.errorString();
    return false;
}

SaveJob::SaveJob(const QByteArray& path, QVector<Entry> records, QObject* parent) : QObject(parent)
{
    thread_ = std::thread([this, path, records = std::move(records)]() mutable {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "orlix-saving");
#endif
        QString why;
        writeM3u8(path, records, &why);
        records.clear();
        QMetaObject::invokeMethod(this, [this, why] { emit done(why); }, Qt::QueuedConnection);
    });
}

SaveJob::~SaveJob()
{
    if (thread_.joinable())
        thread_.join();
}

} // namespace orlix::playlistexport
