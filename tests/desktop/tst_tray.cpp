// The tray icon on the test's own session bus (dbus-run-session) under
// Xvfb: with a StatusNotifierWatcher of the test's, turning it on registers
// a StatusNotifierItem, a click through it shows or hides, its tip names
// the song and its menu acts on the player; without any tray, turning it
// on changes nothing.
#include "RecordingPlayer.h"
#include "Fixtures.h"

#include "app/TrayIcon.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void withWatcher();
    void withoutTray();

private:
    QTemporaryDir dir_;
    QByteArrayList songs_;
    QProcess watcher_;   // the panel's StatusNotifierWatcher (sniwatcher.cpp)
    QStringList registered_;
};

void TestTray::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    for (int i = 0; i < 2; ++i) {
        const QString mp3 = orlixtest::makeMp3(dir_.path(), QStringLiteral("song%1.mp3").arg(i), 0.5,
                                               {"-b", "64", "--tt", i ? "Zweite" : "Erste", "--ta", "Band"});
        QVERIFY(!mp3.isEmpty());
        songs_ << QFile::encodeName(mp3);
    }
    // The watcher runs before the first icon is made: Qt looks for it once.
    if (qEnvironmentVariableIsSet("ORLIX_TEST_NO_TRAY"))
        return;
    // Its own process: Qt asks it with a call that waits.
    watcher_.start(qEnvironmentVariable("ORLIX_SNIWATCHER"), QStringList());
    QVERIFY(watcher_.waitForReadyRead(10000));
    QCOMPARE(watcher_.readLine().trimmed(), QByteArray("ready"));
    connect(&watcher_, &QProcess::readyReadStandardOutput, this, [this] {
        while (watcher_.canReadLine())
            registered_ << QString::fromUtf8(watcher_.readLine().trimmed());
    });
}

void TestTray::withWatcher()
{
    if (qEnvironmentVariableIsSet("ORLIX_TEST_NO_TRAY"))
        QSKIP("run without a tray");
    RecordingPlayer engine;
    orlix::Player player(&engine);
    player.playlist()->append(songs_.toVector());
    int showOrHide = 0, quit = 0;
    TrayIcon tray(&player, [&] { ++showOrHide; }, [&] { ++quit; });
    QVERIFY(!tray.enabled() && !tray.icon());   // off on a first start
    QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    tray.setEnabled(true);
    QVERIFY(tray.icon());
    QTRY_COMPARE(registered_.size(), 1);
    QCOMPARE(tray.icon()->toolTip(), QString("Orlix"));

    // a click on the panel reaches it over the bus
    const QStringList item = registered_.first().split(' ');
    QDBusMessage click = QDBusMessage::createMethodCall(item[0], item[1], "org.kde.StatusNotifierItem", "Activate");
    click << 10 << 10;
    QDBusConnection::sessionBus().asyncCall(click);   // answered once our loop runs
    QTRY_COMPARE(showOrHide, 1);

    // the tip follows the song
    player.transport()->Open(1);
    QTRY_COMPARE(tray.icon()->toolTip(), QString("Orlix: Band – Zweite"));   // once its facts are read

    // the menu: the transport, show/hide and quit, each doing its part
    QStringList texts;
    for (QAction* a : tray.icon()->contextMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    QCOMPARE(texts, (QStringList{"Play/Pause", "Previous", "Next", "Stop", "Show/Hide", "Quit"}));
    auto press = [&](const QString& text) {
        for (QAction* a : tray.icon()->contextMenu()->actions())
            if (a->text() == text)
                a->trigger();
    };
    engine.calls.clear();
    press("Play/Pause");
    QCOMPARE(player.transport()->state(), orlix::PlayState::Playing);
    press("Previous");
    QCOMPARE(player.playlist()->current(), 0);
    press("Next");
    QCOMPARE(player.playlist()->current(), 1);
    press("Stop");
    QCOMPARE(player.transport()->state(), orlix::PlayState::Stopped);
    press("Show/Hide");
    QCOMPARE(showOrHide, 2);
    press("Quit");
    QCOMPARE(quit, 1);

    // turned off, the item leaves the bus
    const QString service = item[0];
    tray.setEnabled(false);
    QVERIFY(!tray.icon());
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(service));
}

void TestTray::withoutTray()
{
    if (!qEnvironmentVariableIsSet("ORLIX_TEST_NO_TRAY"))
        QSKIP("run with a tray");
    RecordingPlayer engine;
    orlix::Player player(&engine);
    int showOrHide = 0;
    TrayIcon tray(&player, [&] { ++showOrHide; }, [] {});
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
    tray.setEnabled(true);   // nothing to show it: nothing happens
    QVERIFY(tray.enabled());
    QTest::qWait(200);
    QCOMPARE(showOrHide, 0);
    tray.setEnabled(false);
}

QTEST_MAIN(TestTray)
#include "tst_tray.moc"
