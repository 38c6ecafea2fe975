#pragma once
#include <QByteArray>
#include <QVector>
#include <QWidget>

#include "transport/Transport.h"

class QFileDialog;
class TPlasmaForm;
class TAdvListView;
class TRxLabel;
class TImgBtn;
class TSkinLabel;
class TGlowLabel;
namespace orlix { class TAudioInfo; }

// The playlist window. The selected entry of `list` is the current song;
// the transport steps through the list.
class TForm1 : public QWidget, public orlix::SongList {
    Q_OBJECT
public:
    // Runs FormCreate. The song information goes to the player's song and
    // stream captions.
    TForm1(orlix::Transport* transport, TSkinLabel* songCaption, TSkinLabel* streamCaption,
           QWidget* owner = nullptr);
    ~TForm1() override;

    TPlasmaForm* PlasmaForm1;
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
    // its dialog, and files dropped on the list).
    void AddSongs(const QVector<QByteArray>& paths);
    // The add button's dialog, set up but not shown; the caller owns it.
    QFileDialog* CreateOpenDialog();
    // Where the dialog starts: the designed music folder where it exists,
    // else the user's music folder, else home.
    static QString InitialFolder();

    // What the transport sees of the list.
    int count() const override;
    int selectedIndex() const override;
    bool selectEntry(int index) override;
    QByteArray entryText(int index) const override;
    void openSelected() override { OpenSelectedSong(); }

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
    orlix::Transport* transport_;
    TSkinLabel* songCaption_;
    TSkinLabel* streamCaption_;
};

extern TForm1* Form1;
extern orlix::TAudioInfo* InfoReader;
