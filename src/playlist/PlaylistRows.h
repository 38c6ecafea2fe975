#pragma once
#include "widgets/TAdvListView.h"

namespace orlix { class Facts; class Playlist; }

// How an entry is shown: its path, its file name, or "Artist - Title"
// from its tags (the title alone without an artist, the file name without
// a title).
enum class EntryText { Path, FileName, Tags };

// The playlist's entries as the list view's rows: edits made in the view go
// to the playlist, and each change of the playlist repaints only its rows.
class PlaylistRows : public TAdvListView::Rows {
public:
    PlaylistRows(orlix::Playlist* list, orlix::Facts* facts, QObject* parent);

    void setShownAs(EntryText how);
    EntryText shownAs() const { return shownAs_; }

    QVariant data(const QModelIndex& index, int role) const override;
    int entryCount() const override;
    QByteArray entry(int row) const override;
    void insertEntries(int row, const QVector<QByteArray>& texts) override;
    void removeEntry(int row) override;
    bool setEntry(int row, const QByteArray& text) override;
    void clearEntries() override;

private:
    void askForTags() const;
    orlix::Playlist* list_;
    orlix::Facts* facts_;
    EntryText shownAs_ = EntryText::Path;
    bool blockReset_ = false;   // the block removal under way is told as a reset
    // Rows painted before their tags were read, asked for together.
    mutable QVector<QByteArray> wanted_;
};
