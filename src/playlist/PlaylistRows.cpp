/*
 * Translates the playlist's signals into the notices a Qt model owes its views. Edits made in the
 * view only call the playlist; the view hears of them when the playlist's own signal returns, so
 * changes from elsewhere take the same path.
 */
#include "playlist/PlaylistRows.h"

#include "core/Playlist.h"

#include <algorithm>

PlaylistRows::PlaylistRows(orlix::Playlist* list, QObject* parent) : Rows(parent), list_(list)
{
    using orlix::Playlist;
    // The rows are in the playlist already when it says so; a view asks
    // nothing in between.
    connect(list_, &Playlist::inserted, this, [this](int first, int n) {
        // The last row is inclusive: 3 entries inserted at 5 are rows 5 to 7.
        beginInsertRows({}, first, first + n - 1);
        endInsertRows();
    });
    // Opens a removal that the removed signal must close.
    connect(list_, &Playlist::aboutToRemove, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(list_, &Playlist::removed, this, [this] { endRemoveRows(); });
    connect(list_, &Playlist::replaced, this, [this](int row) {
        emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::EditRole});
    });
    // The row count stays the same, so a move is told as changed text: from 7 to 4 refreshes rows
    // 4 to 7.
    connect(list_, &Playlist::moved, this, [this](int from, int to) {
        emit dataChanged(index(std::min(from, to)), index(std::max(from, to)), {Qt::DisplayRole, Qt::EditRole});
    });
    // Clearing and reordering each open a reset here, closed by cleared or reordered below.
    connect(list_, &Playlist::aboutToClear, this, [this] { beginResetModel(); });
    connect(list_, &Playlist::aboutToReorder, this, [this] { beginResetModel(); });
    connect(list_, &Playlist::reordered, this, [this] { endResetModel(); });
    connect(list_, &Playlist::cleared, this, [this] { endResetModel(); });
}

int PlaylistRows::entryCount() const { return list_->count(); }
QByteArray PlaylistRows::entry(int row) const { return list_->at(row); }
void PlaylistRows::insertEntries(int row, const QVector<QByteArray>& texts) { list_->insert(row, texts); }
void PlaylistRows::removeEntry(int row) { list_->remove(row); }
bool PlaylistRows::setEntry(int row, const QByteArray& text) { return list_->replace(row, text); }
void PlaylistRows::clearEntries() { list_->clear(); }
