#pragma once
#include "widgets/TAdvListView.h"

namespace orlix { class Playlist; }

// The playlist's entries as the list view's rows: edits made in the view go
// to the playlist, and each change of the playlist repaints only its rows.
class PlaylistRows : public TAdvListView::Rows {
public:
    PlaylistRows(orlix::Playlist* list, QObject* parent);

    int entryCount() const override;
    QByteArray entry(int row) const override;
    void insertEntries(int row, const QVector<QByteArray>& texts) override;
    void removeEntry(int row) override;
    bool setEntry(int row, const QByteArray& text) override;
    void clearEntries() override;

private:
    orlix::Playlist* list_;
};
