#include "app/WindowSet.h"

#include "about/AboutWindow.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TAdvListView.h"

// The order matters: the playlist opens its first song in the player's
// engine, and the mixer and equalizer talk to that engine.
void CreateWindowSet(TXaudioPlayer* engine)
{
    Form2 = new TForm2(engine);
    Form1 = new TForm1(Form2);
    Form3 = new TForm3(Form2);
    Form3->move(-24, 363);
    Form4 = new TForm4(Form2);
    Form4->move(127, 263);
    Form5 = new TForm5(Form2);
}

void DestroyWindowSet()
{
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
    const int first = Form1->list->count();
    Form1->AddSongs(paths);
    // Until the transport owns these steps: stop, open the first new entry
    // and play it.
    Form2->ImgBtn2Click();
    if (Form1->list->selectItem(first)) {
        Form1->OpenSelectedSong();
        Form2->ImgBtn5Click();
    }
}

void ShowPlayer()
{
    if (!Form2)
        return;
    Form2->setWindowState(Form2->windowState() & ~Qt::WindowMinimized);
    Form2->show();
    Form2->raise();
    Form2->activateWindow();
}
