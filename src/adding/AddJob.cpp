#include "adding/AddJob.h"

#include "adding/Expand.h"

#include <chrono>
#include <limits>
#include <pthread.h>

namespace orlix::adding {

namespace {
// The first batch goes when it is this large, so the first songs show at
// once; every batch goes when it is this old. However fast a folder is
// read, the list grows at most ten times a second: each step costs the
// list's view a layout of all its rows, and steps in a row would reach the
// windows as one stall.
constexpr int kFirstBatchEntries = 2000;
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
    // The worker uses this object's members, so it must have ended before they are destroyed.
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
        bool first = true;
        auto send = [&] {
            if (batch.isEmpty())
                return;
            first = false;
            QMetaObject::invokeMethod(this, [this, b = std::move(batch)] { emit found(b); }, Qt::QueuedConnection);
            batch = {};
            sentAt = std::chrono::steady_clock::now();
        };
        QStringList notes;
        expand(
            paths_, &cancel_,
            [&](QVector<QByteArray> entries) {
                batch += entries;
                if ((first && batch.size() >= kFirstBatchEntries)
                    || std::chrono::steady_clock::now() - sentAt >= kBatchAge)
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
