#include "core/ShuffleOrder.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_set>
#include <vector>

namespace orlix {

QVector<int> ShuffleOrder::shuffled(int count, int first) const
{
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random_);
    if (first >= 0 && first < count)
        std::swap(order[0], *std::find(order.begin(), order.end(), first));
    return order;
}

void ShuffleOrder::reindex()
{
    posOf_.resize(count_);
    for (int i = 0; i < order_.size(); ++i)
        posOf_[order_[i]] = i;
    nextPass_.clear();
}

void ShuffleOrder::reset(int count, int current)
{
    count_ = count;
    order_ = shuffled(count, current);
    pos_ = current >= 0 && current < count ? 0 : -1;
    reindex();
}

int ShuffleOrder::next() const
{
    return pos_ + 1 < order_.size() ? order_[pos_ + 1] : -1;
}

int ShuffleOrder::previous() const
{
    return pos_ > 0 ? order_[pos_ - 1] : -1;
}

int ShuffleOrder::nextPassFirst() const
{
    if (count_ == 0)
        return -1;
    if (nextPass_.isEmpty()) {
        nextPass_ = shuffled(count_, -1);
        // Not the song just heard again straight away, nor the one before
        // it (which would read as a step back).
        const int recent = std::min<int>(2, count_ - 1);
        auto isRecent = [&](int row) {
            for (int k = 1; k <= recent && k <= order_.size(); ++k)
                if (order_[order_.size() - k] == row)
                    return true;
            return false;
        };
        for (int i = 1; isRecent(nextPass_.first()) && i < count_; ++i)
            std::swap(nextPass_[0], nextPass_[i]);
    }
    return nextPass_.first();
}

int ShuffleOrder::after(int row) const
{
    if (row < 0 || row >= count_)
        return -1;
    const int p = posOf_[row];
    return p + 1 < order_.size() ? order_[p + 1] : -1;
}

void ShuffleOrder::wentTo(int row)
{
    if (row < 0 || row >= count_)
        return;
    const int p = posOf_[row];
    if (pos_ + 1 >= order_.size() && !nextPass_.isEmpty() && nextPass_.first() == row) {
        order_ = nextPass_;   // the next pass begins
        pos_ = 0;
        reindex();
        return;
    }
    if (p == pos_)
        return;
    if (p == pos_ + 1 || p == pos_ - 1) {
        pos_ = p;
        return;
    }
    // Picked by hand: it is played now, and the rest of the pass is left
    // as it was.
    order_.removeAt(p);
    if (p < pos_)
        --pos_;
    order_.insert(pos_ + 1, row);
    ++pos_;
    const int lo = std::min(p, pos_), hi = std::max(p, pos_);
    for (int i = lo; i <= hi; ++i)
        posOf_[order_[i]] = i;
    nextPass_.clear();
}

void ShuffleOrder::inserted(int at, int n)
{
    if (n <= 0)
        return;
    for (int& r : order_)
        if (r >= at)
            r += n;
    count_ += n;
    // New rows are played in this pass, each at a random place still ahead:
    // as if put in one by one, each at a random place. A few go in so; a
    // large batch (a folder added) is merged with what is ahead in one
    // walk, so adding stays linear in the list.
    const int ahead = int(order_.size()) - (pos_ + 1);
    if (n <= 16) {
        for (int k = 0; k < n; ++k) {
            const int room = int(order_.size()) - (pos_ + 1);
            const int place = pos_ + 1 + int(random_() % unsigned(room + 1));
            order_.insert(place, at + k);
        }
    } else {
        // Which of the places ahead the new rows take (a random set of n of
        // ahead + n), and in which order.
        const int places = ahead + n;
        std::vector<int> newPlaces;
        newPlaces.reserve(size_t(n));
        if (n < places / 16) {
            std::unordered_set<int> taken;   // Floyd's sampling: n draws
            taken.reserve(size_t(n) * 2);
            for (int j = places - n; j < places; ++j) {
                const int t = int(random_() % unsigned(j + 1));
                taken.insert(taken.count(t) ? j : t);
            }
            newPlaces.assign(taken.begin(), taken.end());
            std::sort(newPlaces.begin(), newPlaces.end());
        } else {
            // Many of them: each place in turn, taken with the chance that
            // is left (one draw a place, nothing to look up).
            int wanted = n;
            for (int place = 0; place < places && wanted > 0; ++place)
                if (((uint64_t(random_()) * unsigned(places - place)) >> 32) < unsigned(wanted)) {
                    newPlaces.push_back(place);
                    --wanted;
                }
        }
        QVector<int> fresh(n);
        std::iota(fresh.begin(), fresh.end(), at);
        std::shuffle(fresh.begin(), fresh.end(), random_);
        QVector<int> merged(order_.size() + n);
        int* out = std::copy(order_.cbegin(), order_.cbegin() + pos_ + 1, merged.begin());
        const int* old = order_.cbegin() + pos_ + 1;
        int k = 0;
        for (int place = 0; place < places; ++place)
            *out++ = k < n && newPlaces[size_t(k)] == place ? fresh[k++] : *old++;
        order_ = std::move(merged);
    }
    reindex();
}

void ShuffleOrder::removed(int row)
{
    if (row < 0 || row >= count_)
        return;
    const int p = posOf_[row];
    order_.removeAt(p);
    if (p <= pos_)
        --pos_;   // the current row gone: what follows it still comes next
    for (int& r : order_)
        if (r > row)
            --r;
    --count_;
    reindex();
}

void ShuffleOrder::removedRows(const QVector<int>& rows)
{
    if (rows.isEmpty())
        return;
    // Each row's new number (-1: removed), then one walk of the order: what
    // was played keeps what is left of it, the place moves back by the
    // removed rows at or before it.
    QVector<int> newRow(count_);
    auto next = rows.cbegin();
    int removed = 0;
    for (int r = 0; r < count_; ++r) {
        if (next != rows.cend() && *next == r) {
            ++next;
            ++removed;
            newRow[r] = -1;
        } else {
            newRow[r] = r - removed;
        }
    }
    int w = 0, pos = pos_;
    for (int p = 0; p < order_.size(); ++p) {
        const int r = newRow[order_[p]];
        if (r < 0) {
            if (p <= pos_)
                --pos;
            continue;
        }
        order_[w++] = r;
    }
    order_.resize(w);
    pos_ = pos;
    count_ -= removed;
    reindex();
}

void ShuffleOrder::moved(int from, int to)
{
    for (int& r : order_)
        r = rowAfterMove(r, from, to);
    reindex();
}

void ShuffleOrder::reordered(const QVector<int>& order)
{
    QVector<int> newRow(order.size());
    for (int i = 0; i < order.size(); ++i)
        newRow[order[i]] = i;
    for (int& r : order_)
        r = newRow.value(r, r);
    reindex();
}

} // namespace orlix
