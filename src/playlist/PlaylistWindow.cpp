#include "playlist/PlaylistWindow.h"

#include "fileinfo/AudioInfo.h"
#include "layout/Layout.h"
#include "playlist/PlaylistFile.h"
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

Q_LOGGING_CATEGORY(lcPlaylistWindow, "orlix.playlist")

TForm1* Form1 = nullptr;
orlix::TAudioInfo* InfoReader = nullptr;

namespace {
// Entries keep their bytes; they are shown as file names are decoded.
QString shown(const QByteArray& entry) { return QFile::decodeName(entry); }
} // namespace

namespace L = orlix::layout::playlist;

TForm1::TForm1(orlix::Transport* transport, TSkinLabel* songCaption, TSkinLabel* streamCaption,
               QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint),
      transport_(transport),
      songCaption_(songCaption),
      streamCaption_(streamCaption)
{
    setWindowTitle(QStringLiteral("Orlix Playlist"));

    PlasmaForm1 = new TPlasmaForm(this);
    PlasmaForm1->LoadSkin(QStringLiteral("playlist"));
    PlasmaForm1->Moveable = true;
    QWidget* face = PlasmaForm1;

    list = new TAdvListView(face, L::list);

    const QColor lime(0, 255, 0);
    RxLabel1 = new TRxLabel(face, L::RxLabel1, QStringLiteral("Previous :"), Qt::black, true, lime);
    pre = new TRxLabel(face, L::pre, QString(), lime, false);
    RxLabel3 = new TRxLabel(face, L::RxLabel3, QStringLiteral("Next :"), Qt::black, true, lime);
    posle = new TRxLabel(face, L::posle, QString(), lime, false);

    struct ButtonPlace {
        TImgBtn** button;
        const char* name;
        QRect place;
    };
    const ButtonPlace buttons[] = {
        {&ImgBtn1, "ImgBtn1", L::ImgBtn1},    // previous
        {&ImgBtn2, "ImgBtn2", L::ImgBtn2},    // next
        {&ImgBtn3, "ImgBtn3", L::ImgBtn3},   // play
        {&ImgBtn4, "ImgBtn4", L::ImgBtn4},   // pause
        {&ImgBtn5, "ImgBtn5", L::ImgBtn5},   // stop
        {&ImgBtn6, "ImgBtn6", L::ImgBtn6},   // add songs
    };
    for (const ButtonPlace& b : buttons) {
        *b.button = new TImgBtn(face, b.place);
        (*b.button)->LoadSkin(QStringLiteral("playlist"), QString::fromLatin1(b.name));
    }
    const std::pair<TImgBtn*, const char*> tips[] = {
        {ImgBtn1, "Previous song"}, {ImgBtn2, "Next song"}, {ImgBtn3, "Play"},
        {ImgBtn4, "Pause"},         {ImgBtn5, "Stop"},      {ImgBtn6, "Add songs…"},
    };
    for (const auto& [button, tip] : tips)
        button->setToolTip(QString::fromUtf8(tip));
    transport_->attachButtons(ImgBtn3, ImgBtn4, ImgBtn5);
    transport_->setSongList(this);

    sad = new TSkinLabel(face, L::sad, QStringLiteral(":/skins/font_caption.png"));
    sad->setScrollBy(2);
    sad->setInterval(10);
    sad->setWaitOnEnd(1000);
    sad->setStretch(false);
    sad->setCaption("Welcome to Orlix ver 1.0a..................ENJOY !..........................");
    sad->setActive(true);

    GlowLabel7 = new TGlowLabel(face, L::GlowLabel7, QStringLiteral("x"), Qt::red, 11, true, Qt::yellow);
    GlowLabel7->setToolTip(QStringLiteral("Close"));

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

    move(L::kPlace);
    Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    transport_->setSongList(nullptr);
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
    transport_->Open(entry);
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

void TForm1::ImgBtn1Click() { transport_->Step(-1); }
void TForm1::ImgBtn2Click() { transport_->Step(+1); }
void TForm1::ImgBtn3Click() { transport_->Play(); }
void TForm1::ImgBtn4Click() { transport_->Pause(); }
void TForm1::ImgBtn5Click() { transport_->Stop(); }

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
    // The last gate of every way in (dialog, drops): a name the list file
    // cannot keep would come back as other entries after a restart.
    QVector<QByteArray> kept;
    kept.reserve(paths.size());
    for (const QByteArray& path : paths) {
        if (orlix::playlistfile::canHold(path)) {
            kept.append(path);
            continue;
        }
        QByteArray name = path;
        name.replace('\n', "\\n").replace('\r', "\\r");
        qCWarning(lcPlaylistWindow, "skipped %s: its name holds a line break, which the playlist cannot keep",
                  name.constData());
    }
    list->addItems(kept);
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

int TForm1::count() const { return list->count(); }
int TForm1::selectedIndex() const { return list->selectedIndex(); }
bool TForm1::selectEntry(int index) { return list->selectItem(index); }
QByteArray TForm1::entryText(int index) const { return list->itemText(index); }
