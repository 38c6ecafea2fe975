#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QVector>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "facts/SongFacts.h"

namespace orlix {

// Reads songs' facts on a thread of its own (a disk or mount may be slow or
// hang; whoever asks never waits on it) and hands them back on the asking
// object's thread, a batch at a time. A file is read once per version: what
// was read lately is kept (a bounded number of files) and handed back again
// while the file has not changed.
class FactsReader : public QObject {
    Q_OBJECT
public:
    using Batch = QVector<QPair<QByteArray, FactsPtr>>;

    explicit FactsReader(QObject* parent = nullptr);
    ~FactsReader() override;   // stops the thread; a read under way is waited for

    // Asks for these paths: `urgent` ones before everything asked earlier
    // (rows in view, the song opened), the others after it.
    void want(const QVector<QByteArray>& paths, bool urgent);

    // Files kept at most.
    static constexpr int kKept = 4096;

signals:
    // Facts of these paths, in the order read.
    void read(const orlix::FactsReader::Batch& batch);

private:
    void work();
    FactsPtr factsOf(const QByteArray& path);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<QByteArray> queue_;
    bool stop_ = false;
    // Touched by the thread only.
    QHash<QByteArray, FactsPtr> kept_;
    std::deque<QByteArray> keptOrder_;   // oldest first
    std::thread thread_;
};

} // namespace orlix
