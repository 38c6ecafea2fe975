#pragma once
#include <QObject>
#include <deque>

#include "engine/SongGain.h"

class TXaudioPlayer;

namespace orlix {

// The one owner of the output levels: master and PCM (0..100), balance
// (0 left, 50 centre, 100 right) and mute. The mixer's sliders, the keys
// and the media controls set them here and follow levelChanged(); only
// this talks to the engine about them.
class Volume : public QObject {
    Q_OBJECT
public:
    enum Channel { Master, Pcm, Balance };

    explicit Volume(TXaudioPlayer* engine, QObject* parent = nullptr);

    int level(Channel c) const { return level_[c]; }
    bool muted() const { return muted_; }

    // Sends the level to the engine (out of range is clamped); the views
    // hear of it when it differs from the level held.
    void setLevel(Channel c, int value);
    void setMuted(bool muted);
    // ReplayGain: off (as on a first start), by track or by album.
    const GainSetting& replayGain() const { return gain_; }
    void setReplayGain(const GainSetting& setting);

signals:
    void levelChanged(orlix::Volume::Channel c, int value);
    void mutedChanged(bool muted);
    void replayGainChanged();

private:
    void engineReport(Channel c, int value);
    void applyReports();

    TXaudioPlayer* engine_;
    // The engine starts at full volume, balanced.
    int level_[3] = {100, 100, 50};
    bool muted_ = false;
    GainSetting gain_;
    // The engine reports each level it takes, later, on its own. Per
    // channel: levels sent whose report has not come back yet, oldest
    // first, and the level the engine holds once it has taken them all.
    std::deque<int> unreported_[3];
    int engineLevel_[3] = {100, 100, 50};
    // Reports of changes made elsewhere, applied together (the newest of
    // each) on the next turn of the event loop.
    int outside_[3] = {-1, -1, -1};
    bool applyPosted_ = false;
};

} // namespace orlix
