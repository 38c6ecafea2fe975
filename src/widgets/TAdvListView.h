#pragma once
#include <QAbstractListModel>
#include <QByteArray>
#include <QTimer>
#include <QVector>

#include "widgets/UniformRowsView.h"

// The playlist control: one column, no header, whole rows selected (a click
// one, Shift-click a range, Ctrl-click one more or less), never sorted,
// black with aqua text, 13-pixel rows, editable in place. Dragging rows
// shows where they would go and asks the owner to move them there.
// Entries are byte strings (a path that is not valid UTF-8 keeps its bytes);
// they are shown decoded as file names are. Only the rows in sight are
// painted and nothing is laid out, so an edit to a list of 100 000 entries
// costs what it costs to a list of ten.
class TAdvListView : public UniformRowsView {
    Q_OBJECT
public:
    // Where the rows live: the view's own list, or one kept elsewhere
    // (which then tells the view of its changes through the model signals).
    class Rows : public QAbstractListModel {
    public:
        using QAbstractListModel::QAbstractListModel;
        virtual int entryCount() const = 0;
        virtual QByteArray entry(int row) const = 0;
        virtual void insertEntries(int row, const QVector<QByteArray>& texts) = 0;
        virtual void removeEntry(int row) = 0;
        virtual bool setEntry(int row, const QByteArray& text) = 0;
        virtual void clearEntries() = 0;

        // Made here without the generic checks' further calls.
        QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
        int rowCount(const QModelIndex& parent = {}) const override;
        QVariant data(const QModelIndex& index, int role) const override;
        bool setData(const QModelIndex& index, const QVariant& value, int role) override;
        Qt::ItemFlags flags(const QModelIndex& index) const override;
    };

    TAdvListView(QWidget* parent, const QRect& place);
    // The rows' colours (a skin's); black with aqua text until set.
    void setColors(const QColor& text, const QColor& background, const QColor& highlight,
                   const QColor& highlightedText);
    // Shows and edits rows kept elsewhere from now on (not taken).
    void setRows(Rows* rows);

    int count() const;
    QByteArray itemText(int index) const;        // empty for an index outside
    void setItemText(int index, const QByteArray& text);
    void addItem(const QByteArray& text);        // appends at the end
    void addItems(const QVector<QByteArray>& texts);
    void removeItem(int index);
    void clear();
    QVector<QByteArray> items() const;

    // The focus of the selection (the row last clicked, when selected),
    // else its first row; -1 when nothing is selected.
    int selectedIndex() const;
    QVector<int> selectedRows() const;           // in list order
    // Selects, focuses and scrolls to the entry; an index outside the list
    // changes nothing and returns false.
    bool selectItem(int index);
    // Selects exactly these rows with the focus on `focus` (not scrolled to).
    void selectRows(const QVector<int>& rows, int focus);
    // While rows are dragged: the gap they would go to (0: before the
    // first row, count(): after the last), else -1.
    int dropGap() const { return dragging_ ? gap_ : -1; }
    bool editing() const { return state() == EditingState; }   // an entry's editor is open
    // Commits an edit still open in place, so that what is shown is what is saved.
    void finishEditing();

signals:
    void OnDblClick();
    void OnKeyDown(int key, Qt::KeyboardModifiers mods);
    // The selected rows were dragged to a gap (as dropGap()).
    void OnRowsDragged(int gap);

protected:
    void keyPressEvent(QKeyEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    class OwnRows;
    int gapAt(const QPoint& pos) const;
    void dragTo(const QPoint& pos);
    void stopDragging();
    Rows* rows_;
    int pressRow_ = -1;       // a plain press on this row may start a drag
    QPoint pressAt_;
    bool dragging_ = false;
    int gap_ = -1;
    QPoint dragAt_;
    QTimer edgeScroll_;       // while the drag is held at the top or bottom edge
};
