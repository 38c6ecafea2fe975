#pragma once
#include <QAbstractItemView>

// A one-column list whose rows are all as tall as the first: a row's place
// is its number times that height, so nothing is laid out and an edit, a
// reset or a scroll costs the same for ten rows as for a million. Only the
// rows in sight are asked for and painted. It scrolls a whole row at a
// time (the bar counts rows); selection, keys, editing in place and tool
// tips are the item view's own.
class UniformRowsView : public QAbstractItemView {
    Q_OBJECT
public:
    explicit UniformRowsView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void reset() override;

    // Every row's height: the first row's size hint, measured again when
    // the rows are told afresh or the font or style changes.
    int rowHeight() const;
    // The row at a height in the viewport, -1 above or below the rows.
    int rowAt(int y) const;
    // The first row in sight, and how many fit wholly (at least one).
    int topRow() const;
    int wholeRows() const;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void changeEvent(QEvent* event) override;

private:
    int rows() const;
    void fitScrollBar();
    void rowsChanged();
    QList<QMetaObject::Connection> followed_;   // the model's, past what the item view follows
    mutable int rowHeight_ = 0;   // 0: not measured since the rows or the font changed
};
