#include "adding/AddJob.h"

#include "adding/Expand.h"

#include <chrono>
#include <limits>
#include <pthread.h>

namespace orlix::adding {

namespace {
// A batch goes when it is this large or this old: a list that grows
// steadily, without a repaint per song.
constexpr int kBatchEntries = 2000;
constexpr auto kBatchAge = std::chrono::milliseconds(100);
} // namespace

AddJob::AddJob(QVector<QByteArray> paths, QObject* parent)
    : AddJob(std::move(paths), Room{std::numeric_limits<qsizetype>::max(), std::numeric_limits<qint64>::max()}, parent)
{
}

AddJob::AddJob(QVector<QByteArray> paths, Room room, QObject* parent)
    : QObject(parent), paths_(std::move(paths)), room_(room)
{
}

AddJob::~AddJob()
{
    cancel();
    if (thread_.joinable())
        thread_.join();
}

void AddJob::start()
{
    thread_ = std::thread([this] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "orlix-adding");
#endif
        QVector<QByteArray> batch;
        auto sentAt = std::chrono::steady_clock::now();
        auto send = [&] {
            if (batch.isEmpty())
                return;
            QMetaObject::invokeMethod(this, [this, b = std::move(batch)] { emit found(b); }, Qt::QueuedConnection);
            batch = {};
            sentAt = std::chrono::steady_clock::now();
        };
        QStringList notes;
        expand(
            paths_, &cancel_,
            [&](QVector<QByteArray> entries) {
                batch += entries;
                if (batch.size() >= kBatchEntries || std::chrono::steady_clock::now() - sentAt >= kBatchAge)
                    send();
            },
            &notes, &room_);
        if (!cancel_.load(std::memory_order_relaxed))
            send();
        const bool cancelled = cancel_.load(std::memory_order_relaxed);
        const bool full = room_.cut;
        QMetaObject::invokeMethod(
            this, [this, notes, cancelled, full] { emit finished(notes, cancelled, full); }, Qt::QueuedConnection);
    });
}

} // namespace orlix::adding
