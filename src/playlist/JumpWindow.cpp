/*
 * Finds playlist rows by typed words and plays the chosen one. One folded text is kept per
 * playlist row, and the list's signals apply each edit to these texts, so a row number means the
 * same in both. matches() turns the typed text into row numbers, the model shows them, and
 * playChosen() hands one to the transport. For a long list a thread folds a copy of the entries
 * while edits go on; indexed() then merges its result on the window's own thread.
 */
#include "playlist/JumpWindow.h"

#include "core/DropRows.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "core/Facts.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "widgets/UniformRowsView.h"

#include <numeric>

// The rows shown: indexes into the list, so 100 000 matches cost no copies.
class JumpWindow::Rows : public QAbstractListModel {
public:
    Rows(orlix::Playlist* list, QObject* parent) : QAbstractListModel(parent), list_(list) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Numbers are shown from 1: playlist row 0 reads "1. " and its entry.
        if (role != Qt::DisplayRole || index.row() >= rows.size())
            return {};
        const QByteArray e = list_->at(rows[index.row()]);
        return QString::number(rows[index.row()] + 1) + QLatin1String(". ") + QString::fromLocal8Bit(e);
    }
    void set(QVector<int> r)
    {
        // The reset makes the view forget its current row, so refilter() has to choose one again
        // after each call.
        beginResetModel();
        rows = std::move(r);
        endResetModel();
    }
    QVector<int> rows;

private:
    orlix::Playlist* list_;
};

QString foldForMatching(const QString& text)
{
    // Decomposing splits an accented letter into its base and a combining mark, and the loop drops
    // the mark: "É" becomes "E" and a mark, then "e". Entries and typed words must both pass
    // through here, or they would not compare equal.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toCaseFolded();
    return out;
}

JumpWindow::JumpWindow(orlix::Player* player, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint), player_(player)
{
    setWindowTitle(QStringLiteral("Orlix Jump"));
    setStyleSheet(QStringLiteral(
        "JumpWindow { background: #1c2024; border: 1px solid #59616a; }"
        "QLineEdit { background: #0b0e10; color: #39d353; border: 1px solid #3a4148; padding: 3px; }"
        "UniformRowsView { background: #0b0e10; color: #9fe3f2; border: 1px solid #3a4148; }"
        "UniformRowsView::item:selected { background: #25495a; color: #e8fbff; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Jump to a song: type words of its name"));
    view_ = new UniformRowsView(this);   // 100 000 rows shown again without laying each out
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_ = new Rows(player_->playlist(), this);
    view_->setModel(rows_);
    layout->addWidget(field_);
    layout->addWidget(view_);
    resize(420, 300);
    field_->installEventFilter(this);
    connect(field_, &QLineEdit::textChanged, this, &JumpWindow::refilter);
    connect(field_, &QLineEdit::returnPressed, this, &JumpWindow::playChosen);
    connect(view_, &QAbstractItemView::activated, this, &JumpWindow::playChosen);
    // Typing filters at once through textChanged; this timer serves edits of the list.
    refilterSoon_.setSingleShot(true);
    refilterSoon_.setInterval(300);
    connect(&refilterSoon_, &QTimer::timeout, this, &JumpWindow::refilter);
    followList();
    hide();
}

namespace {
QString foldEntry(const QByteArray& entry) { return foldForMatching(QString::fromLocal8Bit(entry)); }
// A shorter list's words are found at once: a few milliseconds.
constexpr int kIndexAtOnce = 5000;
} // namespace

JumpWindow::~JumpWindow()
{
    // The thread posts its result to this window, so it must end before the window does;
    // destroying a std::thread that is still joinable would also end the program.
    if (indexer_.joinable())
        indexer_.join();
}

// The words follow each edit by its rows, so a large folder added batch by
// batch costs only its new entries.
void JumpWindow::followList()
{
    orlix::Playlist* list = player_->playlist();
    // 4999 entries are folded here before the constructor returns; 5000 go to the thread.
    if (list->count() < kIndexAtOnce) {
        folded_.reserve(list->count());
        for (const QByteArray& e : list->entries())
            folded_.append(foldEntry(e));
    } else {
        // Until indexed() runs, the rows copied here have empty texts, and origin_ tells which
        // entry of the copy each one stands for. It starts as 0, 1, 2 and so on, and must get the
        // same edits as folded_.
        indexing_ = true;
        folded_.resize(list->count());
        origin_.resize(list->count());
        std::iota(origin_.begin(), origin_.end(), 0);
        // Once setTags() has been given its chance to add the tags read.
        QTimer::singleShot(0, this, [this, entries = list->entries()] { indexApart(entries); });
    }
    // The new entries are read back from the list, so the signal has to come once they are in it.
    connect(list, &orlix::Playlist::inserted, this, [this, list](int first, int n) {
        QVector<QString> added(n);
        for (int i = 0; i < n; ++i)
            added[i] = foldEntry(list->at(first + i));
        // The gap is opened once and then filled, so the later rows shift a single time. With
        // three rows being indexed, two inserted at row 1 make origin_ 0, -1, -1, 1, 2.
        folded_.insert(first, n, QString());
        std::move(added.begin(), added.end(), folded_.begin() + first);
        if (indexing_)
            origin_.insert(first, n, -1);
        changed();
    });
    connect(list, &orlix::Playlist::removed, this, [this](int row) {
        folded_.removeAt(row);
        if (indexing_)
            origin_.removeAt(row);
        changed();
    });
    connect(list, &orlix::Playlist::rowsRemoved, this, [this](const QVector<int>& rows) {
        orlix::dropRows(folded_, rows);
        if (indexing_)
            orlix::dropRows(origin_, rows);
        changed();
    });
    connect(list, &orlix::Playlist::moved, this, [this](int from, int to) {
        folded_.move(from, to);
        if (indexing_)
            origin_.move(from, to);
        changed();
    });
    connect(list, &orlix::Playlist::replaced, this, [this, list](int row) {
        folded_[row] = foldEntry(list->at(row));
        // The thread's copy holds the old entry; -1 makes indexed() keep the text folded here.
        if (indexing_)
            origin_[row] = -1;
        changed();
    });
    connect(list, &orlix::Playlist::cleared, this, [this] {
        folded_.clear();
        // The thread may still be running. With origin_ empty its texts have no row to go to, and
        // rows added later come in as -1.
        origin_.clear();
        changed();
    });
    connect(list, &orlix::Playlist::reordered, this, [this](const QVector<int>& order) {
        QVector<QString> now(order.size());
        // order[i] is the old row that now stands at i: the order 2, 0, 1 turns A, B, C into C, A,
        // B.
        for (int i = 0; i < order.size(); ++i)
            now[i] = std::move(folded_[order[i]]);
        folded_ = std::move(now);
        if (indexing_) {
            QVector<int> from(order.size());
            for (int i = 0; i < order.size(); ++i)
                from[i] = origin_[order[i]];
            origin_ = std::move(from);
        }
        changed();
    });
}

void JumpWindow::indexApart(const QVector<QByteArray>& entries)
{
    // The known facts are gathered here, on the window's thread, before the other one starts. With
    // no tags set the map stays empty and names alone are folded.
    QHash<QByteArray, orlix::FactsPtr> known = tags_ ? player_->playlist()->allFacts() : QHash<QByteArray, orlix::FactsPtr>();
    // The thread works on its own captured copies and leaves the window's members alone, so they
    // need no lock.
    indexer_ = std::thread([this, entries, known = std::move(known)] {
        QVector<QString> folded(entries.size());
        QHash<QByteArray, QString> foldedTags;
        for (int i = 0; i < entries.size(); ++i) {
            folded[i] = foldEntry(entries[i]);
            const auto t = known.constFind(entries[i]);
            if (t != known.constEnd() && !((*t)->tagTitle().isEmpty() && (*t)->tags.artist.isEmpty()))
                foldedTags.insert(entries[i], foldForMatching((*t)->tagTitle() + QLatin1Char(' ') + (*t)->tags.artist));
        }
        // Queued, so indexed() runs in the window's event loop, where the list's edits are handled
        // too.
        QMetaObject::invokeMethod(this, [this, f = std::move(folded), t = std::move(foldedTags)]() mutable {
            indexed(std::move(f), std::move(t));
        }, Qt::QueuedConnection);
    });
}

void JumpWindow::indexed(QVector<QString> folded, QHash<QByteArray, QString> foldedTags)
{
    indexer_.join();   // it has nothing left to do
    // Rows may have moved since the copy was made. With origin_ 0, -1, 1, row 0 takes text 0, row
    // 1 keeps its own and row 2 takes text 1. No place occurs twice, so each text can be moved
    // out.
    for (int i = 0; i < origin_.size(); ++i)
        if (origin_[i] >= 0)
            folded_[i] = std::move(folded[origin_[i]]);
    origin_.clear();
    indexing_ = false;
    // What was read since is newer.
    for (auto it = foldedTags_.cbegin(); it != foldedTags_.cend(); ++it)
        foldedTags.insert(it.key(), it.value());
    foldedTags_ = std::move(foldedTags);
    if (isVisible())
        refilter();   // what was typed meanwhile
}

void JumpWindow::setTags(const orlix::Facts* tags)
{
    tags_ = tags;
    auto take = [this](const QVector<QByteArray>& entries) {
        for (const QByteArray& e : entries)
            if (const orlix::FactsPtr t = tags_->find(e); t && !(t->tagTitle().isEmpty() && t->tags.artist.isEmpty()))
                foldedTags_.insert(e, foldForMatching(t->tagTitle() + QLatin1Char(' ') + t->tags.artist));
    };
    // When the thread is due but not yet started, indexApart() will collect these tags itself, as
    // tags_ is now set. Once it has started it may have gone without them, so they are taken here.
    if (!indexing_ || indexer_.joinable())
        take(player_->playlist()->entries());   // what was read before this window
    connect(player_->playlist(), &orlix::Playlist::factsChanged, this, [this, take](const QVector<QByteArray>& entries) {
        take(entries);
        changed();
    });
}

// Filtered again a moment after an edit, once for a burst of them (a large
// folder comes in many batches).
void JumpWindow::changed()
{
    // A running timer is not started again, so a long stream of edits still refreshes the rows as
    // it goes. A hidden window needs nothing: open() filters afresh.
    if (isVisible() && !refilterSoon_.isActive())
        refilterSoon_.start();
}

QVector<int> JumpWindow::matches(const QString& text) const
{
    // Empty text gives no words, and then every row matches.
    const QStringList words = foldForMatching(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVector<int> out;
    const orlix::Playlist* list = player_->playlist();
    QString ownName, ownTags;   // while the words are being found: this row's, found here
    for (int i = 0; i < folded_.size(); ++i) {
        // This row's text is still with the thread, so it is folded on the spot.
        const bool pending = indexing_ && origin_[i] >= 0 && !words.isEmpty();
        if (pending)
            ownName = foldEntry(list->at(i));
        const QString& name = pending ? ownName : folded_[i];
        const QString* tags = nullptr;
        bool all = true;
        // Each word may be found in the name or in the tags, anywhere and in any order: "let bea"
        // finds "The Beatles - Let It Be".
        for (const QString& w : words) {
            if (name.contains(w))
                continue;
            // Tags are looked up at the first word the name lacks, which spares the lookup for
            // rows matched by name.
            if (!tags && !foldedTags_.isEmpty()) {
                const auto it = foldedTags_.constFind(list->at(i));
                tags = it == foldedTags_.constEnd() ? nullptr : &*it;
            }
            // The thread may not have delivered this row's folded tags yet, so they are read from
            // the facts directly.
            if (!tags && pending && tags_) {
                if (const orlix::FactsPtr t = tags_->find(list->at(i))) {
                    ownTags = foldForMatching(t->tagTitle() + QLatin1Char(' ') + t->tags.artist);
                    tags = &ownTags;
                }
            }
            // Without tags the name stands in for them. It has just failed to contain the word, so
            // the row is dropped below.
            if (!tags)
                tags = &name;
            if (!tags->contains(w)) {
                all = false;
                break;
            }
        }
        if (all)
            out.append(i);
    }
    return out;
}

void JumpWindow::refilter()
{
    // This run covers the edits the timer was waiting to show.
    refilterSoon_.stop();
    // A filter typed while the words are being found waits for them
    // (indexed() filters again); the whole list needs none.
    if (indexing_ && !field_->text().trimmed().isEmpty())
        return;
    rows_->set(matches(field_->text()));
    // The first match is chosen, so Enter plays it without an arrow key.
    if (!rows_->rows.isEmpty())
        view_->setCurrentIndex(rows_->index(0));
}

void JumpWindow::open()
{
    if (QWidget* owner = parentWidget())
        move(owner->geometry().center() - rect().center());
    field_->clear();
    // Clearing a field that is already empty sends no textChanged, yet the list may have changed
    // while the window was hidden.
    refilter();
    show();
    raise();
    activateWindow();
    field_->setFocus();
}

void JumpWindow::playChosen()
{
    if (refilterSoon_.isActive()) {   // the rows shown may name rows since moved
        // Read before refilter(), which resets the model and chooses the first row; it is put back
        // if the new rows reach that far.
        const int chosen = view_->currentIndex().row();
        refilter();
        if (chosen >= 0 && chosen < rows_->rows.size())
            view_->setCurrentIndex(rows_->index(chosen));
    }
    const QModelIndex at = view_->currentIndex();
    if (!at.isValid() || at.row() >= rows_->rows.size())
        return;
    // From the row in the view to the row in the playlist: if the matches are 3, 17 and 42, the
    // second one plays 17.
    const int row = rows_->rows[at.row()];
    hide();
    player_->transport()->OpenAndPlay(row);
}

// The field keeps the focus: Up, Down and the page keys move the choice,
// Esc closes.
bool JumpWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            hide();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            // The view handles the key without having the focus, and the field does not see it.
            // Other keys, Enter among them, go on to the field, whose returnPressed runs
            // playChosen().
            QCoreApplication::sendEvent(view_, event);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
