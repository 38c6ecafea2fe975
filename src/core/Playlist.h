#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QVector>

#include "core/Entry.h"
#include "core/ShuffleOrder.h"

namespace orlix {

enum class Repeat { Off, All, One };

// The list of songs: entries as bytes (a path that is not valid UTF-8 keeps
// its bytes), the selected entries and the entry last opened (the current
// song). Both follow the entries through inserts, removals and moves.
// Views repaint from the change signals, which name the rows.
class Playlist : public QObject {
    Q_OBJECT
public:
    explicit Playlist(QObject* parent = nullptr);

    int count() const { return int(entries_.size()); }
    QByteArray at(int index) const;   // empty outside the list
    const QVector<QByteArray>& entries() const { return entries_; }
    // The entry as a record: where, and what is known of its song. Facts
    // are kept by where the song is, so every entry naming a file shares
    // them and edits of the list never part an entry from its facts.
    Entry record(int index) const { return {at(index), facts(at(index))}; }
    FactsPtr facts(const QByteArray& where) const { return facts_.value(where); }
    const QHash<QByteArray, FactsPtr>& allFacts() const { return facts_; }
    // Facts read (Facts does the asking); factsChanged names them.
    void setFacts(const QVector<QPair<QByteArray, FactsPtr>>& read);

    // Takes the texts from the first while the list stays within its
    // bounds (ListBounds.h); returns how many it took.
    int insert(int at, const QVector<QByteArray>& texts);
    int append(const QVector<QByteArray>& texts) { return insert(count(), texts); }
    // What the entries take in the list file.
    qint64 listFileBytes() const { return listFileBytes_; }
    // The selection moves to the entry now in the removed one's row, or the
    // last entry when it was the last.
    void remove(int index);
    void move(int from, int to);
    bool replace(int index, const QByteArray& text);   // false beyond the bounds too
    void clear();
    // Puts the entries in a new order: row i gets the entry that was at
    // order[i] (a permutation of every row). The current and selected
    // entries go with their rows.
    void reorder(const QVector<int>& order);
    // Removes these rows (any order, repeats and rows outside ignored), in
    // one pass: one row as remove() does, more as one block (the block
    // signals, not one pair a row). The current and selected entries
    // follow as they would one removal at a time.
    void removeRows(QVector<int> rows);
    // True while an edit is under way: a view's own reactions to it are not
    // the user's.
    bool changing() const { return changing_ > 0; }

    // The selection is a set of rows; selected() is its focus, the row
    // last clicked or stepped to, always one of the set (-1 when none).
    int selected() const { return selected_; }
    // Selects that one row; false for an index outside the list (nothing
    // changes); -1 clears.
    bool select(int index);
    // Selects exactly these rows (those outside are passed over), with the
    // focus on `focus` when it is one of them, else on the first.
    void setSelection(const QVector<int>& rows, int focus);
    QVector<int> selectedRows() const;   // in list order
    bool isSelected(int row) const { return row >= 0 && row < count() && marked_[row]; }
    int selectedCount() const { return marks_; }
    // Each selected row one step up (delta -1) or down (+1); nothing when
    // one of them is at that end already.
    bool moveSelected(int delta);
    // The selected rows, in their order, as one block before the row that
    // is at `gap` now (count(): at the end).
    void moveSelectedTo(int gap);
    void removeSelected() { removeRows(selectedRows()); }

    // The entry last opened; -1 when none, or when it has been removed.
    int current() const { return currentGone_ ? -1 : current_; }
    void setCurrent(int index);
    // The entry `delta` steps from the current one (from the place of a
    // removed current entry; with none, from the selection): -1 when
    // there is none. The one place that decides what comes next: in
    // shuffled order when shuffling, round the list with Repeat::All.
    int neighbour(int delta) const;
    // What the end of the current song goes on to: itself with
    // Repeat::One, else neighbour(+1).
    int following() const;
    // What comes after `index` in play order (an entry passed over).
    int after(int index) const;

    // Shuffle plays every entry once in a random order, a new order each
    // pass; stepping back walks back through what was played.
    bool shuffle() const { return shuffle_; }
    void setShuffle(bool on);
    Repeat repeat() const { return repeat_; }
    void setRepeat(Repeat r);

signals:
    void inserted(int first, int count);
    void aboutToRemove(int index);
    void removed(int index);
    // Many rows at once (in list order, as they were numbered before).
    void aboutToRemoveRows(const QVector<int>& rows);
    void rowsRemoved(const QVector<int>& rows);
    void moved(int from, int to);
    void replaced(int index);
    void aboutToClear();
    void cleared();
    void aboutToReorder();
    void reordered(const QVector<int>& order);   // as given to reorder()
    void selectedChanged(int index);
    // Which entries are selected changed, or a move or reorder took them
    // to other rows (inserts and removals shift them as every row).
    void selectionChanged();
    void currentChanged(int index);
    void shuffleChanged(bool on);
    void repeatChanged(orlix::Repeat repeat);
    // New facts for the entries named so (any rows that name them).
    void factsChanged(const QVector<QByteArray>& wheres);

private:
    void setSelected(int index);
    void mark(int row, bool on);
    QVector<QByteArray> entries_;
    QHash<QByteArray, FactsPtr> facts_;
    qint64 listFileBytes_ = 0;
    QVector<char> marked_;   // beside each entry: selected or not
    int marks_ = 0;
    int selected_ = -1;
    int current_ = -1;
    bool currentGone_ = false;   // removed: current_ is the place it had
    int changing_ = 0;
    bool shuffle_ = false;
    Repeat repeat_ = Repeat::Off;
    ShuffleOrder order_;
};

// Orders for reorder() and rows for removeRows(). With `rows` (in list
// order), only the entries in those rows are sorted, among the places they
// hold; the rest stay where they are.
enum class SortKey { Path, FileName, Reverse, Random };
QVector<int> sortedOrder(const QVector<QByteArray>& entries, SortKey key, const QVector<int>& rows = {});
// By a text for each entry (a title, an artist): natural order, entries
// without one last, equal ones in the order they had.
QVector<int> sortedByText(const QVector<QString>& texts, const QVector<int>& rows = {});
QVector<int> duplicateRows(const QVector<QByteArray>& entries);   // every repeat after the first
QVector<int> missingRows(const QVector<QByteArray>& entries);     // entries naming no file (a stream never)

// The keys' and menus' switch: shuffle on/off, or repeat off -> all -> one.
void toggleOrder(Playlist* list, bool shuffle);

} // namespace orlix
