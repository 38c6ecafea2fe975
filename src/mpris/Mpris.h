#pragma once
#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QVariantMap>
#include <functional>

#include "core/Transport.h"

namespace orlix {

class Player;

class MprisRootAdaptor;
class MprisPlayerAdaptor;

// What the service needs of the program beyond the player core: the
// windows' own actions, wired in src/app.
struct MprisHooks {
    std::function<void()> quit;                          // as the player's close button
    std::function<void()> raise;                         // the player window in front
    // A path onto the list, played; or why it cannot be (empty when taken).
    std::function<QString(const QByteArray&)> appendAndPlay;
};

// MPRIS2 (org.mpris.MediaPlayer2 and .Player) for the player: another view
// of the player core. Every method goes through the core, so the windows
// follow as if their buttons had been pressed; the volume is the master
// level.
class Mpris : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kService = "org.mpris.MediaPlayer2.orlix";
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";

    Mpris(Player* core, MprisHooks hooks, QObject* parent = nullptr);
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
    bool shuffle() const;
    void setShuffle(bool on);
    // "None", "Track" (the song again) or "Playlist" (round the list).
    QString loopStatus() const;
    void setLoopStatus(const QString& status);   // anything else is ignored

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
    qint64 lengthUs() const;
    void statusMoved();
    void onSongChanged();
    void readCover();   // on a thread of its own; the metadata follows
    void onSongOpened();
    void openDone();
    void announce(const char* property);   // PropertiesChanged, coalesced per turn of the loop
    void flush();

    Player* core_;
    Transport* transport_;
    MprisHooks hooks_;
    MprisPlayerAdaptor* player_ = nullptr;
    QDBusConnection bus_{QString()};
    QString service_;

    QString trackId_;   // of the song opened last
    quint64 tracks_ = 0;
    QString status_;   // PlaybackStatus as last announced
    // The engine has not yet opened the song handed to it (a file on a
    // hung mount holds it there): nothing is heard, whatever the transport
    // says. Shown once it lasts longer than an ordinary open, so that the
    // next song of a list does not flicker the status.
    bool opening_ = false;
    bool openingLong_ = false;
    QTimer openWatch_;
    int lastVolume_ = -1;
    QSet<QString> changed_;
    bool flushPosted_ = false;
    // The song's cover as kept in the cover cache, once read.
    QString artPath_;
    QByteArray artFor_;   // the song it was asked for
    QThreadPool covers_;  // one reader, off the GUI thread
};

}  // namespace orlix
