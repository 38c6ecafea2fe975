#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVector>

#include <thread>

#include "core/Entry.h"

// The list saved for other players: an extended M3U in UTF-8 (.m3u8).
namespace orlix::playlistexport {

// The file's contents: #EXTM3U, then for each entry an #EXTINF line (its
// length in seconds and "Artist - Title" from the facts read of it, else
// -1 and the file name) and the path. Opens no song.
QByteArray m3u8(const QVector<Entry>& records);
// Written atomically; false with the system's reason in *why (and on
// stderr) when it could not be.
bool writeM3u8(const QByteArray& path, const QVector<Entry>& records, QString* why = nullptr);

// Writes the list on a thread of its own from records taken before it
// starts, and tells the owner's thread how it went.
class SaveJob : public QObject {
    Q_OBJECT
public:
    SaveJob(const QByteArray& path, QVector<Entry> records, QObject* parent);
    ~SaveJob() override;   // waits for the thread

signals:
    // why: empty when it was written.
    void done(const QString& why);

private:
    std::thread thread_;
};

} // namespace orlix::playlistexport
