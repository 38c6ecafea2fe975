// Placeholder until the engine lands: accepts every command, plays nothing.
#include "playback/XaudioPlayer.h"

namespace orlix { class Engine {}; }

TXaudioPlayer::TXaudioPlayer(QObject* parent) : QObject(parent) {}
TXaudioPlayer::TXaudioPlayer(NoEngine, QObject* parent) : QObject(parent) {}
TXaudioPlayer::~TXaudioPlayer() = default;
void TXaudioPlayer::InputOpen(const QByteArray&) {}
void TXaudioPlayer::Play() {}
void TXaudioPlayer::Pause() {}
void TXaudioPlayer::Stop() {}
void TXaudioPlayer::InputSeek(quint32, quint32) {}
void TXaudioPlayer::SetOutputVolume(quint8, quint8, quint8) {}
void TXaudioPlayer::OutputMute() {}
void TXaudioPlayer::OutputUnmute() {}
void TXaudioPlayer::SetCodecEqualizer(const orlix::XA_EqualizerInfo*) {}
// The value is kept as given, with no range check.
void TXaudioPlayer::setPriority(int p) { priority_ = p; }
// Devices and channels are both reported as 0, so a caller's loop over them makes no pass, and a
// caller that divides by either count must test it first.
int TXaudioPlayer::outputDeviceCount() const { return 0; }
int TXaudioPlayer::outputChannels() const { return 0; }
// Null stands for having no peak source; callers must test the pointer before using it.
const orlix::PeakSource* TXaudioPlayer::peakSource() const { return nullptr; }
