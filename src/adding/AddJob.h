#pragma once
#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QVector>

#include "adding/Expand.h"

#include <atomic>
#include <thread>

namespace orlix::adding {

// Expands paths (folders, playlist files) on a thread of its own and hands
// the entries found to the owner's thread in batches, so the windows stay
// responsive and the music plays on while a large folder is read.
class AddJob : public QObject {
    Q_OBJECT
public:
    // At most `room` is found (unbounded when not given).
    explicit AddJob(QVector<QByteArray> paths, QObject* parent = nullptr);
    AddJob(QVector<QByteArray> paths, Room room, QObject* parent = nullptr);
    ~AddJob() override;   // cancels and waits for the thread

    void start();
    void cancel() { cancel_.store(true, std::memory_order_relaxed); }

signals:
    void found(const QVector<QByteArray>& entries);
    // After the last batch; `notes`: what was passed over and why; `full`:
    // the room was used up with more to add.
    void finished(const QStringList& notes, bool cancelled, bool full);

private:
    QVector<QByteArray> paths_;
    Room room_;
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};

} // namespace orlix::adding
