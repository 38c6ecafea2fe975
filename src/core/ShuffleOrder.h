#pragma once
#include <QVector>
#include <random>

namespace orlix {

// Where row i is after the entry at `from` moved to `to`.
constexpr int rowAfterMove(int i, int from, int to)
{
    return i == from ? to : (from < i && i <= to) ? i - 1 : (to <= i && i < from) ? i + 1 : i;
}

// The order of a shuffled pass through the list: every entry once, in a
// random order, the place in it moving on as songs are played; a new order
// for each pass. Entries are list rows, followed through edits. Stepping
// on or back is constant time.
class ShuffleOrder {
public:
    // A new pass over `count` rows, starting at `current` (-1: none yet).
    void reset(int count, int current);
    bool active() const { return !order_.isEmpty() || count_ > 0; }

    // The row after the place in this pass, and the one before it; -1 at
    // either end.
    int next() const;
    int previous() const;
    // The first row of the pass after this one (chosen once, kept until it
    // starts).
    int nextPassFirst() const;
    // The row after `row` in play order, within this pass (-1: none).
    int after(int row) const;
    // `row` is being played: one step on or back, the first of the next
    // pass, or a row picked by hand, which then counts as played here.
    void wentTo(int row);

    // Edits of the list.
    void inserted(int at, int n);
    void removed(int row);
    void removedRows(const QVector<int>& rows);   // in order, each once
    void moved(int from, int to);
    void reordered(const QVector<int>& order);   // row i was order[i]
    void cleared() { reset(0, -1); }

private:
    QVector<int> shuffled(int count, int first) const;
    void reindex();

    int count_ = 0;
    QVector<int> order_;   // rows in play order
    QVector<int> posOf_;   // row -> its place in order_
    int pos_ = -1;         // the place of the row playing; -1 before the first
    mutable QVector<int> nextPass_;
    mutable std::mt19937 random_{std::random_device{}()};
};

} // namespace orlix
