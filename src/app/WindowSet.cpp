// Placeholder until the window set lands.
#include "app/WindowSet.h"
void CreateWindowSet(TXaudioPlayer*) {}
void DestroyWindowSet() {}
