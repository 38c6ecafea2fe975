// Placeholder until the peak reader lands.
#include "levels/VUMeter.h"
TVumeter::TVumeter(QObject* parent) : QObject(parent) {}
void TVumeter::OpenMeter() {}
void TVumeter::CloseMeter() {}
void TVumeter::ReadPeaks() {}
#include "levels/WaveMixer.h"
void orlix::winmm::AttachWaveOut(const TXaudioPlayer*) {}
