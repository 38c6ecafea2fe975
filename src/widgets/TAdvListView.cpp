#include "widgets/TAdvListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

#include "widgets/ShownText.h"
#include "widgets/SmallFont.h"

namespace {
// The list's one column: rows are painted and edited this wide, however
// wide the view; the rest of each row stays background.
constexpr int kColumnWidth = 250;
}  // namespace

// The entries as bytes; the view sees them decoded as file names, and an
// edit is encoded back the same way, so bytes that are not valid in the
// local encoding survive untouched unless the user edits that entry.
QModelIndex TAdvListView::Rows::index(int row, int column, const QModelIndex& parent) const {
    return row >= 0 && column == 0 && !parent.isValid() && row < entryCount() ? createIndex(row, 0) : QModelIndex();
}

int TAdvListView::Rows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : entryCount();
}

QVariant TAdvListView::Rows::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= entryCount()) return {};
    switch (role) {
    // a row shows a screenful at most; the editor gets the whole entry
    case Qt::DisplayRole: return shownText(QFile::decodeName(entry(index.row()).left(4 * kMaxShownChars + 4)));
    case Qt::EditRole: return QFile::decodeName(entry(index.row()));
    case Qt::SizeHintRole: return QSize(kColumnWidth, 13);
    default: return {};
    }
}

bool TAdvListView::Rows::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || index.row() >= entryCount()) return false;
    const QString text = value.toString();
    // An edit emptied and committed (Delete in the editor, say) would
    // leave a blank entry; the entry keeps its path.
    if (text.isEmpty()) return false;
    // An editor closed without a change must not rewrite bytes that the
    // local encoding cannot show.
    if (text == QFile::decodeName(entry(index.row()))) return true;
    // A pasted line break (or byte 26) would split or end the list file.
    if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')) || text.contains(QChar(0x1a)))
        return false;
    return setEntry(index.row(), QFile::encodeName(text));
}

Qt::ItemFlags TAdvListView::Rows::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

// The view's own rows, while no list kept elsewhere is shown.
class TAdvListView::OwnRows : public Rows {
public:
    using Rows::Rows;

    QVector<QByteArray> items;

    int entryCount() const override { return int(items.size()); }
    QByteArray entry(int row) const override { return items.at(row); }
    void insertEntries(int row, const QVector<QByteArray>& texts) override {
        beginInsertRows({}, row, row + int(texts.size()) - 1);
        items.insert(row, texts.size(), QByteArray());
        std::copy(texts.begin(), texts.end(), items.begin() + row);
        endInsertRows();
    }
    void removeEntry(int row) override {
        beginRemoveRows({}, row, row);
        items.removeAt(row);
        endRemoveRows();
    }
    bool setEntry(int row, const QByteArray& text) override {
        items[row] = text;
        const QModelIndex mi = index(row);
        emit dataChanged(mi, mi, {Qt::DisplayRole, Qt::EditRole});
        return true;
    }
    void clearEntries() override {
        beginResetModel();
        items.clear();
        endResetModel();
    }
};

namespace {
class ColumnDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, inColumn(option), index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, inColumn(option), index);
    }

private:
    static QStyleOptionViewItem inColumn(const QStyleOptionViewItem& option) {
        QStyleOptionViewItem o = option;
        o.rect.setWidth(std::min(o.rect.width(), kColumnWidth));
        return o;
    }
};
}  // namespace

TAdvListView::TAdvListView(QWidget* parent, const QRect& place)
    : UniformRowsView(parent), rows_(new OwnRows(this)) {
    setGeometry(place);
    setModel(rows_);
    setItemDelegate(new ColumnDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click opens the song; editing is F2 or a slow second click.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setFrameShape(QFrame::NoFrame);
    // A path longer than the column ends in an ellipsis, as in a report view.
    setTextElideMode(Qt::ElideRight);
    // Files dropped from outside are the owner's (see FileDrops); rows
    // dragged within are moved by hand, without a drag object.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    edgeScroll_.setInterval(60);
    connect(&edgeScroll_, &QTimer::timeout, this, [this] {
        const int edge = 13;
        QScrollBar* bar = verticalScrollBar();
        if (dragAt_.y() < edge)
            bar->setValue(bar->value() - 1);
        else if (dragAt_.y() > viewport()->height() - edge)
            bar->setValue(bar->value() + 1);
        else
            return;
        dragTo(dragAt_);
    });
    setAttribute(Qt::WA_NoMousePropagation);

    setFont(smallSansFont(11));
    setColors(QColor(0, 255, 255), Qt::black, QColor(0, 0, 255), Qt::white);
    // A thin flat scroll bar in the skin's colours; styled on the bar alone
    // so the rows keep the plain (fast) painting path.
    verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { background: #07090b; width: 7px; margin: 0; border: none; }"
        "QScrollBar::handle:vertical { background: #1f6f78; min-height: 18px; border-radius: 2px; }"
        "QScrollBar::handle:vertical:hover { background: #2fa3b0; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
}

void TAdvListView::setRows(Rows* rows) {
    if (rows_->parent() == this && rows_ != rows) rows_->deleteLater();
    rows_ = rows;
    setModel(rows);
}

int TAdvListView::count() const {
    return rows_->entryCount();
}

QByteArray TAdvListView::itemText(int index) const {
    if (index < 0 || index >= count()) return {};
    return rows_->entry(index);
}

void TAdvListView::setItemText(int index, const QByteArray& text) {
    if (index < 0 || index >= count()) return;
    rows_->setEntry(index, text);
}

void TAdvListView::addItem(const QByteArray& text) {
    addItems({text});
}

void TAdvListView::addItems(const QVector<QByteArray>& texts) {
    if (texts.isEmpty()) return;
    rows_->insertEntries(count(), texts);
}

void TAdvListView::removeItem(int index) {
    if (index < 0 || index >= count()) return;
    rows_->removeEntry(index);
}

void TAdvListView::clear() {
    rows_->clearEntries();
}

QVector<QByteArray> TAdvListView::items() const {
    QVector<QByteArray> all;
    all.reserve(count());
    for (int i = 0; i < count(); ++i) all.append(rows_->entry(i));
    return all;
}

int TAdvListView::selectedIndex() const {
    const QModelIndex focus = currentIndex();
    if (focus.isValid() && selectionModel()->isSelected(focus)) return focus.row();
    const QVector<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QVector<int> TAdvListView::selectedRows() const {
    QVector<int> rows;
    for (const QItemSelectionRange& r : selectionModel()->selection())
        for (int i = r.top(); i <= r.bottom(); ++i) rows.append(i);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void TAdvListView::selectRows(const QVector<int>& rows, int focus) {
    QItemSelection sel;
    for (int i = 0; i < rows.size();) {
        int j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
        sel.select(rows_->index(rows[i]), rows_->index(rows[j]));
        i = j + 1;
    }
    if (focus >= 0 && focus < count())
        selectionModel()->setCurrentIndex(rows_->index(focus), QItemSelectionModel::NoUpdate);
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
}

bool TAdvListView::selectItem(int index) {
    if (index < 0 || index >= count()) return false;
    const QModelIndex mi = rows_->index(index);
    selectionModel()->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
    scrollTo(mi);
    return true;
}

void TAdvListView::keyPressEvent(QKeyEvent* e) {
    emit OnKeyDown(e->key(), e->modifiers());
    // Alt+Up/Down move the entry (the owner does it): the cursor stays on it.
    if ((e->modifiers() & Qt::AltModifier) && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down))
        return;
    UniformRowsView::keyPressEvent(e);
}

void TAdvListView::mouseDoubleClickEvent(QMouseEvent* e) {
    UniformRowsView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit OnDblClick();
}

// A plain press on a row and a move past the drag distance drag the
// selection (the row pressed joins it first, as a click would); the move
// never selects rows on the way, as a drag-select would.
void TAdvListView::mousePressEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    const bool plain = !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    pressRow_ = e->button() == Qt::LeftButton && plain && at.isValid() ? at.row() : -1;
    pressAt_ = e->position().toPoint();
    UniformRowsView::mousePressEvent(e);
}

void TAdvListView::mouseMoveEvent(QMouseEvent* e) {
    if (pressRow_ < 0 || !(e->buttons() & Qt::LeftButton) || editing()) {
        UniformRowsView::mouseMoveEvent(e);
        return;
    }
    const QPoint pos = e->position().toPoint();
    if (!dragging_ && (pos - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    if (!dragging_) {
        dragging_ = true;
        edgeScroll_.start();
    }
    dragTo(pos);
}

void TAdvListView::mouseReleaseEvent(QMouseEvent* e) {
    pressRow_ = -1;
    if (!dragging_) {
        UniformRowsView::mouseReleaseEvent(e);
        return;
    }
    // The view's own release would select the row let go over.
    dragTo(e->position().toPoint());
    const int gap = gap_;
    stopDragging();
    setState(NoState);
    emit OnRowsDragged(gap);
}

void TAdvListView::stopDragging() {
    dragging_ = false;
    gap_ = -1;
    edgeScroll_.stop();
    viewport()->update();
}

int TAdvListView::gapAt(const QPoint& pos) const {
    if (count() == 0) return 0;
    const QModelIndex at = indexAt(QPoint(std::min(pos.x(), kColumnWidth - 1), pos.y()));
    if (!at.isValid()) return pos.y() < 0 ? indexAt(QPoint(0, 0)).row() : count();
    const QRect r = visualRect(at);
    return at.row() + (pos.y() >= r.center().y() ? 1 : 0);
}

void TAdvListView::dragTo(const QPoint& pos) {
    dragAt_ = pos;
    const int gap = gapAt(pos);
    if (gap != gap_) {
        gap_ = gap;
        viewport()->update();
    }
}

void TAdvListView::paintEvent(QPaintEvent* e) {
    UniformRowsView::paintEvent(e);
    if (!dragging_ || count() == 0) return;
    const int y = gap_ < count() ? visualRect(rows_->index(gap_)).top()
                                 : visualRect(rows_->index(count() - 1)).bottom() + 1;
    QPainter p(viewport());
    p.fillRect(QRect(0, y - 1, kColumnWidth, 2), Qt::white);
}

// Presses here never reach the window (they must not drag it), which would
// keep its menu from the list too: the request goes to the window.
void TAdvListView::contextMenuEvent(QContextMenuEvent* e) {
    QWidget* owner = window();
    if (owner == this) {
        e->ignore();
        return;
    }
    QContextMenuEvent up(e->reason(), owner->mapFromGlobal(e->globalPos()), e->globalPos(), e->modifiers());
    QCoreApplication::sendEvent(owner, &up);
    e->setAccepted(up.isAccepted());
}

void TAdvListView::finishEditing()
{
    if (state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TAdvListView::setColors(const QColor& text, const QColor& background, const QColor& highlight,
                             const QColor& highlightedText)
{
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Text, text);
        pal.setColor(group, QPalette::Highlight, highlight);
        pal.setColor(group, QPalette::HighlightedText, highlightedText);
    }
    setPalette(pal);
}
