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
        Beside,       // the owner never answers: play here, but leave its list alone
        HandedOver,   // the running player took the files; end now
        Refused,      // the running player turned the files away; end now
    };

    explicit SingleInstance(QObject* parent = nullptr);

    // Claims the name or hands the files over. timeoutMs bounds the wait for
    // an owner that is still starting (its calls wait for its event loop).
    Role start(const QList<QByteArray>& files, int timeoutMs = 10000);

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
    bool closing_ = false;
    bool registered_ = false;
};
