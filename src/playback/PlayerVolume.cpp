// The engine's volume reports move the mixer's sliders; each slider's change
// handler then sends the value back once and shows it in its read-out.
#include "controls/MixerWindow.h"
#include "playback/PlayerWindow.h"

void TForm2::playerNotifyOutputBalance(quint8 Balance)
{
    if (Form3)
        Form3->ReportLevel(3, Balance);
}

void TForm2::playerNotifyOutputPcmLevel(quint8 PcmLevel)
{
    if (Form3)
        Form3->ReportLevel(2, PcmLevel);
}

void TForm2::playerNotifyOutputMasterLevel(quint8 MasterLevel)
{
    if (Form3)
        Form3->ReportLevel(1, MasterLevel);
}
