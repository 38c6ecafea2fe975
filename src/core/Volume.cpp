#include "core/Volume.h"

#include "engine/XaudioPlayer.h"

#include <algorithm>
#include <utility>

namespace orlix {

namespace {
// In a volume command 255 leaves that setting as it is.
constexpr quint8 kUnchanged = 255;
} // namespace

Volume::Volume(TXaudioPlayer* engine, QObject* parent) : QObject(parent), engine_(engine)
{
    connect(engine_, &TXaudioPlayer::OnNotifyOutputMasterLevel, this,
            [this](quint8 v) { engineReport(Master, v); });
    connect(engine_, &TXaudioPlayer::OnNotifyOutputPcmLevel, this, [this](quint8 v) { engineReport(Pcm, v); });
    connect(engine_, &TXaudioPlayer::OnNotifyOutputBalance, this,
            [this](quint8 v) { engineReport(Balance, v); });
}

void Volume::setLevel(Channel c, int value)
{
    value = std::clamp(value, 0, 100);
    const quint8 v = quint8(value);
    engine_->SetOutputVolume(c == Balance ? v : kUnchanged, c == Pcm ? v : kUnchanged,
                             c == Master ? v : kUnchanged);
    // The engine reports a level only when it changes: a level it holds
    // already comes back as nothing, a new one as a report.
    if (value != engineLevel_[c]) {
        unreported_[c].push_back(value);
        if (unreported_[c].size() > 64)   // reports that never came: forget the oldest
            unreported_[c].pop_front();
    }
    engineLevel_[c] = value;
    if (value != level_[c]) {
        level_[c] = value;
        emit levelChanged(c, value);
    }
}

void Volume::setMuted(bool muted)
{
    if (muted)
        engine_->OutputMute();
    else
        engine_->OutputUnmute();
    if (muted != muted_) {
        muted_ = muted;
        emit mutedChanged(muted);
    }
}

void Volume::setReplayGain(const GainSetting& setting)
{
    GainSetting s = setting;
    s.preampDb = std::clamp(s.preampDb, -15.0, 15.0);
    if (s.mode == gain_.mode && s.preampDb == gain_.preampDb && s.preventClipping == gain_.preventClipping)
        return;
    gain_ = s;
    engine_->SetReplayGain(gain_);
    emit replayGainChanged();
}

void Volume::engineReport(Channel c, int value)
{
    std::deque<int>& sent = unreported_[c];
    const auto ours = std::find(sent.begin(), sent.end(), value);
    if (ours != sent.end()) {
        // What we sent: the level held is that or newer. Levels sent before
        // it will not be reported any more; a change made elsewhere that
        // arrived before it is older than this one.
        sent.erase(sent.begin(), ours + 1);
        outside_[c] = -1;
        return;
    }
    outside_[c] = value;
    if (!applyPosted_) {
        applyPosted_ = true;
        QMetaObject::invokeMethod(this, &Volume::applyReports, Qt::QueuedConnection);
    }
}

// A change made elsewhere is taken as the level and sent back once, so the
// engine and every view agree on it.
void Volume::applyReports()
{
    applyPosted_ = false;
    for (int i = 0; i < 3; ++i) {
        const int reported = std::exchange(outside_[i], -1);
        if (reported < 0)
            continue;
        engineLevel_[i] = reported;   // what the engine holds, level or not
        const int value = reported > 100 ? level_[i] : reported;   // not a level: ours goes back
        level_[i] = value;
        emit levelChanged(Channel(i), value);   // news to the views even when equal
        setLevel(Channel(i), value);
    }
}

} // namespace orlix
