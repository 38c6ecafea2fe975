/*
 * Places, paints, selects and scrolls the rows of a list by arithmetic on one row height and the
 * number of the first row shown. The vertical bar holds that number and verticalOffset turns it
 * into pixels, which hit tests, rectangles and selection build on. The height is cached in
 * rowHeight_; a new model, a reset or a change of font or style sets it to 0, and the next call of
 * rowHeight measures again. fitScrollBar has to follow a change of row count, row height or
 * viewport size, because the bar's range is what keeps the top row within the list.
 */
#include "widgets/UniformRowsView.h"

#include <QEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>

#include <algorithm>

UniformRowsView::UniformRowsView(QWidget* parent) : QAbstractItemView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void UniformRowsView::setModel(QAbstractItemModel* model)
{
    // Connections to the model set before are cut first, or its changes would go on moving this
    // view's bar.
    for (const QMetaObject::Connection& c : std::as_const(followed_))
        disconnect(c);
    followed_.clear();
    rowHeight_ = 0;
    QAbstractItemView::setModel(model);
    // The item view leaves the rows' places to its subclass: the bar and
    // the rows in sight follow each change here, at once (it costs nothing).
    if (model) {
        followed_.append(connect(model, &QAbstractItemModel::rowsRemoved, this, &UniformRowsView::rowsChanged));
        followed_.append(connect(model, &QAbstractItemModel::rowsMoved, this, &UniformRowsView::rowsChanged));
        followed_.append(connect(model, &QAbstractItemModel::layoutChanged, this, &UniformRowsView::rowsChanged));
    }
    fitScrollBar();
}

void UniformRowsView::rowsChanged()
{
    fitScrollBar();
    viewport()->update();
}

void UniformRowsView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
    rowsChanged();
}

void UniformRowsView::reset()
{
    // Zeroed before the base class runs, so that whatever asks for a height from here on measures
    // the new first row.
    rowHeight_ = 0;
    QAbstractItemView::reset();
    fitScrollBar();
}

int UniformRowsView::rows() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int UniformRowsView::rowHeight() const
{
    if (rowHeight_ > 0)
        return rowHeight_;
    const int fallback = std::max(1, fontMetrics().height());
    // The fallback is returned without being cached: a height kept from an empty list would stay
    // in use after the first real row arrives.
    if (rows() == 0)
        return fallback;   // measured once there is a row
    const QModelIndex first = model()->index(0, 0, rootIndex());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int h = itemDelegateForIndex(first)->sizeHint(option, first).height();
    rowHeight_ = h > 0 ? h : fallback;
    return rowHeight_;
}

int UniformRowsView::topRow() const { return verticalScrollBar()->value(); }

// A viewport of 105 pixels with rows of 20 gives 5; one lower than a row still gives 1, so page
// steps and scroll targets have a row to count with.
int UniformRowsView::wholeRows() const { return std::max(1, viewport()->height() / rowHeight()); }

int UniformRowsView::rowAt(int y) const
{
    const int inContent = y + verticalOffset();
    // Checked before the division, which rounds towards zero: -5 / 20 is 0 and would pass for the
    // first row.
    if (inContent < 0)
        return -1;
    const int row = inContent / rowHeight();
    return row < rows() ? row : -1;
}

QModelIndex UniformRowsView::indexAt(const QPoint& point) const
{
    if (point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = rowAt(point.y());
    return row < 0 ? QModelIndex() : model()->index(row, 0, rootIndex());
}

// Also for rows out of sight: a Shift-click's range runs from the anchor's
// place, wherever it is.
QRect UniformRowsView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0)
        return {};
    const int h = rowHeight();
    // With rows of 20 pixels and row 5 on top, row 7 lies at 140 - 100 = 40 and row 2 at -60,
    // above the viewport.
    return QRect(0, index.row() * h - verticalOffset(), viewport()->width(), h);
}

int UniformRowsView::horizontalOffset() const { return 0; }

int UniformRowsView::verticalOffset() const { return topRow() * rowHeight(); }

bool UniformRowsView::isIndexHidden(const QModelIndex&) const { return false; }

void UniformRowsView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    fitScrollBar();   // the rows may have changed since the bar was set
    const int row = index.row(), whole = wholeRows();
    int top = topRow();
    switch (hint) {
    case EnsureVisible:
        // With 10 whole rows and row 5 on top, rows 5 to 14 fit. Row 17 makes the top 17 - 10 + 1
        // = 8, the shortest move that shows it whole; a row already within 5 to 14 moves nothing.
        if (row < top)
            top = row;
        else if (row >= top + whole)
            top = row - whole + 1;
        break;
    case PositionAtTop: top = row; break;
    case PositionAtBottom: top = row - whole + 1; break;
    case PositionAtCenter: top = row - (whole - 1) / 2; break;
    }
    // The top may be out of range here, as when row 2 is put at the bottom of 10 rows (-7); the
    // bar holds the value within its range, so this ends at 0.
    verticalScrollBar()->setValue(top);
}

QModelIndex UniformRowsView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int n = rows();
    if (n == 0)
        return {};
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return model()->index(0, 0, rootIndex());
    const int row = current.row();
    // A page is what is in sight less one row, which stays in sight.
    const int page = std::max(1, wholeRows() - 1);
    int to = row;
    switch (action) {
    case MoveUp:
    case MovePrevious: to = row - 1; break;
    case MoveDown:
    case MoveNext: to = row + 1; break;
    case MovePageUp: to = row - page; break;
    case MovePageDown: to = row + page; break;
    case MoveHome: to = 0; break;
    case MoveEnd: to = n - 1; break;
    case MoveLeft:
    case MoveRight: break;   // one column
    }
    // The clamp lets a step past either end stop on the first or last row: a page up of 9 from row
    // 4 gives -5 and lands on 0.
    return model()->index(std::clamp(to, 0, n - 1), 0, rootIndex());
}

// The rows the rectangle spans (content places; a corner past either end
// stops at that end), one range however many.
void UniformRowsView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    if (!selectionModel())
        return;
    const int n = rows();
    const int h = rowHeight();
    // The rectangle comes in viewport pixels and may be upside down, so its edges are sorted and
    // then shifted into content pixels.
    const int y0 = std::min(rect.top(), rect.bottom()) + verticalOffset();
    const int y1 = std::max(rect.top(), rect.bottom()) + verticalOffset();
    QItemSelection selection;
    if (n > 0 && y1 >= 0 && y0 < n * h) {
        const int first = std::max(0, y0 / h), last = std::min(n - 1, y1 / h);
        selection.select(model()->index(first, 0, rootIndex()), model()->index(last, 0, rootIndex()));
    }
    // Also called with an empty selection: a rectangle beside the rows then still carries out the
    // clearing that the command may ask for.
    selectionModel()->select(selection, command);
}

QRegion UniformRowsView::visualRegionForSelection(const QItemSelection& selection) const
{
    // No row is subtracted, so the row cut off at the lower edge counts too: 105 pixels with rows
    // of 20 from row 5 give 5 to 10.
    const int first = topRow(), last = first + viewport()->height() / rowHeight();
    QRegion region;
    for (const QItemSelectionRange& r : selection) {
        if (r.parent() != rootIndex() || r.left() > 0)
            continue;
        const int top = std::max(r.top(), first), bottom = std::min(r.bottom(), last);
        if (top <= bottom)
            region += QRect(0, (top - first) * rowHeight(), viewport()->width(), (bottom - top + 1) * rowHeight());
    }
    return region;
}

void UniformRowsView::fitScrollBar()
{
    QScrollBar* bar = verticalScrollBar();
    const int whole = wholeRows();
    bar->setSingleStep(1);
    bar->setPageStep(whole);
    // 100 rows with 10 in sight give a range of 0 to 90, so the last page is full; a list that
    // fits gives 0 to 0.
    bar->setRange(0, std::max(0, rows() - whole));
}

void UniformRowsView::updateGeometries()
{
    fitScrollBar();
    QAbstractItemView::updateGeometries();
    viewport()->update();
}

// The bar counts rows; the viewport moves by pixels.
void UniformRowsView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy * rowHeight());
}

void UniformRowsView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // Dropped before updateGeometries, which would otherwise compute the range from the old
        // font's row height.
        rowHeight_ = 0;
        updateGeometries();
    }
    QAbstractItemView::changeEvent(event);
}

void UniformRowsView::paintEvent(QPaintEvent* event)
{
    const int n = rows();
    if (n == 0)
        return;
    const int h = rowHeight(), top = topRow();
    const QRect area = event->rect();
    // An area from pixel 30 to 69, with rows of 20 and row 5 on top, covers rows 5 + 1 to 5 + 3.
    // An area below the last row leaves first greater than last, and nothing is painted.
    const int first = top + std::max(0, area.top()) / h;
    const int last = std::min(n - 1, top + std::max(0, area.bottom()) / h);
    if (first > last)
        return;

    // Which rows in sight are selected, from each range once: asking for
    // each row would walk every range for every row.
    QVector<bool> selected(last - first + 1, false);
    if (selectionModel())
        for (const QItemSelectionRange& r : selectionModel()->selection()) {
            if (r.parent() != rootIndex() || r.left() > 0)
                continue;
            for (int i = std::max(r.top(), first); i <= std::min(r.bottom(), last); ++i)
                selected[i - first] = true;
        }

    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State base = option.state;
    const bool enabled = base & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();
    for (int row = first; row <= last; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = QRect(0, (row - top) * h, viewport()->width(), h);
        // The one option serves all the rows, so its state starts from the base each time;
        // otherwise a selected or focused row would pass its flags on to the rows after it.
        option.state = base;
        if (selected[row - first])
            option.state |= QStyle::State_Selected;
        if (enabled) {
            const bool on = model()->flags(index) & Qt::ItemIsEnabled;
            option.state.setFlag(QStyle::State_Enabled, on);
            option.palette.setCurrentColorGroup(on ? QPalette::Normal : QPalette::Disabled);
        }
        if (focus && index == current) {
            option.state |= QStyle::State_HasFocus;
            if (state() == EditingState)
                option.state |= QStyle::State_Editing;
        }
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}
