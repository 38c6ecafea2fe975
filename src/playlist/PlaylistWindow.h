#pragma once
#include <QByteArray>
#include <QVector>
#include <QWidget>

#include <functional>

#include "widgets/SkinnedWindow.h"


class QFileDialog;
class JumpWindow;
class PlaylistRows;
class SortJob;
enum class EntryText;
class TPlasmaForm;
class TAdvListView;
class TRxLabel;
class TImgBtn;
class TSkinLabel;
class TGlowLabel;
namespace orlix {
namespace adding {
class AddJob;
}
class TAudioInfo;
class Facts;
class Player;
enum class PlayState;
enum class SortKey;
}

// The playlist window: a view of the player core's list, its transport
// buttons and the song captions.
class TForm1 : public SkinnedWindow {
    Q_OBJECT
public:
    // Runs FormCreate. The song information goes to the player's song and
    // stream captions.
    TForm1(orlix::Player* player, TSkinLabel* songCaption, TSkinLabel* streamCaption,
           QWidget* owner = nullptr);
    ~TForm1() override;

    TAdvListView* list;
    TRxLabel* RxLabel1;
    TRxLabel* pre;
    TRxLabel* RxLabel3;
    TRxLabel* posle;
    TImgBtn* ImgBtn1;   // previous
    TImgBtn* ImgBtn2;   // next
    TImgBtn* ImgBtn3;   // play
    TImgBtn* ImgBtn4;   // pause
    TImgBtn* ImgBtn5;   // stop
    TImgBtn* ImgBtn6;   // add songs
    TSkinLabel* sad;
    TGlowLabel* GlowLabel7;

    void OpenSelectedSong();
    void ShowSongInfo();
    void LoadPlaylist();

    // Appends entries at the end, in the given order (the add button after
    // its dialog, files dropped, the command line, a second launch, the
    // media controls): a folder adds the songs below it, a playlist file
    // its entries, read in the background while the caption shows the
    // count (Esc cancels). `play`: the first entry added plays.
    void AddSongs(const QVector<QByteArray>& paths, bool play = false);
    // How entries are shown: path (as at a first start), file name, or
    // artist and title from the tags (read in the background).
    void ShowEntriesAs(EntryText how);
    EntryText EntriesShownAs() const;
    // Sorts the list by path or file name, reverses or shuffles it; with
    // `selectedOnly`, the selected rows among the places they hold. A long
    // list's new order is found on a thread of its own and applied in one
    // step (found again if the list changed meanwhile).
    void SortBy(orlix::SortKey key, bool selectedOnly = false);
    // Sorts by the songs' titles or artists once their tags are read (off
    // this thread); with `selectedOnly`, the selected rows among the places
    // they hold.
    void SortByTags(bool byArtist, bool selectedOnly = false);
    // Saves the list for other players (.m3u8) from its songs' facts (read
    // first where they are not yet) off this thread; the caption shows
    // how far it is and how it went.
    void SaveAsM3u8(const QByteArray& path);
    // Removes the entries that name no regular file. The files are looked
    // at on a thread of their own (a slow or hung mount keeps the windows
    // going); the rows go in one step, looked for again if the list
    // changed meanwhile.
    void RemoveMissing();
    orlix::Facts* tags() const;
    // The jump-to-song window (J).
    void ShowJump();
    JumpWindow* jump() const { return jump_; }
    // Files, folders and playlist files dropped on `target` are added as
    // those dropped on the list.
    void AcceptDropsOn(QWidget* target);
    // Whether folders or playlist files are still being read.
    bool adding() const { return job_ != nullptr; }
    // Stops reading them; what was added stays.
    void CancelAdding();
    // The add button's dialog, set up but not shown; the caller owns it.
    QFileDialog* CreateOpenDialog();
    // Where the dialog starts: the designed music folder where it exists,
    // else the user's music folder, else home.
    static QString InitialFolder();

signals:
    void entriesShownAsChanged();

public slots:
    void FormCreate();
    void GlowLabel7Click();
    void listDblClick();
    void listKeyDown(int key, Qt::KeyboardModifiers mods);
    void ImgBtn1Click();
    void ImgBtn2Click();
    void ImgBtn3Click();
    void ImgBtn4Click();
    void ImgBtn5Click();
    void ImgBtn6Click();

private:
    void makeControls();
    void followCore();
    void showState(orlix::PlayState s);
    void showOpenedSong(int index);
    void showNeighbours();
    void followSelection(int index);
    void showSelectionSoon();
    void showSelection();
    void appendFound(const QVector<QByteArray>& entries);
    void appendNow(const QVector<QByteArray>& entries);
    void appendWaiting();
    void startNextAdd();
    void addingDone(const QStringList& notes, bool cancelled, bool full);
    void sayFull();
    // Shows text in the list's caption for a while, then the song's again.
    void sayForAWhile(const QByteArray& text);
    void sortApart(std::function<QVector<int>()> find, const QVector<QByteArray>& entries,
                   const QVector<int>& rows, std::function<void()> again);
    orlix::Player* player_;
    PlaylistRows* rows_;
    orlix::adding::AddJob* job_ = nullptr;
    JumpWindow* jump_ = nullptr;
    SortJob* sortJob_ = nullptr;   // the sort last asked for, while its order is found
    QVector<QPair<QVector<QByteArray>, bool>> waitingAdds_;
    bool playFirst_ = false;
    bool full_ = false;               // an add stopped at the list's bounds
    bool telling_ = false;            // the view's selection going to the list
    bool showingSelection_ = false;   // the list's selection going to the view
    bool selectionPending_ = false;
    bool neighboursPending_ = false;
    // The song (Player::songSerial) the engine last gave its stream line
    // for: the facts read after it do not take its place.
    quint64 streamShownFor_ = 0;
    bool scrollWanted_ = false;       // the focus moved: shown in view once shown
    int foundCount_ = 0;
    // Found and not in the list yet: a large batch goes in a part per
    // event-loop pass; the add ends after it.
    QVector<QByteArray> waitingFound_;
    bool appendPending_ = false;
    std::function<void()> doneWaiting_;
    QByteArray captionBefore_;
    TSkinLabel* songCaption_;
    TSkinLabel* streamCaption_;
};

extern TForm1* Form1;
extern orlix::TAudioInfo* InfoReader;
