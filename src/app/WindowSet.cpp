#include "app/WindowSet.h"

#include "about/AboutWindow.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "widgets/TAdvListView.h"
#include "widgets/TSkinLabel.h"
#include "engine/XaudioPlayer.h"

#include <QApplication>
#include <QMessageBox>

namespace {
// The engine's error message in a box: shown, not run, since it may come
// before the event loop does, and a signal or a second launch's files must
// still get through. The text breaks its lines with carriage returns; Qt's
// label wants line feeds.
void showEngineMessage(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
                                QString(text).replace('\r', '\n'), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // one still open when the program ends goes with it
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, box, [box] { delete box; });
    box->show();
}
} // namespace

#include <QGuiApplication>
#include <QIcon>

// The order matters: the playlist opens its first song in the player's
// engine, and the mixer and equalizer talk to that engine.
void CreateWindowSet(TXaudioPlayer* engine)
{
    // The icon the package installs, in every size, on every window
    // (_NET_WM_ICON): task bars and window switchers show it.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/orlix.png").arg(size), QSize(size, size));
    QGuiApplication::setWindowIcon(icon);
    Form2 = new TForm2(engine);
    // Those of the engine's start are queued: they come once connected here.
    QObject::connect(Form2->player, &TXaudioPlayer::OnNotifyMessage, Form2, &showEngineMessage);
    Form1 = new TForm1(Form2->core, Form2->scrol1, Form2->scrol2, Form2);
    Form1->AcceptDropsOn(Form2);   // songs dropped on the player go to the list
    Form3 = new TForm3(Form2->core->volume(), Form2);
    Form4 = new TForm4(Form2->core->equalizer(), Form2->left, Form2->right, Form2);
    Form5 = new TForm5(Form2);
}

void DestroyWindowSet()
{
    // Reverse order of creation: the windows that were handed Form2's parts go before Form2 does.
    delete Form5;
    Form5 = nullptr;
    delete Form4;
    Form4 = nullptr;
    delete Form3;
    Form3 = nullptr;
    delete Form1;
    Form1 = nullptr;
    delete Form2;
    Form2 = nullptr;
}

void PlayAddedSongs(const QVector<QByteArray>& paths)
{
    if (paths.isEmpty() || !Form1 || !Form2)
        return;
    Form1->AddSongs(paths, true);
}

void ShowPlayer()
{
    if (!Form2)
        return;
    // Clears the minimised flag alone, so a maximised window stays maximised.
    Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}
