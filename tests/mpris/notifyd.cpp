// A tiny notification server for the end-to-end tests: takes
// org.freedesktop.Notifications on the session bus and prints each Notify
// as one line, "replaces|summary|body", answering with the id replaced or
// a new one. Prints "ready" once it holds the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QVariantMap>

#include <cstdio>

class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
    uint next_ = 100;

public slots:
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        std::printf("%u|%s|%s\n", replaces, qPrintable(summary), qPrintable(QString(body).replace('\n', "\\n")));
        std::fflush(stdout);
        return replaces ? replaces : ++next_;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
    void CloseNotification(uint) {}
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Server server;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                            QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "notifyd.moc"
