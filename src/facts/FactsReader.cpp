#include "facts/FactsReader.h"

#include <QMetaObject>

namespace orlix {

namespace {
// Results go back in batches this large, or sooner when nothing more is
// asked for: one repaint for a screenful.
constexpr int kBatch = 64;
} // namespace

FactsReader::FactsReader(QObject* parent) : QObject(parent), thread_([this] { work(); }) {}

FactsReader::~FactsReader()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

void FactsReader::want(const QVector<QByteArray>& paths, bool urgent)
{
    if (paths.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (urgent)
            queue_.insert(queue_.begin(), paths.begin(), paths.end());
        else
            queue_.insert(queue_.end(), paths.begin(), paths.end());
    }
    wake_.notify_one();
}

FactsPtr FactsReader::factsOf(const QByteArray& path)
{
    // The stat that tells the version is the thread's too: on a hung mount
    // it waits here, not in the windows.
    if (const auto it = kept_.constFind(path); it != kept_.constEnd()) {
        const FileVersion now = fileVersion(path);
        if (now == (*it)->version && now.size >= 0)
            return *it;
    }
    FactsPtr f = readFacts(path);
    if (!kept_.contains(path))
        keptOrder_.push_back(path);
    kept_.insert(path, f);
    while (int(kept_.size()) > kKept && !keptOrder_.empty()) {
        kept_.remove(keptOrder_.front());
        keptOrder_.pop_front();
    }
    return f;
}

void FactsReader::work()
{
    Batch batch;
    auto send = [this, &batch] {
        QMetaObject::invokeMethod(this, [this, b = std::move(batch)] { emit read(b); }, Qt::QueuedConnection);
        batch.clear();
    };
    for (;;) {
        QByteArray path;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queue_.empty() && !batch.isEmpty()) {
                lock.unlock();
                send();   // handed over before waiting: what was read shows now
                lock.lock();
            }
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            path = std::move(queue_.front());
            queue_.pop_front();
        }
        batch.append({path, factsOf(path)});
        if (batch.size() >= kBatch)
            send();
    }
}

} // namespace orlix
