#include "playlist/PlaylistWindow.h"

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "engine/XaudioPlayer.h"
#include "fileinfo/AudioInfo.h"
#include "layout/Layout.h"
#include "playlist/AddDialog.h"
#include "playlist/FileDrops.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistExport.h"
#include "playlist/JumpWindow.h"
#include "playlist/PlaylistRows.h"
#include "playlist/SortJob.h"
#include "core/Facts.h"
#include "tags/ReadingMark.h"
#include "widgets/TAdvListView.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/Skin.h"
#include "widgets/SmallFont.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TRxLabel.h"
#include "widgets/TSkinLabel.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

// The code that adds songs declares this same category and logs through it. The name equals that
// of the list file's category, so one logging rule governs both.
Q_LOGGING_CATEGORY(lcPlaylistWindow, "orlix.playlist")

TForm1* Form1 = nullptr;
// Made by FormCreate() when null and deleted with the window that Form1 points to.
orlix::TAudioInfo* InfoReader = nullptr;

namespace {
// How long a song passed over is said in the list's caption.
constexpr int kNoticeMs = 6000;
// Entries keep their bytes; they are shown as file names are decoded.
QString shown(const QByteArray& entry) { return QFile::decodeName(entry); }
} // namespace

namespace L = orlix::layout::playlist;

TForm1::TForm1(orlix::Player* player, TSkinLabel* songCaption, TSkinLabel* streamCaption,
               QWidget* owner)
    : SkinnedWindow(owner, Qt::Tool, QStringLiteral("Orlix Playlist"), QStringLiteral("playlist"), L::kPlace,
                    L::kSize),
      player_(player),
      songCaption_(songCaption),
      streamCaption_(streamCaption)
{
    // Must come first: followCore() uses the buttons and the list view straight away.
    makeControls();
    followCore();
    Form1 = this;
    FormCreate();
}

void TForm1::makeControls()
{
    QWidget* face = PlasmaForm1;
    list = new TAdvListView(face, L::list);
    rows_ = new PlaylistRows(player_->playlist(), player_->facts(), this);
    list->setRows(rows_);

    const QColor lime = Skin::current().colors().caption;
    RxLabel1 = new TRxLabel(face, L::RxLabel1, QStringLiteral("Previous :"), Qt::black, true, lime);
    pre = new TRxLabel(face, L::pre, QString(), lime, false);
    RxLabel3 = new TRxLabel(face, L::RxLabel3, QStringLiteral("Next :"), Qt::black, true, lime);
    posle = new TRxLabel(face, L::posle, QString(), lime, false);

    makeButtons({
        {&ImgBtn1, "ImgBtn1", L::ImgBtn1, "Previous song"},
        {&ImgBtn2, "ImgBtn2", L::ImgBtn2, "Next song"},
        {&ImgBtn3, "ImgBtn3", L::ImgBtn3, "Play"},
        {&ImgBtn4, "ImgBtn4", L::ImgBtn4, "Pause"},
        {&ImgBtn5, "ImgBtn5", L::ImgBtn5, "Stop"},
        {&ImgBtn6, "ImgBtn6", L::ImgBtn6, "Add songs…"},
    });

    sad = new TSkinLabel(face, L::sad, QStringLiteral(":/skins/font_caption.png"));
    sad->setScrollBy(2);
    sad->setInterval(10);
    sad->setWaitOnEnd(1000);
    sad->setStretch(false);
    sad->setCaption("Welcome to Orlix ver 1.0a..................ENJOY !..........................");
    sad->setActive(true);

    GlowLabel7 = makeCloseLabel(L::GlowLabel7, 11);
    connect(&Skin::current(), &Skin::changed, this, [this] {
        const SkinColors& c = Skin::current().colors();
        list->setColors(c.listText, c.listBackground, c.listHighlight, c.listHighlightText);
        QFont font = smallSansFont(11);
        if (!c.listFont.isEmpty())
            font.setFamily(c.listFont);
        list->setFont(font);
        RxLabel1->setColors(Qt::black, c.caption);
        RxLabel3->setColors(Qt::black, c.caption);
        pre->setColors(c.caption, QColor());
        posle->setColors(c.caption, QColor());
    });

    connect(GlowLabel7, &TGlowLabel::OnClick, this, &TForm1::GlowLabel7Click);
    connect(list, &TAdvListView::OnDblClick, this, &TForm1::listDblClick);
    connect(list, &TAdvListView::OnKeyDown, this, &TForm1::listKeyDown);
    AcceptDropsOn(list->viewport());
    connect(list, &TAdvListView::OnRowsDragged, this, [this](int gap) { player_->playlist()->moveSelectedTo(gap); });
    connect(ImgBtn1, &TImgBtn::OnClick, this, &TForm1::ImgBtn1Click);
    connect(ImgBtn2, &TImgBtn::OnClick, this, &TForm1::ImgBtn2Click);
    connect(ImgBtn3, &TImgBtn::OnClick, this, &TForm1::ImgBtn3Click);
    connect(ImgBtn4, &TImgBtn::OnClick, this, &TForm1::ImgBtn4Click);
    connect(ImgBtn5, &TImgBtn::OnClick, this, &TForm1::ImgBtn5Click);
    connect(ImgBtn6, &TImgBtn::OnClick, this, &TForm1::ImgBtn6Click);
}

namespace {
// A list shorter than this shows where its selection went at once: the
// view takes the selection in well under a millisecond.
constexpr int kShowAtOnce = 5000;
} // namespace

// The buttons follow the transport, the captions the song opened, the view
// the list's selection.
void TForm1::followCore()
{
    orlix::Transport* transport = player_->transport();
    showState(transport->state());
    connect(transport, &orlix::Transport::stateChanged, this, &TForm1::showState);
    connect(transport, &orlix::Transport::songOpened, this, &TForm1::showOpenedSong);
    // A song passed over as the list plays on is said here for a while
    // (the song after it has the player's captions), and on stderr.
    connect(transport, &orlix::Transport::songPassedOver, this, [this](const QByteArray& path, const QString& why) {
        qCWarning(lcPlaylistWindow, "cannot play %s: %s", path.constData(), qPrintable(why));
        if (!adding())   // else the add's progress has the caption
            sayForAWhile(orlix::cannotPlayText(path, why));
    });
    // The song's own captions once its facts are known (at once when they were).
    connect(player_, &orlix::Player::songChanged, this, &TForm1::ShowSongInfo);
    auto streamShown = [this] { streamShownFor_ = player_->songSerial(); };
    connect(player_->engine(), &TXaudioPlayer::OnNotifyInputStreamInfo, this, streamShown);
    connect(player_->engine(), &TXaudioPlayer::OnNotifyInputFormat, this, streamShown);
    // The selection is the list's: clicks and keys select there, and the
    // view shows where the list's selection goes (an open, a removal, a
    // move).
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        orlix::Playlist* playlist = player_->playlist();
        if (playlist->changing() || showingSelection_)
            return;
        telling_ = true;
        playlist->setSelection(list->selectedRows(), list->currentIndex().row());
        telling_ = false;
    });
    connect(player_->playlist(), &orlix::Playlist::selectedChanged, this, &TForm1::followSelection);
    // What Previous and Next open changes with the order and with edits
    // (a burst of them is shown once).
    orlix::Playlist* playlist = player_->playlist();
    auto neighboursMoved = [this] {
        if (neighboursPending_ || player_->transport()->openedPath().isNull())
            return;
        neighboursPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            neighboursPending_ = false;
            showNeighbours();
        }, Qt::QueuedConnection);
    };
    connect(playlist, &orlix::Playlist::shuffleChanged, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::repeatChanged, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::inserted, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::removed, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::moved, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::replaced, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::reordered, this, neighboursMoved);
    connect(playlist, &orlix::Playlist::cleared, this, neighboursMoved);
    connect(player_->playlist(), &orlix::Playlist::selectionChanged, this, [this] {
        if (!telling_)
            showSelectionSoon();
    });
    // A block removal may tell the view afresh, which forgets its selection.
    connect(player_->playlist(), &orlix::Playlist::rowsRemoved, this, [this] { showSelectionSoon(); });
}

// Many edits in a row (a large selection removed) are shown once.
void TForm1::showSelectionSoon()
{
    if (selectionPending_)
        return;
    selectionPending_ = true;
    QMetaObject::invokeMethod(this, [this] {
        selectionPending_ = false;
        showSelection();
        const int focus = player_->playlist()->selected();
        if (std::exchange(scrollWanted_, false) && focus >= 0)
            list->scrollTo(list->model()->index(focus, 0));
    }, Qt::QueuedConnection);
}

void TForm1::showSelection()
{
    const orlix::Playlist* playlist = player_->playlist();
    showingSelection_ = true;
    list->selectRows(playlist->selectedRows(), playlist->selected());
    showingSelection_ = false;
}

void TForm1::AcceptDropsOn(QWidget* target)
{
    new FileDrops(target, [this](const QVector<QByteArray>& paths) { AddSongs(paths); });
}

TForm1::~TForm1()
{
    // If another window has since taken over Form1, both globals are left to that one.
    if (Form1 == this) {
        Form1 = nullptr;
        delete InfoReader;
        InfoReader = nullptr;
    }
}

void TForm1::FormCreate()
{
    if (!InfoReader)
        InfoReader = new orlix::TAudioInfo();
    LoadPlaylist();
    // A start never opens a song whose reading stopped the player: it
    // starts as it would with the entry after it.
    orlix::Playlist* playlist = player_->playlist();
    int first = playlist->selected();
    if (first < 0)
        return;
    while (first < playlist->count() && orlix::readingmark::skipped(playlist->at(first)))
        ++first;
    if (first == playlist->count())
        return;   // every entry is skipped: none opens
    playlist->select(first);
    OpenSelectedSong();
}

void TForm1::LoadPlaylist()
{
    QVector<QByteArray> entries;
    bool complete = true;
    // False covers a missing file as well as a refused one; the playlist is then left as it was.
    if (!orlix::playlistfile::read(orlix::playlistfile::location(), &entries, &complete))
        return;
    orlix::Playlist* playlist = player_->playlist();
    playlist->append(entries);
    // When reading broke off part-way, the whole lines recovered are still listed, but the first
    // entry is not selected here.
    if (complete && playlist->count() > 0)
        playlist->select(0);
}

void TForm1::OpenSelectedSong()
{
    // A negative index means nothing is selected. Start-up and a double click both come through
    // here.
    const int i = player_->playlist()->selected();
    if (i < 0)
        return;
    player_->transport()->Open(i);
}

// A song was opened, from here or anywhere else: its captions.
void TForm1::showOpenedSong(int index)
{
    sad->setCaption(player_->playlist()->at(index));
    showNeighbours();
}

// What the Previous and Next buttons would open now.
void TForm1::showNeighbours()
{
    const orlix::Playlist* playlist = player_->playlist();
    const int before = playlist->neighbour(-1);
    const int after = playlist->neighbour(+1);
    pre->setCaption(before >= 0 ? shown(playlist->at(before)) : QStringLiteral("NONE !"));
    posle->setCaption(after >= 0 ? shown(playlist->at(after)) : QStringLiteral("NONE !"));
}

void TForm1::sayForAWhile(const QByteArray& text)
{
    sad->setCaption(text);
    QTimer::singleShot(kNoticeMs, this, [this, text] {
        const int current = player_->playlist()->current();
        if (sad->caption() == text && !adding())
            sad->setCaption(current >= 0 ? player_->playlist()->at(current) : QByteArray());
    });
}

void TForm1::RemoveMissing()
{
    const QVector<QByteArray> entries = player_->playlist()->entries();
    auto* job = new SortJob([entries] { return orlix::missingRows(entries); }, this);
    auto held = std::make_shared<QVector<QByteArray>>(entries);
    connect(job, &SortJob::found, this, [this, job, held](const QVector<int>& rows) {
        job->deleteLater();
        orlix::Playlist* playlist = player_->playlist();
        // The copy shares the list's data until the list changes.
        const bool same = playlist->entries().constData() == held->constData();
        held->clear();
        if (same)
            playlist->removeRows(rows);
        else
            RemoveMissing();
    });
}

void TForm1::SaveAsM3u8(const QByteArray& path)
{
    const QVector<QByteArray> entries = player_->playlist()->entries();
    // How many from the front are read, looked at now and then: each entry
    // once however long the list.
    auto read = std::make_shared<qsizetype>(0);
    auto* ticker = new QTimer(this);
    ticker->setInterval(250);
    auto show = [this, entries, read] {
        const auto& known = player_->playlist()->allFacts();
        while (*read < entries.size() && known.contains(entries[*read]))
            ++*read;
        sad->setCaption("Saving the list... " + QByteArray::number(*read) + " of " + QByteArray::number(entries.size())
                        + " songs read");
    };
    connect(ticker, &QTimer::timeout, this, show);
    show();
    ticker->start();
    tags()->whenRead(entries, [this, path, entries, ticker] {
        delete ticker;
        const orlix::Playlist* playlist = player_->playlist();
        QVector<orlix::Entry> records;
        records.reserve(entries.size());
        for (const QByteArray& e : entries)
            records.append({e, playlist->facts(e)});
        sad->setCaption("Saving the list...");
        auto* job = new orlix::playlistexport::SaveJob(path, std::move(records), this);
        connect(job, &orlix::playlistexport::SaveJob::done, this, [this, job, n = entries.size()](const QString& why) {
            job->deleteLater();
            sayForAWhile(why.isEmpty() ? "List saved: " + QByteArray::number(n) + " songs"
                                       : "CANNOT SAVE THE LIST - " + why.toUpper().toUtf8());
        });
    });
}

void TForm1::followSelection(int index)
{
    if (telling_)
        return;
    // A long list is shown once for a burst of moves (songs handed over one
    // by one, each played): each showing gives the view the whole selection.
    if (player_->playlist()->count() >= kShowAtOnce) {
        scrollWanted_ = scrollWanted_ || index >= 0;
        showSelectionSoon();
        return;
    }
    showSelection();
    if (index >= 0)
        list->scrollTo(list->model()->index(index, 0));
}

// Play while stopped, Pause while playing or paused, Stop always.
void TForm1::showState(orlix::PlayState s)
{
    ImgBtn3->setEnabled(s == orlix::PlayState::Stopped);
    ImgBtn4->setEnabled(s != orlix::PlayState::Stopped);
    ImgBtn5->setEnabled(true);
}

void TForm1::GlowLabel7Click() { close(); }

void TForm1::ShowJump()
{
    if (!jump_) {
        jump_ = new JumpWindow(player_, this);
        jump_->setTags(player_->facts());
        // On a long list, made in this pass and shown in the next: each
        // takes time in the length of the list.
        if (player_->playlist()->count() >= kShowAtOnce) {
            QTimer::singleShot(0, jump_, &JumpWindow::open);
            return;
        }
    }
    jump_->open();
}

orlix::Facts* TForm1::tags() const { return player_->facts(); }

void TForm1::ShowEntriesAs(EntryText how)
{
    if (how == rows_->shownAs())
        return;
    rows_->setShownAs(how);
    emit entriesShownAsChanged();
}

EntryText TForm1::EntriesShownAs() const { return rows_->shownAs(); }

namespace {
// A list shorter than this is sorted at once: it takes a few milliseconds.
constexpr int kSortAtOnce = 5000;
} // namespace

void TForm1::SortBy(orlix::SortKey key, bool selectedOnly)
{
    orlix::Playlist* playlist = player_->playlist();
    const QVector<int> rows = selectedOnly ? playlist->selectedRows() : QVector<int>{};
    const QVector<QByteArray> entries = playlist->entries();
    if (entries.size() < kSortAtOnce) {
        playlist->reorder(orlix::sortedOrder(entries, key, rows));
        return;
    }
    sortApart([entries, key, rows] { return orlix::sortedOrder(entries, key, rows); }, entries, rows,
              [this, key, selectedOnly] { SortBy(key, selectedOnly); });
}

// The order is found from `entries` and `rows` as they are now; when it comes
// and the list or its selection has changed since, `again` starts over.
void TForm1::sortApart(std::function<QVector<int>()> find, const QVector<QByteArray>& entries,
                       const QVector<int>& rows, std::function<void()> again)
{
    auto* job = new SortJob(std::move(find), this);
    sortJob_ = job;
    auto held = std::make_shared<QVector<QByteArray>>(entries);
    connect(job, &SortJob::found, this, [this, job, held, rows, again](const QVector<int>& order) {
        job->deleteLater();
        if (job != sortJob_)
            return;   // another sort was asked for since
        sortJob_ = nullptr;
        orlix::Playlist* playlist = player_->playlist();
        // The copy shares the list's data until the list changes.
        const bool same = playlist->entries().constData() == held->constData()
                          && (rows.isEmpty() || playlist->selectedRows() == rows);
        // Let go of it first: the list moves its own entries then, instead
        // of copying them all.
        held->clear();
        if (same)
            playlist->reorder(order);
        else
            again();
    });
}

void TForm1::SortByTags(bool byArtist, bool selectedOnly)
{
    const orlix::Playlist* playlist = player_->playlist();
    const QVector<int> rows = selectedOnly ? playlist->selectedRows() : QVector<int>{};
    if (selectedOnly && rows.size() < 2)
        return;   // nothing to sort among
    QVector<QByteArray> needed;
    if (rows.isEmpty())
        needed = playlist->entries();
    else
        for (int r : rows)
            needed.append(playlist->at(r));
    tags()->whenRead(needed, [this, byArtist, selectedOnly, rows, needed] {
        orlix::Playlist* playlist = player_->playlist();
        const QVector<int> nowRows = selectedOnly ? playlist->selectedRows() : QVector<int>{};
        // Changed while the tags were read: again, with most of them known.
        bool same = nowRows == rows && (!rows.isEmpty() || playlist->entries() == needed);
        for (int i = 0; same && i < rows.size(); ++i)
            same = playlist->at(rows[i]) == needed[i];
        if (!same) {
            SortByTags(byArtist, selectedOnly);
            return;
        }
        const QVector<QByteArray> entries = playlist->entries();
        auto find = [entries, known = playlist->allFacts(), byArtist, rows] {
            QVector<QString> texts(entries.size());
            auto textOf = [&](int r) {
                const QByteArray& e = entries[r];
                const auto t = known.constFind(e);
                const bool read = t != known.constEnd();
                if (byArtist)
                    return read ? (*t)->tags.artist : QString();
                // Without a title tag, the file name, as the entry is shown.
                return read && !(*t)->tagTitle().isEmpty() ? (*t)->tagTitle() : QFile::decodeName(e.mid(e.lastIndexOf('/') + 1));
            };
            if (rows.isEmpty())
                for (int r = 0; r < texts.size(); ++r)
                    texts[r] = textOf(r);
            else
                for (int r : rows)
                    texts[r] = textOf(r);
            return orlix::sortedByText(texts, rows);
        };
        if (entries.size() < kSortAtOnce)
            playlist->reorder(find());
        else
            sortApart(find, entries, rows, [this, byArtist, selectedOnly] { SortByTags(byArtist, selectedOnly); });
    });
}

void TForm1::listDblClick() { OpenSelectedSong(); }

void TForm1::listKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    orlix::Playlist* playlist = player_->playlist();
    if (modifiers == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        playlist->moveSelected(key == Qt::Key_Up ? -1 : 1);   // nothing past either end
        return;
    }
    if (key == Qt::Key_Delete && !(modifiers & Qt::MetaModifier)) {   // Shift, Ctrl and Alt make no difference
        playlist->removeSelected();
        return;
    }
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    if (key == Qt::Key_Escape)
        CancelAdding();
    else if (key == Qt::Key_J)
        ShowJump();
    else if (key == Qt::Key_S || key == Qt::Key_R)
        orlix::toggleOrder(playlist, key == Qt::Key_S);
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && playlist->selected() >= 0) {
        // as a double-click, and then heard
        OpenSelectedSong();
        if (player_->transport()->state() != orlix::PlayState::Playing)
            player_->transport()->Play();
    }
}

void TForm1::ImgBtn1Click() { player_->transport()->Step(-1); }
void TForm1::ImgBtn2Click() { player_->transport()->Step(+1); }
void TForm1::ImgBtn3Click() { player_->transport()->Play(); }
void TForm1::ImgBtn4Click() { player_->transport()->Pause(); }
void TForm1::ImgBtn5Click() { player_->transport()->Stop(); }

// Add songs
void TForm1::ImgBtn6Click()
{
    QFileDialog* dialog = CreateOpenDialog();
    if (dialog->exec() == QDialog::Accepted) {
        QVector<QByteArray> paths;
        // Entries are stored as bytes in the file system's encoding; shown() decodes them again
        // for display.
        for (const QString& f : dialog->selectedFiles())
            paths.append(QFile::encodeName(QDir::toNativeSeparators(f)));
        AddSongs(paths);
    }
    // CreateOpenDialog() hands over a new dialog on each call, so it is deleted here whether
    // accepted or not; otherwise they would pile up until the window closes.
    delete dialog;
}

QString TForm1::InitialFolder()
{
    // Where there are no drive letters this is a relative name, so it is looked up in the working
    // folder and returned as an absolute path.
    const QString designed = QStringLiteral("e:\\music");
    if (QFileInfo(designed).isDir())
        return QFileInfo(designed).absoluteFilePath();
    // Qt may name a music folder that does not exist, hence the check before it is used; the home
    // folder is the last resort.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

QFileDialog* TForm1::CreateOpenDialog() { return new AddDialog(this, InitialFolder()); }
