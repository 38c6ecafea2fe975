#include "playlist/PlaylistRows.h"

#include "files/Where.h"

#include "core/Playlist.h"
#include "core/Facts.h"
#include "tags/ReadingMark.h"
#include "widgets/ShownText.h"

#include <QFile>
#include <QTimer>

#include <algorithm>

PlaylistRows::PlaylistRows(orlix::Playlist* list, orlix::Facts* facts, QObject* parent)
    : Rows(parent), list_(list), facts_(facts)
{
    // Facts read: the rows in view show them (a view repaints only those).
    connect(list_, &orlix::Playlist::factsChanged, this, [this] {
        if (shownAs_ == EntryText::Tags && list_->count() > 0)
            emit dataChanged(index(0), index(list_->count() - 1), {Qt::DisplayRole});
    });
    using orlix::Playlist;
    // The rows are in the playlist already when it says so; a view asks
    // nothing in between.
    connect(list_, &Playlist::inserted, this, [this](int first, int n) {
        beginInsertRows({}, first, first + n - 1);
        endInsertRows();
    });
    connect(list_, &Playlist::aboutToRemove, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(list_, &Playlist::removed, this, [this] { endRemoveRows(); });
    // A block of rows: one removal when they are one run, else the model
    // is told afresh (a view kept row by row would take time in the square
    // of the rows); the window shows its selection again.
    connect(list_, &Playlist::aboutToRemoveRows, this, [this](const QVector<int>& rows) {
        blockReset_ = rows.last() - rows.first() + 1 != rows.size();
        if (blockReset_)
            beginResetModel();
        else
            beginRemoveRows({}, rows.first(), rows.last());
    });
    connect(list_, &Playlist::rowsRemoved, this, [this] {
        if (blockReset_)
            endResetModel();
        else
            endRemoveRows();
    });
    connect(list_, &Playlist::replaced, this, [this](int row) {
        emit dataChanged(index(row), index(row), {Qt::DisplayRole, Qt::EditRole});
    });
    connect(list_, &Playlist::moved, this, [this](int from, int to) {
        emit dataChanged(index(std::min(from, to)), index(std::max(from, to)), {Qt::DisplayRole, Qt::EditRole});
    });
    connect(list_, &Playlist::aboutToClear, this, [this] { beginResetModel(); });
    connect(list_, &Playlist::aboutToReorder, this, [this] { beginResetModel(); });
    connect(list_, &Playlist::reordered, this, [this] { endResetModel(); });
    connect(list_, &Playlist::cleared, this, [this] { endResetModel(); });
}

void PlaylistRows::setShownAs(EntryText how)
{
    if (how == shownAs_)
        return;
    shownAs_ = how;
    if (list_->count() > 0)
        emit dataChanged(index(0), index(list_->count() - 1), {Qt::DisplayRole});
}

QVariant PlaylistRows::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ToolTipRole) {
        // Said where the entry is: its tags are not read, so none are shown.
        if (index.isValid() && index.row() < list_->count() && orlix::readingmark::skipped(list_->at(index.row())))
            return QString::fromLatin1(orlix::readingmark::kSkippedCaption);
        return {};
    }
    if (role != Qt::DisplayRole || shownAs_ == EntryText::Path || !index.isValid() || index.row() >= list_->count())
        return Rows::data(index, role);
    const QByteArray e = list_->at(index.row());
    QString text;
    if (shownAs_ == EntryText::Tags) {
        if (const orlix::FactsPtr f = list_->facts(e)) {
            if (const QString title = f->tagTitle(); !title.isEmpty())
                text = f->tags.artist.isEmpty() ? title : f->tags.artist + QLatin1String(" - ") + title;
        } else {
            if (wanted_.isEmpty())
                QTimer::singleShot(0, this, [this] { askForTags(); });
            wanted_.append(e);
        }
    }
    // A station has no file name: its address (its last part may be empty).
    if (text.isEmpty() && orlix::isStream(std::string_view(e.constData(), size_t(e.size()))))
        text = QString::fromUtf8(e.left(4 * kMaxShownChars + 4));
    else if (text.isEmpty())
        text = QFile::decodeName(e.mid(e.lastIndexOf('/') + 1).left(4 * kMaxShownChars + 4));
    return shownText(text);
}

void PlaylistRows::askForTags() const
{
    facts_->want(wanted_, true);
    wanted_.clear();
}

int PlaylistRows::entryCount() const { return list_->count(); }
QByteArray PlaylistRows::entry(int row) const { return list_->at(row); }
void PlaylistRows::insertEntries(int row, const QVector<QByteArray>& texts) { list_->insert(row, texts); }
void PlaylistRows::removeEntry(int row) { list_->remove(row); }
bool PlaylistRows::setEntry(int row, const QByteArray& text) { return list_->replace(row, text); }
void PlaylistRows::clearEntries() { list_->clear(); }
