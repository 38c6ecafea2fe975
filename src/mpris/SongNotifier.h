#pragma once
#include <QDBusConnection>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <functional>

namespace orlix {

class Player;

// Says each new song in a desktop notification (org.freedesktop.Notifications)
// while none of the player's windows is active: title, artist and album,
// each replacing the one before rather than stacking, with the song's cover
// (as MPRIS names it: the cover cache's copy, an "image-path" hint) once it
// is looked for. Calls never wait:
// one is on the wire at a time, and a song that comes while it is out is
// said once it is answered, the newest only. A server that does not
// answer or is not there is said once on stderr (orlix.notify).
class SongNotifier : public QObject {
    Q_OBJECT
public:
    SongNotifier(Player* core, const QDBusConnection& bus, std::function<bool()> windowActive,
                 QObject* parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

    // Where covers are kept (the cover cache by default).
    void setCoverCache(const QString& dir) { coverCache_ = dir; }

    // How long an answer is waited for (in the background).
    static constexpr int kReplyMs = 3000;
    // How long a song's notice waits for its cover to be looked for; past
    // that it goes without one.
    static constexpr int kCoverWaitMs = 1000;

signals:
    void enabledChanged(bool on);

private:
    void songChanged();
    void send();
    void lookForCover();   // on a thread of its own

    Player* core_;
    QDBusConnection bus_;
    std::function<bool()> windowActive_;
    bool enabled_ = false;
    bool inFlight_ = false;
    bool waiting_ = false;   // a song came while a call was out
    bool failSaid_ = false;
    bool openedSince_ = false;   // a song opened since the notifier started
    QByteArray startPath_;       // the song open when it started
    uint lastId_ = 0;        // the server's id of the one shown, to replace
    QString coverCache_;
    QByteArray coverFor_;    // the song whose cover was looked for last
    bool coverKnown_ = false;
    QString cover_;          // its kept picture; empty: none
    bool coverWait_ = false; // a notice waits for it
    QTimer coverTimeout_;
    QThreadPool covers_;
};

} // namespace orlix
