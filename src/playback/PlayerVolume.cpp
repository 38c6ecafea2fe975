// Placeholder until the mixer lands.
#include "playback/PlayerWindow.h"
void TForm2::playerNotifyOutputBalance(quint8) {}
void TForm2::playerNotifyOutputPcmLevel(quint8) {}
void TForm2::playerNotifyOutputMasterLevel(quint8) {}
