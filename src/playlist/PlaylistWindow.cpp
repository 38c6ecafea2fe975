#include "playlist/PlaylistWindow.h"

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "fileinfo/AudioInfo.h"
#include "layout/Layout.h"
#include "playlist/AddDialog.h"
#include "playlist/FileDrops.h"
#include "playlist/PlaylistFile.h"
#include "playlist/JumpWindow.h"
#include "playlist/PlaylistRows.h"
#include "playlist/SortJob.h"
#include "playlist/TagCache.h"
#include "tags/ReadingMark.h"
#include "widgets/TAdvListView.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TRxLabel.h"
#include "widgets/TSkinLabel.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <memory>

Q_LOGGING_CATEGORY(lcPlaylistWindow, "orlix.playlist")

TForm1* Form1 = nullptr;
orlix::TAudioInfo* InfoReader = nullptr;

namespace {
// Entries keep their bytes; they are shown as file names are decoded.
QString shown(const QByteArray& entry) { return QFile::decodeName(entry); }
} // namespace

namespace L = orlix::layout::playlist;

TForm1::TForm1(orlix::Player* player, TSkinLabel* songCaption, TSkinLabel* streamCaption,
               QWidget* owner)
    : SkinnedWindow(owner, Qt::Tool, QStringLiteral("Orlix Playlist"), QStringLiteral("playlist"), L::kPlace,
                    L::kSize),
      player_(player),
      tags_(new TagCache(this)),
      songCaption_(songCaption),
      streamCaption_(streamCaption)
{
    makeControls();
    followCore();
    Form1 = this;
    FormCreate();
}

void TForm1::makeControls()
{
    QWidget* face = PlasmaForm1;
    list = new TAdvListView(face, L::list);
    rows_ = new PlaylistRows(player_->playlist(), tags_, this);
    list->setRows(rows_);

    const QColor lime(0, 255, 0);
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

// The buttons follow the transport, the captions the song opened, the view
// the list's selection.
void TForm1::followCore()
{
    orlix::Transport* transport = player_->transport();
    showState(transport->state());
    connect(transport, &orlix::Transport::stateChanged, this, &TForm1::showState);
    connect(transport, &orlix::Transport::songOpened, this, &TForm1::showOpenedSong);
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
    connect(player_->playlist(), &orlix::Playlist::selectionChanged, this, [this] {
        if (telling_ || selectionPending_)
            return;
        // Many edits in a row (a large selection removed) are shown once.
        selectionPending_ = true;
        QMetaObject::invokeMethod(this, [this] {
            selectionPending_ = false;
            showSelection();
        }, Qt::QueuedConnection);
    });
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
    if (!orlix::playlistfile::read(orlix::playlistfile::location(), &entries, &complete))
        return;
    orlix::Playlist* playlist = player_->playlist();
    playlist->append(entries);
    if (complete && playlist->count() > 0)
        playlist->select(0);
}

void TForm1::OpenSelectedSong()
{
    const int i = player_->playlist()->selected();
    if (i < 0)
        return;
    player_->transport()->Open(i);
}

// A song was opened, from here or anywhere else: its captions.
void TForm1::showOpenedSong(int index)
{
    const orlix::Playlist* playlist = player_->playlist();
    ShowSongInfo();
    sad->setCaption(playlist->at(index));
    const int before = playlist->neighbour(-1);
    const int after = playlist->neighbour(+1);
    pre->setCaption(before >= 0 ? shown(playlist->at(before)) : QStringLiteral("NONE !"));
    posle->setCaption(after >= 0 ? shown(playlist->at(after)) : QStringLiteral("NONE !"));
}

void TForm1::followSelection(int index)
{
    if (telling_)
        return;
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
        jump_->setTags(tags_);
    }
    jump_->open();
}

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
    tags_->whenRead(needed, [this, byArtist, selectedOnly, rows, needed] {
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
        auto find = [entries, known = tags_->known(), byArtist, rows] {
            QVector<QString> texts(entries.size());
            auto textOf = [&](int r) {
                const QByteArray& e = entries[r];
                const auto t = known.constFind(e);
                const bool read = t != known.constEnd();
                if (byArtist)
                    return read ? t->artist : QString();
                // Without a title tag, the file name, as the entry is shown.
                return read && !t->title.isEmpty() ? t->title : QFile::decodeName(e.mid(e.lastIndexOf('/') + 1));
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
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return;
    if (key == Qt::Key_Escape)
        CancelAdding();
    else if (key == Qt::Key_J)
        ShowJump();
    else if (key == Qt::Key_S || key == Qt::Key_R)
        orlix::toggleOrder(player_->playlist(), key == Qt::Key_S);
    else if (key == Qt::Key_Delete)
        player_->playlist()->removeSelected();
    else if ((key == Qt::Key_Return || key == Qt::Key_Enter) && player_->playlist()->selected() >= 0) {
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
        for (const QString& f : dialog->selectedFiles())
            paths.append(QFile::encodeName(QDir::toNativeSeparators(f)));
        AddSongs(paths);
    }
    delete dialog;
}

QString TForm1::InitialFolder()
{
    const QString designed = QStringLiteral("e:\\music");
    if (QFileInfo(designed).isDir())
        return QFileInfo(designed).absoluteFilePath();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

QFileDialog* TForm1::CreateOpenDialog() { return new AddDialog(this, InitialFolder()); }
