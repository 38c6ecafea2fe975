#include "widgets/TAdvListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QUrl>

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
    : QListView(parent), rows_(new OwnRows(this)) {
    setGeometry(place);
    setModel(rows_);
    setItemDelegate(new ColumnDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click opens the song; editing is F2 or a slow second click.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Whole rows, as a classic list view scrolls: no half row at the top.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // A path longer than the column ends in an ellipsis, as in a report view.
    setTextElideMode(Qt::ElideRight);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false);
    setAttribute(Qt::WA_NoMousePropagation);

    setFont(smallSansFont(11));
    QPalette pal = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::black);
        pal.setColor(group, QPalette::Window, Qt::black);
        pal.setColor(group, QPalette::Text, QColor(0, 255, 255));
        pal.setColor(group, QPalette::Highlight, QColor(0, 0, 255));
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(pal);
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
    const QModelIndexList sel = selectionModel()->selectedRows();
    return sel.isEmpty() ? -1 : sel.first().row();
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
    QListView::keyPressEvent(e);
}

void TAdvListView::mouseDoubleClickEvent(QMouseEvent* e) {
    QListView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit OnDblClick();
}

namespace {
QVector<QByteArray> droppedSongs(const QMimeData* mime) {
    QVector<QByteArray> paths;
    if (!mime || !mime->hasUrls()) return paths;
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) continue;
        const QString file = url.toLocalFile();
        // Songs, folders (the songs below them) and playlist files.
        static const QStringList kinds{QStringLiteral("mp3"), QStringLiteral("mp2"), QStringLiteral("mp1"),
                                       QStringLiteral("mpga"), QStringLiteral("m3u"), QStringLiteral("m3u8"),
                                       QStringLiteral("pls")};
        const QFileInfo info(file);
        if (info.isDir() || kinds.contains(info.suffix(), Qt::CaseInsensitive))
            paths.append(QFile::encodeName(file));
    }
    return paths;
}
}  // namespace

void TAdvListView::dragEnterEvent(QDragEnterEvent* e) {
    if (!droppedSongs(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TAdvListView::dragMoveEvent(QDragMoveEvent* e) {
    if (!droppedSongs(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void TAdvListView::dropEvent(QDropEvent* e) {
    const QVector<QByteArray> paths = droppedSongs(e->mimeData());
    if (paths.isEmpty()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    emit OnFilesDropped(paths);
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
