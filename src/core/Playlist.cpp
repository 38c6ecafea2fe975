/*
 * Keeps the playlist's entries together with their marks, focus, current row and shuffle order, so
 * that each goes on meaning the same song when rows change. Inserting, removing, moving and
 * reordering update the entries, marks and shuffle order and emit the structural signal while
 * changing_ is raised; current_ and selected_ are shifted only after that, and their own signals
 * follow. neighbour, following and after work out the next row from this state. The sorting,
 * duplicate and missing functions at the end return orders or row numbers and change no list.
 */
#include "core/Playlist.h"

#include "files/Where.h"

#include "adding/Expand.h"
#include "core/DropRows.h"
#include "core/ListBounds.h"
#include "cue/SheetFile.h"
#include "files/Where.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <numeric>
#include <random>

#include <sys/stat.h>

namespace orlix {

namespace {
// Counts a change in progress for the life of a scope, on each way out of it, and nests. While it
// is raised, slots of the structural signals run with current_ and selected_ still in the old
// numbering.
struct Changing {
    int& depth;
    explicit Changing(int& d) : depth(d) { ++depth; }
    ~Changing() { --depth; }
};
} // namespace

Playlist::Playlist(QObject* parent) : QObject(parent) {}

QByteArray Playlist::at(int index) const
{
    return index >= 0 && index < count() ? entries_.at(index) : QByteArray();
}

// Returns how many texts went in, which may be fewer than given; a position outside the list is
// clamped to its nearer end.
int Playlist::insert(int at, const QVector<QByteArray>& texts)
{
    const ListBounds& bounds = listBounds();
    int n = 0;
    qint64 bytes = listFileBytes_;
    // Takes texts from the front and stops at the first that breaks a bound, even if a later one
    // would fit. With 10 bytes left, texts of 4, 5 and 1 bytes cost 6, 7 and 3, so only the first
    // goes in.
    while (n < texts.size() && count() + n < bounds.entries && bytes + listBytes(texts[n].size()) <= bounds.bytes)
        bytes += listBytes(texts[n++].size());
    if (n == 0)
        return 0;
    at = std::clamp(at, 0, count());
    {
        Changing c(changing_);
        // One gap of n empty arrays is opened and then filled, so the rows behind it shift once,
        // not once a text.
        entries_.insert(at, n, QByteArray());
        std::copy(texts.begin(), texts.begin() + n, entries_.begin() + at);
        listFileBytes_ = bytes;
        marked_.insert(at, n, 0);
        if (shuffle_)
            order_.inserted(at, n);
        emit inserted(at, n);
    }
    // The row at the insertion point moves down too: 3 texts put in at row 2 turn a current row 2
    // into 5 and leave row 1 alone. A -1 stays, since at is never negative.
    if (current_ >= at)
        current_ += n;
    if (selected_ >= at)
        setSelected(selected_ + n);
    return n;
}

void Playlist::remove(int index)
{
    if (index < 0 || index >= count())
        return;
    bool wasMarked = false;
    {
        Changing c(changing_);
        // Sent while the entry can still be read from its row.
        emit aboutToRemove(index);
        listFileBytes_ -= listBytes(entries_.at(index).size());
        entries_.removeAt(index);
        wasMarked = marked_[index];
        marked_.removeAt(index);
        marks_ -= wasMarked;
        if (shuffle_)
            order_.removed(index);
        emit removed(index);
    }
    // If the current entry was gone already and the one in its row goes too, neither branch runs:
    // current_ keeps its number, which now names the entry that moved up.
    if (current_ == index && !currentGone_) {
        currentGone_ = true;   // "next" is now the entry in its row
        emit currentChanged(-1);
    } else if (current_ > index) {
        --current_;
    }
    if (selected_ > index)
        setSelected(selected_ - 1);
    else if (selected_ == index) {
        selected_ = -2;   // so the same row counts as a change
        // The focus keeps its row or falls to the new last one: removing row 4 of 5 gives 3. On an
        // emptied list it is -1, which mark ignores and setSelected reports.
        const int focus = index < count() ? index : count() - 1;
        mark(focus, true);
        setSelected(focus);
    }
    if (wasMarked)
        emit selectionChanged();
}

void Playlist::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count() || from == to)
        return;
    {
        Changing c(changing_);
        entries_.move(from, to);
        marked_.move(from, to);
        if (shuffle_)
            order_.moved(from, to);
        emit moved(from, to);
    }
    // A gone current is a gap rather than an entry and can equal count(), when the last row was
    // the one removed; hence the limit after the shift.
    if (current_ >= 0 && !currentGone_)
        current_ = rowAfterMove(current_, from, to);
    else if (currentGone_ && current_ >= 0)
        current_ = std::min(rowAfterMove(current_, from, to), count());
    if (selected_ >= 0)
        setSelected(rowAfterMove(selected_, from, to));
    // Marks travel with their entries, so the signal goes out whenever there are any, without
    // checking whether a marked row really shifted.
    if (marks_ > 0)
        emit selectionChanged();
}

bool Playlist::replace(int index, const QByteArray& text)
{
    if (index < 0 || index >= count())
        return false;
    if (entries_.at(index) == text)
        return true;
    // The new total is checked before anything is written, so a refusal leaves the list as it was.
    // A 14-byte text in place of a 10-byte one adds 4, the line end being counted on both sides.
    const qint64 bytes = listFileBytes_ - listBytes(entries_.at(index).size()) + listBytes(text.size());
    if (bytes > listBounds().bytes)
        return false;
    listFileBytes_ = bytes;
    entries_[index] = text;
    emit replaced(index);
    return true;
}

void Playlist::clear()
{
    {
        Changing c(changing_);
        emit aboutToClear();
        entries_.clear();
        // Emptied before cleared() goes out: Facts answers that signal by asking again for what it
        // waits on, and would skip entries still known here.
        facts_.clear();
        listFileBytes_ = 0;
        if (shuffle_)
            order_.cleared();
        emit cleared();
    }
    // Read before the reset below, so that the signals go out only if there was something to lose.
    const bool hadCurrent = current() >= 0;
    const bool hadMarks = marks_ > 0;
    marked_.clear();
    marks_ = 0;
    current_ = -1;
    currentGone_ = false;
    if (hadCurrent)
        emit currentChanged(-1);
    setSelected(-1);
    if (hadMarks)
        emit selectionChanged();
}

void Playlist::reorder(const QVector<int>& order)
{
    if (order.size() != count())
        return;
    // order[i] is the old row that lands in row i, and newRow is its inverse: {2, 0, 1} turns A B
    // C into C A B, with newRow {1, 2, 0}. A repeated or out-of-range number ends the call before
    // anything has changed.
    QVector<int> newRow(count(), -1);
    for (int i = 0; i < order.size(); ++i) {
        if (order[i] < 0 || order[i] >= count() || newRow[order[i]] >= 0)
            return;   // not a permutation
        newRow[order[i]] = i;
    }
    {
        Changing c(changing_);
        emit aboutToReorder();
        QVector<char> marks(count());
        for (int i = 0; i < order.size(); ++i)
            marks[i] = marked_[order[i]];
        if (entries_.isDetached()) {
            // In place, cycle by cycle: no second list of 100 000 entries to
            // make (newRow marks each row done).
            for (int start = 0; start < order.size(); ++start) {
                // A negative newRow marks a row that an earlier cycle has filled. ~ is used since
                // it makes 0 negative as well (-1), and a second ~ brings the number back.
                if (newRow[start] < 0 || order[start] == start)
                    continue;
                // With order {2, 0, 1} from row 0: A is lifted out, row 0 takes C from row 2, row
                // 2 takes B from row 1, and row 1, whose source is the start, gets A.
                QByteArray first = std::move(entries_[start]);
                int at = start;
                while (order[at] != start) {
                    entries_[at] = std::move(entries_[order[at]]);
                    newRow[at] = ~newRow[at];
                    at = order[at];
                }
                entries_[at] = std::move(first);
                newRow[at] = ~newRow[at];
            }
            // The plain row numbers are needed again below, for the current row and the focus.
            for (int& r : newRow)
                r = r < 0 ? ~r : r;
        } else {
            // Shared with a copy (one being saved): taken from it as it is,
            // rather than copied whole first and then moved.
            QVector<QByteArray> moved(count());
            // Without as_const, operator[] on a shared list would detach it, which is the full
            // copy this branch avoids.
            for (int i = 0; i < order.size(); ++i)
                moved[i] = std::as_const(entries_)[order[i]];
            entries_ = std::move(moved);
        }
        marked_ = std::move(marks);
        if (shuffle_)
            order_.reordered(order);
        emit reordered(order);
    }
    // A gone current keeps its number, as there is no entry to follow to a new row.
    if (current_ >= 0 && !currentGone_)
        current_ = newRow[current_];
    if (selected_ >= 0)
        setSelected(newRow[selected_]);
    if (marks_ > 0)
        emit selectionChanged();
}

void Playlist::removeRows(QVector<int> rows)
{
    // The searches below and dropRows need the rows ascending, each once and inside the list, so
    // the caller's may come in any state.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(rows.begin(), std::lower_bound(rows.begin(), rows.end(), 0));
    rows.erase(std::lower_bound(rows.begin(), rows.end(), count()), rows.end());
    // A single row goes through remove, so the views get the one-row signals for it.
    if (rows.size() <= 1) {
        if (!rows.isEmpty())
            remove(rows.first());
        return;
    }
    // Row r's new row, when it stays: r less the rows removed before it.
    auto shifted = [&](int r) { return r - int(std::lower_bound(rows.cbegin(), rows.cend(), r) - rows.cbegin()); };
    auto gone = [&](int r) { return std::binary_search(rows.cbegin(), rows.cend(), r); };
    // Decided while the old numbering holds. A current that was gone before does not count, so
    // currentChanged(-1) is not sent for it twice.
    const bool currentRemoved = current_ >= 0 && !currentGone_ && gone(current_);
    // A removed focus goes to the first entry left after it, else to the
    // last one left.
    const bool focusRemoved = selected_ >= 0 && gone(selected_);
    int focus = selected_;
    if (focusRemoved) {
        // With rows 3 and 4 of 5 going and the focus on 3, the search down runs off the end and
        // the one up stops at 2. If all rows go, it ends at -1.
        int r = selected_;
        while (r < count() && gone(r))
            ++r;
        if (r == count())
            for (r = selected_; r >= 0 && gone(r);)
                --r;
        focus = r;
    }
    int marksGone = 0;
    {
        Changing c(changing_);
        emit aboutToRemoveRows(rows);
        // Sizes and marks are summed first, while the old row numbers still fit both lists.
        for (int r : rows) {
            listFileBytes_ -= listBytes(std::as_const(entries_)[r].size());
            marksGone += marked_[r];
        }
        // One compaction of the entries and their marks. Entries shared
        // with a copy (one being saved) are taken from it as they are,
        // rather than copied whole first.
        if (entries_.isDetached()) {
            dropRows(entries_, rows);
        } else {
            decltype(entries_) kept;
            kept.reserve(count() - rows.size());
            auto next = rows.cbegin();
            for (int r = 0; r < count(); ++r) {
                if (next != rows.cend() && *next == r)
                    ++next;
                else
                    kept.append(std::as_const(entries_)[r]);
            }
            entries_ = std::move(kept);
        }
        dropRows(marked_, rows);
        marks_ -= marksGone;
        if (shuffle_)
            order_.removedRows(rows);
        emit rowsRemoved(rows);
    }
    // With rows 1 and 3 gone, a current row 4 becomes 2. A removed row 3 becomes 2 as well, where
    // the entry after it now stands.
    if (current_ >= 0)
        current_ = shifted(current_);
    if (currentRemoved) {
        currentGone_ = true;   // "next" is now the entry in the row it had
        emit currentChanged(-1);
    }
    if (focus >= 0) {
        focus = shifted(focus);
        mark(focus, true);
    }
    // setSelected would miss a new entry under an old number: with rows 2 and 3 gone and the focus
    // on 2, old row 4 takes the focus and is now row 2.
    if (focus != selected_ || focusRemoved) {
        selected_ = focus;
        emit selectedChanged(focus);
    }
    if (marksGone > 0)
        emit selectionChanged();
}

// Makes one row the whole selection and the focus; -1 empties both, and other rows outside the
// list are refused.
bool Playlist::select(int index)
{
    if (index < -1 || index >= count())
        return false;
    setSelection(index >= 0 ? QVector<int>{index} : QVector<int>{}, index);
    return true;
}

// Keeps marks_ equal to the number of marked rows, so a row already in the wanted state must not
// be counted again. Emits nothing itself.
void Playlist::mark(int row, bool on)
{
    if (row < 0 || row >= count() || bool(marked_[row]) == on)
        return;
    marked_[row] = on;
    marks_ += on ? 1 : -1;
}

void Playlist::setSelection(const QVector<int>& rows, int focus)
{
    QVector<char> marks(count(), 0);
    int n = 0;
    int first = -1;
    for (int r : rows) {
        // Rows outside the list and repeats are passed over: {5, 2, 5} in a list of ten gives two
        // marks, with 2 as the first.
        if (r < 0 || r >= count() || marks[r])
            continue;
        marks[r] = 1;
        ++n;
        if (first < 0 || r < first)
            first = r;
    }
    const bool changed = marks != marked_;
    marked_ = std::move(marks);
    marks_ = n;
    // A focus that is not among the marked rows gives way to the lowest marked one, or to -1 when
    // none is.
    setSelected(focus >= 0 && focus < count() && marked_[focus] ? focus : first);
    if (changed)
        emit selectionChanged();
}

QVector<int> Playlist::selectedRows() const
{
    QVector<int> rows;
    rows.reserve(marks_);
    // Stops as soon as marks_ rows are found. The result is ascending, which moveSelected needs to
    // find its runs.
    for (int i = 0; i < count() && int(rows.size()) < marks_; ++i)
        if (marked_[i])
            rows.append(i);
    return rows;
}

// delta gives only the direction, the step being one row. Nothing moves if the outermost selected
// row is already at that end.
bool Playlist::moveSelected(int delta)
{
    const QVector<int> rows = selectedRows();
    if (rows.isEmpty() || (delta < 0 && rows.first() == 0) || (delta > 0 && rows.last() == count() - 1))
        return false;
    // Each run of selected rows steps over the row beside it, which goes
    // to the run's other end: one named move a run.
    for (int i = 0; i < rows.size();) {
        // Rows 2, 3 and 5 going up make move(1, 3) and move(4, 5). A move stays within its run and
        // the row beside it, so the row numbers of later runs still hold.
        int j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        if (delta < 0)
            move(rows[i] - 1, rows[j]);
        else
            move(rows[j] + 1, rows[i]);
        i = j + 1;
    }
    return true;
}

void Playlist::moveSelectedTo(int gap)
{
    gap = std::clamp(gap, 0, count());
    QVector<int> order;
    order.reserve(count());
    // Unmarked rows before the gap, then the marked, then the other unmarked: rows 0 and 2 marked
    // of five, with gap 4, give 1, 3, 0, 2, 4.
    for (int i = 0; i < gap; ++i)
        if (!marked_[i])
            order.append(i);
    for (int i = 0; i < count(); ++i)
        if (marked_[i])
            order.append(i);
    for (int i = gap; i < count(); ++i)
        if (!marked_[i])
            order.append(i);
    bool same = true;
    for (int i = 0; i < order.size() && same; ++i)
        same = order[i] == i;
    // A selection already in place causes no signals.
    if (!same)
        reorder(order);
}

void Playlist::setSelected(int index)
{
    // An unchanged number sends nothing, which is why remove sets -2 first.
    if (index == selected_)
        return;
    selected_ = index;
    emit selectedChanged(index);
}

void Playlist::setCurrent(int index)
{
    if (index < 0 || index >= count())
        index = -1;
    // Compared before the fields behind current() are overwritten.
    const bool changed = index != current();
    current_ = index;
    currentGone_ = false;
    // The shuffle order is told even when the row is the same as before.
    if (shuffle_)
        order_.wentTo(index);
    if (changed)
        emit currentChanged(index);
}

// Gives the row a step away, or -1 where there is none. Repeat::One has no effect here; following
// and after deal with it. In shuffle only the sign of delta counts, and going back does not wrap.
int Playlist::neighbour(int delta) const
{
    if (shuffle_ && delta != 0) {
        int t = delta > 0 ? order_.next() : order_.previous();
        if (t < 0 && delta > 0 && repeat_ == Repeat::All)
            t = order_.nextPassFirst();
        return t;
    }
    int target;
    // A gone current's row already holds the entry after it, so a step forward is one shorter:
    // gone at row 3, +1 gives 3 and -1 gives 2.
    if (currentGone_)
        target = delta > 0 ? current_ + delta - 1 : current_ + delta;
    else if (current_ >= 0)
        target = current_ + delta;
    else
        target = selected_ + delta;   // no entry selected: one before the first
    if (repeat_ == Repeat::All && count() > 0 && (target < 0 || target >= count()))
        return delta > 0 ? 0 : count() - 1;   // round the list
    return target >= 0 && target < count() ? target : -1;
}

int Playlist::following() const
{
    if (repeat_ == Repeat::One && current() >= 0)
        return current();
    return neighbour(+1);
}

int Playlist::after(int index) const
{
    if (index < 0 || index >= count())
        return -1;
    if (repeat_ == Repeat::One && index == current())
        return neighbour(+1);   // the song itself cannot be had again
    // Counts from the given row rather than the current one; past the end it is -1 unless
    // Repeat::All starts again.
    int t = shuffle_ ? order_.after(index) : index + 1 < count() ? index + 1 : -1;
    if (t < 0 && repeat_ == Repeat::All)
        t = shuffle_ ? order_.nextPassFirst() : 0;
    return t;
}

void Playlist::setFacts(const QVector<QPair<QByteArray, FactsPtr>>& read)
{
    QVector<QByteArray> wheres;
    wheres.reserve(read.size());
    for (const auto& [where, facts] : read) {
        // An entry not held yet gets a null record here, so even a null answer, though not
        // reported below, leaves its key behind and the entry counts as known.
        FactsPtr& kept = facts_[where];
        if (kept == facts)
            continue;
        kept = facts;
        wheres.append(where);
    }
    // Facts of entries removed since go once they outnumber the entries.
    if (facts_.size() > 2 * qsizetype(count()) + 1024) {
        // The slack keeps this walk over the whole list rare: with 1000 entries it waits for more
        // than 3024 records.
        QSet<QByteArray> inList(entries_.begin(), entries_.end());
        facts_.removeIf([&](const auto& it) { return !inList.contains(it.key()); });
    }
    if (!wheres.isEmpty())
        emit factsChanged(wheres);
}

void Playlist::setShuffle(bool on)
{
    if (on == shuffle_)
        return;
    shuffle_ = on;
    // While shuffle is off, order_ is not told of inserted or removed rows, so it has to be built
    // anew.
    if (on)
        order_.reset(count(), current());
    emit shuffleChanged(on);
}

void Playlist::setRepeat(Repeat r)
{
    if (r == repeat_)
        return;
    repeat_ = r;
    emit repeatChanged(r);
}

void toggleOrder(Playlist* list, bool shuffle)
{
    if (shuffle)
        list->setShuffle(!list->shuffle());
    else
        list->setRepeat(list->repeat() == Repeat::Off   ? Repeat::All
                        : list->repeat() == Repeat::All ? Repeat::One
                                                        : Repeat::Off);
}

namespace {
// Without a slash lastIndexOf gives -1, and the whole path is the name.
QByteArray fileName(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// The whole list's order with only `rows` sorted by `sort`, which puts
// indexes into `rows` in order.
template <typename Sort>
QVector<int> withinRows(int count, const QVector<int>& rows, Sort&& sort)
{
    QVector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    if (rows.isEmpty()) {
        sort(order);
        return order;
    }
    QVector<int> picked = rows;
    sort(picked);
    // The sorted rows go back into the slots that rows names: five rows with {1, 3, 4} sorted to
    // {4, 1, 3} give 0, 4, 2, 1, 3.
    for (int i = 0; i < rows.size(); ++i)
        order[rows[i]] = picked[i];
    return order;
}

} // namespace

QVector<int> sortedOrder(const QVector<QByteArray>& entries, SortKey key, const QVector<int>& rows)
{
    // The result has the form reorder takes. The sorts are stable, so equal entries keep their
    // order.
    return withinRows(int(entries.size()), rows, [&](QVector<int>& order) {
    switch (key) {
    case SortKey::Path:
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return adding::naturalLess(entries[a], entries[b]); });
        break;
    case SortKey::FileName:
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return adding::naturalLess(fileName(entries[a]), fileName(entries[b])); });
        break;
    case SortKey::Reverse:
        std::reverse(order.begin(), order.end());
        break;
    case SortKey::Random:
        std::shuffle(order.begin(), order.end(), std::mt19937{std::random_device{}()});
        break;
    }
    });
}

QVector<int> sortedByText(const QVector<QString>& texts, const QVector<int>& rows)
{
    // The locale's order of words ("Ärger" among the A's, or after Z in
    // Swedish), numbers by value, case aside; a key each, made once.
    // The C locale orders by code point ("B" before "a"): there, the
    // collation that knows no language's own rules.
    const QLocale locale;
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(texts.size()));
    for (const QString& t : texts)
        keys.push_back(collator.sortKey(t));
    return withinRows(int(texts.size()), rows, [&](QVector<int>& order) {
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            // Empty texts go last. Two empty ones have equal keys and stay as they were.
            if (texts[a].isEmpty() != texts[b].isEmpty())
                return texts[b].isEmpty();
            return keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
    });
}

QVector<int> duplicateRows(const QVector<QByteArray>& entries)
{
    QSet<QByteArray> seen;
    QVector<int> rows;
    // Entries are compared byte for byte and the first of each stays: A, B, A, A gives rows 2 and
    // 3.
    for (int i = 0; i < entries.size(); ++i) {
        if (seen.contains(entries[i]))
            rows.append(i);
        else
            seen.insert(entries[i]);
    }
    return rows;
}

QVector<int> missingRows(const QVector<QByteArray>& entries)
{
    QVector<int> rows;
    // A track is missing where its sheet, the track or its file is: each
    // sheet read once.
    QHash<QByteArray, CueSheet> sheets;
    for (int i = 0; i < entries.size(); ++i) {
        if (isStream(std::string_view(entries[i].constData(), size_t(entries[i].size()))))
            continue;   // a station is no file that can go missing
        std::string file;
        int number = 0;
        if (splitTrackWhere(std::string_view(entries[i].constData(), size_t(entries[i].size())), &file, &number)) {
            const QByteArray sheet = QByteArray::fromStdString(file);
            auto it = sheets.find(sheet);
            if (it == sheets.end())
                it = sheets.insert(sheet, readSheet(sheet));
            // Null means the sheet gave no track of that number.
            const CueTrack* t = it->track(number);
            if (!t || !t->fileWhy.isEmpty())
                rows.append(i);
            continue;
        }
        struct stat st;
        // stat follows links, so a link to a regular file is present, while a folder counts as
        // missing.
        if (::stat(entries[i].constData(), &st) != 0 || !S_ISREG(st.st_mode))
            rows.append(i);
    }
    return rows;
}

} // namespace orlix
