#include "facts/FactsReader.h"

#include <QHash>
#include <QMetaObject>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace orlix {

namespace {
// Results go back in batches this large, or sooner when nothing more is
// asked for: one repaint for a screenful.
constexpr int kBatch = 64;
// How long a reader that is stopping is waited for.
constexpr auto kStopWait = std::chrono::seconds(2);
} // namespace

// Shared with the thread, which may outlive the reader (held by a hung mount).
struct FactsReader::State {
    std::mutex mutex;
    std::condition_variable wake, finished;
    std::deque<QByteArray> queue;
    FactsReader* owner = nullptr;   // null once the reader is gone
    bool done = false;
    // Touched by the thread only.
    QHash<QByteArray, FactsPtr> kept;
    std::deque<QByteArray> keptOrder;   // oldest first

    FactsPtr factsOf(const QByteArray& path);
    void hand(Batch& batch);
    void work();
};

FactsPtr FactsReader::State::factsOf(const QByteArray& path)
{
    // The stat that tells the version is the thread's too: on a hung mount
    // it waits here, not in the windows.
    if (const auto it = kept.constFind(path); it != kept.constEnd()) {
        if ((*it)->stream)
            return *it;   // an address does not change
        const FileVersion now = fileVersion(path);
        if (now == (*it)->version && now.size >= 0)
            return *it;
    }
    FactsPtr f = readFacts(path);
    if (!kept.contains(path))
        keptOrder.push_back(path);
    kept.insert(path, f);
    while (int(kept.size()) > kKept && !keptOrder.empty()) {
        kept.remove(keptOrder.front());
        keptOrder.pop_front();
    }
    return f;
}

// Called with the mutex held: the owner cannot go meanwhile.
void FactsReader::State::hand(Batch& batch)
{
    if (owner && !batch.isEmpty())
        QMetaObject::invokeMethod(owner, [o = owner, b = std::move(batch)] { emit o->read(b); },
                                  Qt::QueuedConnection);
    batch.clear();
}

void FactsReader::State::work()
{
#ifdef __linux__
    pthread_setname_np(pthread_self(), "orlix-facts");
#endif
    Batch batch;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (queue.empty())
            hand(batch);   // handed over before waiting: what was read shows now
        wake.wait(lock, [this] { return !owner || !queue.empty(); });
        if (!owner)
            break;
        const QByteArray path = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        FactsPtr f = factsOf(path);
        lock.lock();
        batch.append({path, std::move(f)});
        if (batch.size() >= kBatch)
            hand(batch);
    }
    done = true;
    finished.notify_all();
}

FactsReader::FactsReader(QObject* parent) : QObject(parent), state_(std::make_shared<State>())
{
    state_->owner = this;
    std::thread([s = state_] { s->work(); }).detach();
}

FactsReader::~FactsReader()
{
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->owner = nullptr;
    state_->queue.clear();
    state_->wake.notify_all();
    state_->finished.wait_for(lock, kStopWait, [this] { return state_->done; });
}

void FactsReader::want(const QVector<QByteArray>& paths, bool urgent)
{
    if (paths.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        auto& q = state_->queue;
        if (urgent)
            q.insert(q.begin(), paths.begin(), paths.end());
        else
            q.insert(q.end(), paths.begin(), paths.end());
    }
    state_->wake.notify_one();
}

} // namespace orlix
