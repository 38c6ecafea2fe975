// The level bars and the scope, fed from the peak reader on every tick.
#include "playback/PlayerWindow.h"

#include "levels/VUMeter.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TScope.h"

void TForm2::Timer1Timer()
{
    Vumeter1->ReadPeaks();
    left->setPosition(Vumeter1->LeftPeak);
    right->setPosition(Vumeter1->RightPeak);
    Scope1->setPosition(Vumeter1->LeftPeak - Vumeter1->RightPeak + 50);
}

void TForm2::Scope1MouseDown()
{
    Scope1->setActive(!Scope1->active());
}
