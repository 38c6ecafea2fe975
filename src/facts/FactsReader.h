#pragma once
#include <QByteArray>
#include <QObject>
#include <QPair>
#include <QVector>

#include <memory>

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
    // Stops the thread; one held by a file system that does not answer is
    // let go after a while rather than waited for.
    ~FactsReader() override;

    // Asks for these paths: `urgent` ones before everything asked earlier
    // (rows in view, the song opened), the others after it.
    void want(const QVector<QByteArray>& paths, bool urgent);

    // Files kept at most.
    static constexpr int kKept = 4096;

signals:
    // Facts of these paths, in the order read.
    void read(const orlix::FactsReader::Batch& batch);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orlix
