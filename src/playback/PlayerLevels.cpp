// The level bars and the scope, fed from the peak reader on every tick of
// Timer1. It ticks only while there is something to read and somewhere to
// show it: the meter open and the player window shown, neither minimised
// nor wholly covered by other windows.
#include "playback/PlayerWindow.h"

#include "levels/VUMeter.h"
#include "widgets/CoverWatch.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TScope.h"

void TForm2::Timer1Timer()
{
    Vumeter1->ReadPeaks();
    left->setPosition(Vumeter1->LeftPeak);
    right->setPosition(Vumeter1->RightPeak);
    Scope1->setPosition(Vumeter1->LeftPeak - Vumeter1->RightPeak + 50);
    if (!Vumeter1->IsOpen())
        Timer1->stop();   // closed: the readings stay as they are
}

void TForm2::SyncLevelTimer()
{
    if (!Timer1 || !Vumeter1)
        return;   // still being built
    const bool shown = isVisible() && !(windowState() & Qt::WindowMinimized) && !CoverWatch::covered(this);
    if (Vumeter1->IsOpen() && shown) {
        if (!Timer1->isActive())
            Timer1->start();
    } else {
        Timer1->stop();
    }
}

void TForm2::Scope1MouseDown()
{
    Scope1->setActive(!Scope1->active());
}
