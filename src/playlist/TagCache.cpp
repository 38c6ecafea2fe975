#include "playlist/TagCache.h"

#include "tags/SongTags.h"

#include <QTimer>

namespace {
// Results go to the GUI thread in batches this large, or sooner when the
// queue runs dry: one repaint for a screenful.
constexpr int kBatch = 64;
constexpr int kWantAtOnce = 4096;
} // namespace

TagCache::TagCache(QObject* parent) : QObject(parent), thread_([this] { work(); }) {}

TagCache::~TagCache()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

const TagCache::Tags* TagCache::find(const QByteArray& entry) const
{
    const auto it = known_.constFind(entry);
    return it == known_.constEnd() ? nullptr : &*it;
}

void TagCache::want(const QVector<QByteArray>& entries, bool urgent)
{
    // A whole long list (a sort by title) is taken a part at a time, each
    // in its own turn of the event loop, so the windows never wait on it;
    // room for all of it is made once, not grown step by step.
    if (entries.size() > kWantAtOnce) {
        known_.reserve(known_.size() + entries.size());
        asked_.reserve(asked_.size() + entries.size());
    }
    wantPart(entries, 0, urgent);
}

void TagCache::wantPart(const QVector<QByteArray>& entries, qsizetype from, bool urgent)
{
    const qsizetype to = std::min(entries.size(), from + kWantAtOnce);
    if (to < entries.size())
        QTimer::singleShot(0, this, [this, entries, to] { wantPart(entries, to, false); });
    QVector<QByteArray> fresh;
    for (qsizetype i = from; i < to; ++i)
        if (const QByteArray& e = entries[i]; !known_.contains(e) && !asked_.contains(e)) {
            asked_.insert(e);
            fresh.append(e);
        }
    if (fresh.isEmpty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (urgent)
            queue_.insert(queue_.begin(), fresh.begin(), fresh.end());
        else
            queue_.insert(queue_.end(), fresh.begin(), fresh.end());
    }
    wake_.notify_one();
}

void TagCache::whenRead(const QVector<QByteArray>& entries, std::function<void()> done)
{
    waiting_.append({entries, std::move(done)});
    want(entries, false);
    checkWaiting();
}

void TagCache::clear()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.clear();
    }
    known_.clear();
    asked_.clear();
    // Whoever waits asks again for what it needs.
    for (Waiting& w : waiting_) {
        w.next = 0;
        want(w.entries, false);
    }
}

void TagCache::checkWaiting()
{
    for (qsizetype i = 0; i < waiting_.size();) {
        Waiting& w = waiting_[i];
        // From the front, as they are read: each batch read costs its own
        // entries here, not a walk over all of them at the end.
        while (w.next < w.entries.size() && known_.contains(w.entries[w.next]))
            ++w.next;
        if (w.next < w.entries.size()) {
            ++i;
            continue;
        }
        std::function<void()> done = std::move(w.done);
        waiting_.removeAt(i);
        done();   // may ask for more
    }
}

void TagCache::take(const QVector<QPair<QByteArray, Tags>>& batch)
{
    QVector<QByteArray> entries;
    entries.reserve(batch.size());
    for (const auto& [entry, tags] : batch) {
        if (!asked_.remove(entry))
            continue;   // asked before a clear()
        known_.insert(entry, tags);
        entries.append(entry);
    }
    if (entries.isEmpty())
        return;
    emit read(entries);
    checkWaiting();
}

void TagCache::work()
{
    QVector<QPair<QByteArray, Tags>> batch;
    for (;;) {
        QByteArray entry;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queue_.empty() && !batch.isEmpty()) {
                // Handed over before waiting: what was read shows now.
                lock.unlock();
                QMetaObject::invokeMethod(this, [this, b = std::move(batch)] { take(b); }, Qt::QueuedConnection);
                batch.clear();
                lock.lock();
            }
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_)
                return;
            entry = std::move(queue_.front());
            queue_.pop_front();
        }
        const orlix::SongTags tags = orlix::ReadSongTags(entry, false);
        batch.append({entry, {tags.titleFromTag ? tags.title : QString(), tags.artist}});
        if (batch.size() >= kBatch) {
            QMetaObject::invokeMethod(this, [this, b = std::move(batch)] { take(b); }, Qt::QueuedConnection);
            batch.clear();
        }
    }
}
