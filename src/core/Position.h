#pragma once
#include <QElapsedTimer>
#include <QObject>

class TXaudioPlayer;

namespace orlix {

class Transport;
enum class PlayState;

// Where the current song is: its length and the place played, from the
// engine's reports and moved on by the clock between them; and the one
// place that seeks (the seek bar, the keys and the media controls).
class Position : public QObject {
    Q_OBJECT
public:
    Position(TXaudioPlayer* engine, Transport* transport, QObject* parent = nullptr);

    qint64 positionMs() const;
    qint64 lengthMs() const { return lengthMs_; }
    // Whether the length is known to the millisecond yet (whole seconds come first).
    bool lengthExact() const { return lengthExact_; }

    // To ms into the song (clamped to it); false without a length.
    bool seekTo(qint64 ms);
    bool seekBy(qint64 deltaMs);
    // To offset/range of the song, as a seek bar places it.
    void seekFraction(quint32 offset, quint32 range);

signals:
    // The place jumped: a seek, a new song, or a jump made elsewhere.
    void seeked(qint64 positionMs);
    void lengthChanged(qint64 lengthMs);

private:
    void onTimecode(quint8 h, quint8 m, quint8 s, quint8 hundredths);
    void onDuration(quint32 seconds);
    void onLength(qint64 ms);
    void onState(PlayState s);
    void onSongOpened();

    TXaudioPlayer* engine_;
    Transport* transport_;
    qint64 lengthMs_ = 0;
    bool lengthExact_ = false;   // to the millisecond, not whole seconds
    // The engine's last place report, moved on by the clock while playing.
    qint64 baseMs_ = 0;
    QElapsedTimer since_;
    bool running_ = false;
    bool jumpPending_ = false;   // the next place report follows a jump
};

} // namespace orlix
