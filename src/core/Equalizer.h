#pragma once
#include <QObject>

#include <array>

class TXaudioPlayer;

namespace orlix {

// The one owner of the equalizer: sixteen band levels (0..100, 50 flat)
// and whether it is on. The equalizer window, the session and any preset
// set it here and follow its signals; only this sends it to the engine.
class Equalizer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBands = 16;
    using Bands = std::array<int, kBands>;

    explicit Equalizer(TXaudioPlayer* engine, QObject* parent = nullptr);

    const Bands& bands() const { return bands_; }
    int band(int i) const { return bands_[std::size_t(i)]; }   // i = 0..15
    bool on() const { return on_; }

    // Sends the equalizer to the engine, each time (levels out of range are
    // clamped; off sends none at all); the views hear of what differs from
    // what was held.
    void set(const Bands& bands, bool on);
    void setBand(int i, int level);
    void setOn(bool on);

signals:
    void bandsChanged();
    void switched(bool on);

private:
    TXaudioPlayer* engine_;
    // As the engine starts: flat, off.
    Bands bands_{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    bool on_ = false;
};

} // namespace orlix
