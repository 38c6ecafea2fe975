#pragma once
#include <QByteArray>
#include <QDBusContext>
#include <QList>
#include <QObject>

// One player per user session, over the D-Bus session bus. The first player
// owns kService; a later launch hands its files to it (or asks it to come
// to the front) and ends. The standard media-player service may share the
// same connection.
class SingleInstance : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.orlix.Orlix")
public:
    static const char* const kService;   // also the interface name
    static const char* const kPath;

    enum class Role {
        First,        // this process is the session's player
        Alone,        // no session bus: play here
        Unanswered,   // the running player does not answer; end without playing
        HandedOver,   // the running player took the files; end now
        Refused,      // the running player turned the files away; end now
    };

    explicit SingleInstance(QObject* parent = nullptr);

    // Claims the name or hands the files over. timeoutMs bounds the wait for
    // an answer (an owner still starting answers once its event loop runs);
    // past it the launch gives up, and the owner, should it wake, drops the
    // call it finds waiting: the launch said the files were not taken.
    Role start(const QList<QByteArray>& files, int timeoutMs = 5000);

    // The program is closing: let the next launch become the player, and
    // turn away calls still arriving so their callers claim the name.
    void release();

    // Exported methods. Open takes absolute paths of songs, checked here
    // as the command line checks them: any other caller may use it.
public slots:
    Q_SCRIPTABLE void Open(const QList<QByteArray>& files);
    Q_SCRIPTABLE void Activate();

signals:
    // Queued: the caller gets its answer before the files are opened.
    void filesArrived(const QList<QByteArray>& files);
    void activateRequested();

private:
    bool callerGaveUp();

    bool closing_ = false;
    bool registered_ = false;
};
