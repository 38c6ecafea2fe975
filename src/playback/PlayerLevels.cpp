// The level bars and the scope, fed from the peak reader on every tick of
// Timer1. It ticks only while there is something to read and somewhere to
// show it: the meter open and the player window shown, neither minimised
// nor wholly covered by other windows.
#include "playback/PlayerWindow.h"

#include "engine/XaudioPlayer.h"
#include "levels/VUMeter.h"
#include "widgets/CoverWatch.h"
#include "widgets/FrameTimer.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TScope.h"

void TForm2::Timer1Timer()
{
    // The engine's reports (position, time) ride on this tick rather than
    // waking the program a few times a second on their own.
    if (player)
        player->collectReports(2 * FrameTimer::kFrameMs);
    Vumeter1->ReadPeaks();
    left->setPosition(Vumeter1->LeftPeak);
    right->setPosition(Vumeter1->RightPeak);
    Scope1->setPosition(Vumeter1->LeftPeak - Vumeter1->RightPeak + 50);
    if (!Vumeter1->IsOpen())
        StopLevelTimer();   // closed: the readings stay as they are
}

void TForm2::StopLevelTimer()
{
    Timer1->stop();
    if (player)
        player->collectReports(0);   // reports come by themselves again
}

void TForm2::SyncLevelTimer()
{
    if (!Timer1 || !Vumeter1)
        return;   // still being built
    const bool shown = isVisible() && !(windowState() & Qt::WindowMinimized) && !CoverWatch::covered(this);
    if (Vumeter1->IsOpen() && shown) {
        if (!Timer1->isActive())
            Timer1->start();
    } else if (Timer1->isActive()) {
        StopLevelTimer();
    }
}

void TForm2::Scope1MouseDown()
{
    Scope1->setActive(!Scope1->active());
}
