// Placeholder until the peak reader lands.
#include "levels/VUMeter.h"
TVumeter::TVumeter(QObject* parent) : QObject(parent) {}
void TVumeter::OpenMeter() {}
void TVumeter::CloseMeter() {}
void TVumeter::ReadPeaks() {}
