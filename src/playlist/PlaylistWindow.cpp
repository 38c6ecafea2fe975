#include "playlist/PlaylistWindow.h"

#include "fileinfo/AudioInfo.h"
#include "levels/VUMeter.h"
#include "playback/PlayerWindow.h"
#include "engine/XaudioPlayer.h"
#include "playlist/PlaylistFile.h"
#include "widgets/TAdvListView.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TRxLabel.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

TForm1* Form1 = nullptr;
orlix::TAudioInfo* InfoReader = nullptr;

namespace {
// Entries keep their bytes; they are shown as file names are decoded.
QString shown(const QByteArray& entry) { return QFile::decodeName(entry); }
} // namespace

TForm1::TForm1(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Orlix Playlist"));

    PlasmaForm1 = new TPlasmaForm(this);
    PlasmaForm1->LoadSkin(QStringLiteral("playlist"));
    PlasmaForm1->Moveable = true;
    QWidget* face = PlasmaForm1;

    list = new TAdvListView(face, {28, 28, 299, 243});

    const QColor lime(0, 255, 0);
    RxLabel1 = new TRxLabel(face, {28, 280, 60, 13}, QStringLiteral("Previous :"), Qt::black, true, lime);
    pre = new TRxLabel(face, {88, 280, 249, 13}, QString(), lime, false);
    RxLabel3 = new TRxLabel(face, {28, 296, 37, 13}, QStringLiteral("Next :"), Qt::black, true, lime);
    posle = new TRxLabel(face, {62, 296, 269, 13}, QString(), lime, false);

    struct ButtonPlace {
        TImgBtn** button;
        const char* name;
        QRect place;
    };
    const ButtonPlace buttons[] = {
        {&ImgBtn1, "ImgBtn1", {46, 310, 44, 22}},    // previous
        {&ImgBtn2, "ImgBtn2", {88, 310, 44, 22}},    // next
        {&ImgBtn3, "ImgBtn3", {132, 310, 45, 22}},   // play
        {&ImgBtn4, "ImgBtn4", {176, 309, 44, 22}},   // pause
        {&ImgBtn5, "ImgBtn5", {219, 309, 44, 22}},   // stop
        {&ImgBtn6, "ImgBtn6", {264, 310, 45, 22}},   // add songs
    };
    for (const ButtonPlace& b : buttons) {
        *b.button = new TImgBtn(face, b.place);
        (*b.button)->LoadSkin(QStringLiteral("playlist"), QString::fromLatin1(b.name));
    }
    ImgBtn4->setEnabled(false);

    sad = new TSkinLabel(face, {30, 336, 295, 7}, QStringLiteral(":/skins/font_caption.png"));
    sad->setScrollBy(2);
    sad->setInterval(10);
    sad->setWaitOnEnd(1000);
    sad->setStretch(false);
    sad->setCaption("Welcome to Orlix ver 1.0a..................ENJOY !..........................");
    sad->setActive(true);

    GlowLabel7 = new TGlowLabel(face, {332, 14, 7, 13}, QStringLiteral("x"), Qt::red, 11, true, Qt::yellow);

    connect(GlowLabel7, &TGlowLabel::OnClick, this, &TForm1::GlowLabel7Click);
    connect(list, &TAdvListView::OnDblClick, this, &TForm1::listDblClick);
    connect(list, &TAdvListView::OnKeyDown, this, &TForm1::listKeyDown);
    connect(list, &TAdvListView::OnFilesDropped, this, &TForm1::AddSongs);
    connect(ImgBtn1, &TImgBtn::OnClick, this, &TForm1::ImgBtn1Click);
    connect(ImgBtn2, &TImgBtn::OnClick, this, &TForm1::ImgBtn2Click);
    connect(ImgBtn3, &TImgBtn::OnClick, this, &TForm1::ImgBtn3Click);
    connect(ImgBtn4, &TImgBtn::OnClick, this, &TForm1::ImgBtn4Click);
    connect(ImgBtn5, &TImgBtn::OnClick, this, &TForm1::ImgBtn5Click);
    connect(ImgBtn6, &TImgBtn::OnClick, this, &TForm1::ImgBtn6Click);

    move(445, 186);
    Form1 = this;
    FormCreate();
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
    IsPlaying = true;
    LoadPlaylist();
    OpenSelectedSong();
}

void TForm1::LoadPlaylist()
{
    QVector<QByteArray> entries;
    bool complete = true;
    if (!orlix::playlistfile::read(orlix::playlistfile::location(), &entries, &complete))
        return;
    list->addItems(entries);
    if (complete && list->count() > 0)
        list->selectItem(0);
}

void TForm1::OpenSelectedSong()
{
    ShowSongInfo();
    const int i = list->selectedIndex();
    if (list->count() == 0 || i < 0)
        return;
    const QByteArray entry = list->itemText(i);
    if (Form2)
        Form2->player->InputOpen(entry);
    sad->setCaption(entry);
    pre->setCaption(i > 0 ? shown(list->itemText(i - 1)) : QStringLiteral("NONE !"));
    posle->setCaption(i + 1 < list->count() ? shown(list->itemText(i + 1)) : QStringLiteral("NONE !"));
}

void TForm1::GlowLabel7Click() { close(); }

void TForm1::listDblClick() { OpenSelectedSong(); }

void TForm1::listKeyDown(int key, Qt::KeyboardModifiers)
{
    if (key != Qt::Key_Delete)
        return;
    const int i = list->selectedIndex();
    if (list->count() == 0 || i < 0)
        return;
    list->removeItem(i);
    if (i < list->count())
        list->selectItem(i);
    else if (list->count() > 0)
        list->selectItem(list->count() - 1);
}

// Previous
void TForm1::ImgBtn1Click()
{
    const int target = list->selectedIndex() - 1;
    if (target >= 0 && list->selectItem(target))
        OpenSelectedSong();
}

// Next
void TForm1::ImgBtn2Click()
{
    const int target = list->selectedIndex() + 1;
    if (target < list->count() && list->selectItem(target))
        OpenSelectedSong();
}

// Play
void TForm1::ImgBtn3Click()
{
    if (!ImgBtn3->isEnabled() || !Form2)
        return;
    Form2->player->Play();
    Form2->Vumeter1->OpenMeter();
    Form2->SetTransportButtons(true);
    IsPlaying = true;
    Form2->Scope1->setActive(true);
}

// Pause and resume
void TForm1::ImgBtn4Click()
{
    if (ImgBtn3->isEnabled() || !Form2)
        return;
    if (IsPlaying)
        Form2->player->Pause();
    else
        Form2->player->Play();
    IsPlaying = !IsPlaying;
}

// Stop
void TForm1::ImgBtn5Click()
{
    if (!Form2)
        return;
    Form2->SetTransportButtons(false);
    Form2->player->Stop();
    Form2->Vumeter1->CloseMeter();
}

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

void TForm1::AddSongs(const QVector<QByteArray>& paths)
{
    list->addItems(paths);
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

QFileDialog* TForm1::CreateOpenDialog()
{
    auto* dialog = new QFileDialog(this, QStringLiteral("Select Song(s)..."), InitialFolder());
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(QStringLiteral("Songs (*.mp3 *.MP3)"));
    dialog->setDefaultSuffix(QStringLiteral("mp3"));
    return dialog;
}
