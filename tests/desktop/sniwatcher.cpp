// A tiny org.kde.StatusNotifierWatcher, as a desktop's panel runs it, for
// the tray tests: prints "ready" once it holds the name, then each item
// that registers as "service path".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>

#include <cstdio>

class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(int ProtocolVersion READ protocol)
    QStringList registered_;

public:
    bool hostRegistered() const { return true; }
    QStringList items() const { return registered_; }
    int protocol() const { return 0; }

public slots:
    void RegisterStatusNotifierItem(const QString& item, const QDBusMessage& message)
    {
        // an item names its service, or its path on the caller's connection
        const QString named = item.startsWith(QLatin1Char('/')) ? message.service() + QLatin1Char(' ') + item
                                                                : item + QStringLiteral(" /StatusNotifierItem");
        registered_ << named;
        std::printf("%s\n", qPrintable(named));
        std::fflush(stdout);
        emit StatusNotifierItemRegistered(item);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& item);
    void StatusNotifierHostRegistered();
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Watcher watcher;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties
                                | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "sniwatcher.moc"
