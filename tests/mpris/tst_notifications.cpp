// Song notifications on the test's own session bus (dbus-run-session),
// against a small notification server in the test: who is told, what, and
// that nothing waits on a server that never answers.
#include "RecordingPlayer.h"
#include "Fixtures.h"

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "mpris/SongNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

// org.freedesktop.Notifications as a desktop runs it: each Notify answered
// with an id (the one replaced, or a new one), or, when `silent`, never.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        uint replaces;
        QString summary, body, icon;
        QVariantMap hints;
    };
    QList<Call> calls;
    bool silent = false;
    // Notify increments this before use, so the first id given out is 42, which is the number the
    // rows of whoIsTold_data expect as "replaces".
    uint nextId = 41;

public slots:
    // The parameters up to timeout must match the standard Notify signature, or QtDBus would not
    // deliver calls here. The trailing QDBusMessage is not part of it: QtDBus fills it in, and it
    // gives access to the reply.
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap& hints, int timeout, const QDBusMessage& message)
    {
        Q_UNUSED(app);
        Q_UNUSED(actions);
        Q_UNUSED(timeout);
        // Recorded before the silent check, so a call left unanswered is counted too.
        calls << Call{replaces, summary, body, icon, hints};
        if (silent) {
            // Stops QtDBus from replying by itself when the slot returns; the 0 below then goes
            // nowhere, and the caller waits until its own timeout.
            message.setDelayedReply(true);   // and never sent
            return 0;
        }
        return replaces ? replaces : ++nextId;
    }
    QStringList GetCapabilities() { return {"body"}; }
};

// Server and notifier share one thread, so a Notify arrives and is answered only while a test runs
// the event loop, through qWait or the QTRY macros.
class TestNotifications : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void whoIsTold_data();
    void whoIsTold();
    void neverWaitsOnTheServer();
    void theCoverGoesWithTheSong();

private:
    QTemporaryDir dir_;
    // Encoded file names in the order of the tags; the playlist is filled from it, so index i here
    // is also the row given to Open(i).
    QByteArrayList songs_;
};

void TestNotifications::initTestCase()
{
    // A failure in initTestCase makes QtTest skip the test functions, so without a session bus
    // nothing below runs.
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    QVERIFY(dir_.isValid());
    // The first song has characters that matter to markup, and the second has neither artist nor
    // album, which must give an empty body.
    const char* const tags[][3] = {{"First <Song>", "Artist & Co", "Album One"},
                                   {"Second", "", ""},
                                   {"Third", "Band", "Album Three"}};
    for (int i = 0; i < 3; ++i) {
        const QString mp3 = orlixtest::makeMp3(dir_.path(), QStringLiteral("song%1.mp3").arg(i), 0.5,
                                               {"-b", "64", "--tt", tags[i][0], "--ta", tags[i][1], "--tl", tags[i][2]});
        QVERIFY(!mp3.isEmpty());
        songs_ << QFile::encodeName(mp3);
    }
}

void TestNotifications::whoIsTold_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("windowActive");
    QTest::addColumn<QStringList>("told");      // summary|body|replaces, one a song
    QTest::newRow("off, as on a first start") << true << false << false << QStringList{};
    QTest::newRow("a window of ours is active") << true << true << true << QStringList{};
    // Song one replaces 0 and is answered 42; songs two and three then replace 42 and get 42 back.
    // The summary stays plain text while the body is escaped, so "&" becomes "&amp;" there only.
    QTest::newRow("hidden: each replaces the last")
        << true << true << false
        << QStringList{"First <Song>|Artist &amp; Co\nAlbum One|0", "Second||42", "Third|Band\nAlbum Three|42"};
    QTest::newRow("no server on the bus") << false << true << false << QStringList{};
}

void TestNotifications::whoIsTold()
{
    QFETCH(bool, server);
    QFETCH(bool, enabled);
    QFETCH(bool, windowActive);
    QFETCH(QStringList, told);
    NotificationServer notifications;
    // A connection separate from the notifier's sessionBus(), so the calls cross the bus as they
    // would to another program.
    QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server");
    if (server) {
        QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &notifications,
                                         QDBusConnection::ExportAllSlots));
        QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
    } else {
        // Also an expectation: QtTest fails the row if no such warning comes. It has to be set
        // before the first song is opened.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^song notifications are not shown: "));
    }
    // The order of these locals matters: they are destroyed in reverse, so the notifier goes
    // before the player it points to, and the player before the engine.
    RecordingPlayer engine;
    orlix::Player player(&engine);
    player.playlist()->append(songs_.toVector());
    orlix::SongNotifier notifier(&player, QDBusConnection::sessionBus(), [&] { return windowActive; });
    QCOMPARE(notifier.enabled(), false);
    notifier.setEnabled(enabled);
    for (int i = 0; i < 3; ++i) {
        player.transport()->Open(i);
        // each answered before the next song, as songs go
        QTest::qWait(200);
    }
    QStringList seen;
    for (const NotificationServer::Call& c : notifications.calls) {
        seen << c.summary + "|" + c.body + "|" + QString::number(c.replaces);
        QCOMPARE(c.icon, QString("orlix"));
        QCOMPARE(c.hints.value("desktop-entry").toString(), QString("org.orlix.orlix"));
    }
    QCOMPARE(seen, told);
    // The name is given up and the connection closed so that the next row can register afresh
    // under the same names.
    serverBus.unregisterService("org.freedesktop.Notifications");
    serverBus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("server");
}

// A server that never answers: the songs go on, the frame clock runs, one
// call is on the wire at a time, and the song said after it times out is
// the newest one; the silence is said once.
void TestNotifications::neverWaitsOnTheServer()
{
    NotificationServer notifications;
    notifications.silent = true;
    QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "silent");
    QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &notifications,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
    RecordingPlayer engine;
    orlix::Player player(&engine);
    player.playlist()->append(songs_.toVector());
    orlix::SongNotifier notifier(&player, QDBusConnection::sessionBus(), [] { return false; });
    notifier.setEnabled(true);
    int ticks = 0;
    QTimer clock;
    connect(&clock, &QTimer::timeout, [&] { ++ticks; });
    // The three waits below last about 300 ms, room for some 15 ticks at 20 ms; asking for more
    // than 5 leaves slack on a slow machine.
    clock.start(20);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^song notifications are not shown: "));
    for (int i = 0; i < 3; ++i) {
        player.transport()->Open(i);
        QTest::qWait(100);
    }
    // The first song's call is still unanswered, so the other two are held back. This relies on
    // kReplyMs being longer than the 300 ms or so spent in the loop.
    QCOMPARE(notifications.calls.size(), 1);
    QVERIFY(ticks > 5);   // the event loop ran while the call was out
    QTRY_COMPARE_WITH_TIMEOUT(notifications.calls.size(), 2, orlix::SongNotifier::kReplyMs * 3);
    // "Second" is never sent: "Third" took its place while the first call was pending.
    QCOMPARE(notifications.calls.last().summary, QString("Third"));
    serverBus.unregisterService("org.freedesktop.Notifications");
    QDBusConnection::disconnectFromBus("silent");
}

// A song with a cover embedded is told with the cover cache's copy of it
// (a file the server can read), one without with none.
void TestNotifications::theCoverGoesWithTheSong()
{
    // Unequal sides show up a swapped or squared size, and a single flat colour lets one pixel
    // stand for the picture.
    QImage art(64, 48, QImage::Format_RGB32);
    art.fill(QColor(250, 120, 10));
    const QString png = dir_.filePath("art.png");
    QVERIFY(art.save(png));
    const QString withCover = orlixtest::makeMp3(dir_.path(), "covered.mp3", 0.5,
                                                 {"-b", "64", "--tt", "Covered", "--ti", png});
    QVERIFY(!withCover.isEmpty());
    // A folder of its own leaves no art.png beside the bare song, so a picture lying next to it
    // cannot pass for a cover.
    QDir().mkpath(dir_.filePath("bare"));
    const QString without = orlixtest::makeMp3(dir_.filePath("bare"), "bare.mp3", 0.5, {"-b", "64", "--tt", "Bare"});
    QVERIFY(!without.isEmpty());

    NotificationServer notifications;
    QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "covers");
    QVERIFY(serverBus.registerObject("/org/freedesktop/Notifications", &notifications,
                                     QDBusConnection::ExportAllSlots));
    QVERIFY(serverBus.registerService("org.freedesktop.Notifications"));
    RecordingPlayer engine;
    orlix::Player player(&engine);
    player.playlist()->append({QFile::encodeName(withCover), QFile::encodeName(without)});
    orlix::SongNotifier notifier(&player, QDBusConnection::sessionBus(), [] { return false; });
    const QString cache = dir_.filePath("cache");
    // Set before the first song is opened, since that song's notification already needs the cached
    // copy.
    notifier.setCoverCache(cache);
    notifier.setEnabled(true);

    player.transport()->Open(0);
    QTRY_COMPARE(notifications.calls.size(), 1);
    QCOMPARE(notifications.calls[0].summary, QString("Covered"));
    const QUrl image(notifications.calls[0].hints.value("image-path").toString());
    // The hint must be a file: URL; a plain path has no scheme and would fail here.
    QVERIFY2(image.isLocalFile(), qPrintable(image.toString()));
    QCOMPARE(QFileInfo(image.toLocalFile()).absolutePath(), QFileInfo(cache).absoluteFilePath());
    const QImage shown(image.toLocalFile());
    QCOMPARE(shown.size(), art.size());
    // An exact match, so the cached copy has to keep the pixels without loss.
    QCOMPARE(shown.pixelColor(10, 10), art.pixelColor(10, 10));

    player.transport()->Open(1);
    QTRY_COMPARE(notifications.calls.size(), 2);
    QCOMPARE(notifications.calls[1].summary, QString("Bare"));
    // The key must be absent, not merely empty, which also shows that the previous song's cover is
    // not carried over.
    QVERIFY(!notifications.calls[1].hints.contains("image-path"));
    serverBus.unregisterService("org.freedesktop.Notifications");
    serverBus.unregisterObject("/org/freedesktop/Notifications");
    QDBusConnection::disconnectFromBus("covers");
}

QTEST_GUILESS_MAIN(TestNotifications)
#include "tst_notifications.moc"
