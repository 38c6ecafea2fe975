#include "core/Facts.h"

#include "core/Playlist.h"
#include "facts/FactsReader.h"

#include <QTimer>

namespace orlix {

namespace {
constexpr int kWantAtOnce = 4096;
} // namespace

Facts::Facts(Playlist* list, QObject* parent) : QObject(parent), list_(list), reader_(new FactsReader(this))
{
    connect(reader_, &FactsReader::read, this, &Facts::take);
    // A cleared list forgets its facts: whoever waits asks again.
    connect(list_, &Playlist::cleared, this, [this] {
        for (Waiting& w : waiting_) {
            w.next = 0;
            want(w.entries, false);
        }
    });
}

FactsPtr Facts::find(const QByteArray& entry) const { return list_->facts(entry); }

void Facts::want(const QVector<QByteArray>& entries, bool urgent)
{
    // A whole long list (a sort by title) is taken a part at a time, each
    // in its own turn of the event loop, so the windows never wait on it.
    if (entries.size() > kWantAtOnce)
        asked_.reserve(asked_.size() + entries.size());
    wantPart(entries, 0, urgent);
}

void Facts::wantPart(const QVector<QByteArray>& entries, qsizetype from, bool urgent)
{
    const qsizetype to = std::min(entries.size(), from + kWantAtOnce);
    if (to < entries.size())
        QTimer::singleShot(0, this, [this, entries, to] { wantPart(entries, to, false); });
    QVector<QByteArray> fresh;
    const auto& known = list_->allFacts();
    for (qsizetype i = from; i < to; ++i)
        if (const QByteArray& e = entries[i]; !known.contains(e) && !asked_.contains(e)) {
            asked_.insert(e);
            fresh.append(e);
        }
    reader_->want(fresh, urgent);
}

void Facts::refresh(const QByteArray& entry)
{
    asked_.insert(entry);
    reader_->want({entry}, true);
}

void Facts::whenRead(const QVector<QByteArray>& entries, std::function<void()> done)
{
    waiting_.append({entries, std::move(done)});
    want(entries, false);
    checkWaiting();
}

void Facts::take(const QVector<QPair<QByteArray, FactsPtr>>& batch)
{
    for (const auto& read : batch)
        asked_.remove(read.first);
    list_->setFacts(batch);
    QVector<QByteArray> entries;
    entries.reserve(batch.size());
    for (const auto& read : batch)
        entries.append(read.first);
    emit answered(entries);
    checkWaiting();
}

void Facts::checkWaiting()
{
    const auto& known = list_->allFacts();
    for (qsizetype i = 0; i < waiting_.size();) {
        Waiting& w = waiting_[i];
        // From the front, as they are read: each batch costs its own
        // entries here, not a walk over all of them at the end.
        while (w.next < w.entries.size() && known.contains(w.entries[w.next]))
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

} // namespace orlix
