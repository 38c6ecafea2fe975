// Placeholder until the level display lands.
#include "playback/PlayerWindow.h"
void TForm2::Timer1Timer() {}
void TForm2::Scope1MouseDown() {}
