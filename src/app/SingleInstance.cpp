#include "app/SingleInstance.h"

#include "app/CommandLine.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

const char* const SingleInstance::kService = "org.orlix.Orlix";
const char* const SingleInstance::kPath = "/org/orlix/Orlix";

namespace {
const char* const kClosingError = "org.orlix.Orlix.Error.Closing";
const char* const kRefusedError = "org.orlix.Orlix.Error.InvalidFile";
} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
{
    qDBusRegisterMetaType<QList<QByteArray>>();
}

SingleInstance::Role SingleInstance::start(const QList<QByteArray>& files, int timeoutMs)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Role::Alone;
    const QString service = QString::fromLatin1(kService);
    const QString path = QString::fromLatin1(kPath);
    // The object first, so a caller that sees the name finds it.
    if (!bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return Role::Alone;

    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        if (bus.registerService(service)) {
            registered_ = true;
            return Role::First;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(service, path, service,
                                                           files.isEmpty() ? QStringLiteral("Activate")
                                                                           : QStringLiteral("Open"));
        if (!files.isEmpty())
            call << QVariant::fromValue(files);
        const int callTimeout = int(qMax<qint64>(timeoutMs - waited.elapsed(), 1));
        QElapsedTimer callTime;
        callTime.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeout);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return Role::HandedOver;
        if (reply.errorName() == QLatin1String(kRefusedError)) {
            std::fprintf(stderr, "orlix: the running player refused the files: %s\n",
                         reply.errorMessage().toLocal8Bit().constData());
            return Role::Refused;
        }
        // The owner is closing or went away meanwhile (the bus answers
        // NoReply at once when it dies): claim again shortly. No answer in
        // the time given: it hangs. Never ask it twice, and never play
        // beside it: two players would fight over one list and one sound
        // output, and the call still waiting in its queue would be taken
        // when it wakes.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")
            && callTime.elapsed() >= callTimeout * 9 / 10)
            break;
        QThread::msleep(50);
    }
    bus.unregisterObject(path);
    std::fprintf(stderr, "orlix: a player is running but does not answer%s\n",
                 files.isEmpty() ? "" : "; the files were not handed over");
    return Role::Unanswered;
}

// A launch that waited in vain has said the files were not taken and gone:
// its call, found in the queue once this player wakes, is not acted on.
bool SingleInstance::callerGaveUp()
{
    if (!calledFromDBus() || !message().isReplyRequired())
        return false;
    const QDBusReply<bool> there = connection().interface()->isServiceRegistered(message().service());
    return there.isValid() && !there.value();
}

void SingleInstance::release()
{
    closing_ = true;
    if (registered_) {
        QDBusConnection::sessionBus().unregisterService(QString::fromLatin1(kService));
        registered_ = false;
    }
}

void SingleInstance::Open(const QList<QByteArray>& files)
{
    if (closing_) {
        sendErrorReply(QString::fromLatin1(kClosingError), QStringLiteral("the player is closing"));
        return;
    }
    if (callerGaveUp())
        return;
    // All or nothing, so a caller never has to guess what was added.
    for (const QByteArray& file : files) {
        const QString refusal = SongPathRefusal(file);
        if (!refusal.isEmpty()) {
            // On one line and whole: D-Bus ends the text at a NUL byte.
            QByteArray name = file;
            name.replace('\n', "\\n").replace('\r', "\\r").replace('\0', "\\0");
            sendErrorReply(QString::fromLatin1(kRefusedError), QFile::decodeName(name) + QStringLiteral(": ") + refusal);
            return;
        }
    }
    QMetaObject::invokeMethod(this, [this, files] { emit filesArrived(files); }, Qt::QueuedConnection);
}

void SingleInstance::Activate()
{
    if (closing_) {
        sendErrorReply(QString::fromLatin1(kClosingError), QStringLiteral("the player is closing"));
        return;
    }
    if (callerGaveUp())
        return;
    QMetaObject::invokeMethod(this, [this] { emit activateRequested(); }, Qt::QueuedConnection);
}
