#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>

#include "tags/SongTags.h"
#include "transport/Transport.h"

class TSlideBar;
class TTrackBar;
class TXaudioPlayer;

namespace orlix {

class MprisRootAdaptor;
class MprisPlayerAdaptor;

// What the service needs of the program beyond the transport and the
// engine: the windows' own actions, wired in src/app.
struct MprisHooks {
    std::function<void()> quit;                          // as the player's close button
    std::function<void()> raise;                         // the player window in front
    // A path onto the list, played; or why it cannot be (empty when taken).
    std::function<QString(const QByteArray&)> appendAndPlay;
    // Whether the output is muted: the volume then shows as 0.
    std::function<bool()> muted;
};

// MPRIS2 (org.mpris.MediaPlayer2 and .Player) for the player. Every method
// goes through the transport's actions, so the windows follow as if their
// buttons had been pressed; the volume is the mixer's master slider.
class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.mpris.MediaPlayer2.orlix";
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";

    // masterVolume: the mixer's master slider (0..100); seekBar: the
    // player's seek bar, whose user moves are seeks.
    Mpris(Transport* transport, TXaudioPlayer* engine, TSlideBar* masterVolume, TTrackBar* seekBar,
          MprisHooks hooks, QObject* parent = nullptr);
    ~Mpris() override;

    // Registers the service on the bus; false when there is no bus or the
    // name cannot be had.
    bool registerOn(QDBusConnection bus);
    QString serviceName() const { return service_; }
    QDBusConnection bus() const { return bus_; }

    // The state the adaptors show.
    QString playbackStatus() const;
    QVariantMap metadata() const;
    qint64 positionUs() const;
    double volume() const;
    void setVolume(double v);
    // The mute switch moved: the volume shown changes with it.
    void muteChanged();

    // The media-control volume (0..1) and the master level (0..100, a
    // 0.5 dB step each, 0 silent) on the cubic curve desktop volume
    // controls use: 0.5 is an eighth of full power, not -25 dB.
    static int levelForVolume(double v);
    static double volumeForLevel(int level);

    // The methods.
    void play();
    void pause();
    void playPause();
    void stop();
    void next();
    void previous();
    void seek(qint64 offsetUs);
    void setPosition(const QString& trackId, qint64 positionUs);
    // Empty when the song was taken; else why not.
    QString openUri(const QString& uri);
    void quit();
    void raise();

signals:
    void seeked(qint64 positionUs);

private:
    bool songOpen() const;
    void seekTo(qint64 us);
    void onStateChanged(PlayState s);
    void takeSong(const QByteArray& path);
    void onSongOpened(const QByteArray& path);
    void onTimecode(quint8 h, quint8 m, quint8 s, quint8 hundredths);
    void onDuration(quint32 seconds);
    void announce(const char* property);   // PropertiesChanged, coalesced per turn of the loop
    void flush();

    Transport* transport_;
    TXaudioPlayer* engine_;
    QPointer<TSlideBar> volume_;   // the mixer window may go first at the end
    MprisHooks hooks_;
    MprisPlayerAdaptor* player_ = nullptr;
    QDBusConnection bus_{QString()};
    QString service_;

    // The opened song.
    SongTags tags_;
    QByteArray path_;
    QString trackId_;
    quint64 tracks_ = 0;
    qint64 lengthUs_ = 0;

    // Position: the engine's last place report, moved on by the clock while playing.
    qint64 baseUs_ = 0;
    QElapsedTimer since_;
    PlayState state_ = PlayState::Stopped;   // as last announced; the clock runs while Playing
    bool seekPending_ = false;   // the next place report follows a jump: say Seeked

    int lastVolume_ = -1;
    QSet<QString> changed_;
    bool flushPosted_ = false;
};

}  // namespace orlix
