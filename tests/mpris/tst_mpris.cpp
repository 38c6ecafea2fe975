// MPRIS2 over a real session bus (ctest runs this in dbus-run-session),
// with the window set over a recording engine: each method against the
// button it stands for, properties both ways, the signals, bad calls.
// A second bus connection in this process is the client; playerctl and
// gdbus are real clients from outside.
#include "../player/WindowHarness.h"
#include "Fixtures.h"

#include "adding/MediaKinds.h"
#include "core/Transport.h"
#include <QImage>
#include "app/MediaControls.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "playback/PlayerWindow.h"
#include "engine/Gains.h"
#include "controls/MixerWindow.h"
#include "mpris/Mpris.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TSlideBar.h"
#include "widgets/TToggleMark.h"
#include "widgets/TTrackBar.h"

#include <QCheckBox>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <limits>

using harness::click;

namespace {
// The last part of the name, orlix, is what playerctl lists and takes after -p.
const QString kService = "org.mpris.MediaPlayer2.orlix";
const QString kPath = "/org/mpris/MediaPlayer2";
const QString kRoot = "org.mpris.MediaPlayer2";
const QString kPlayer = "org.mpris.MediaPlayer2.Player";

// Another connection to the bus: calls go out and come back as from any client.
struct Client {
    // Qt keeps connections by name, so the clients of successive tests share this one. It is
    // separate from sessionBus(), which makes the calls travel over the bus.
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tst_mpris_client");

    QDBusMessage call(const QString& iface, const QString& method, const QVariantList& args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, kPath, iface, method);
        m.setArguments(args);
        // The service lives in this same process, so the event loop has to run during the wait. A
        // plain blocking call would keep the service from answering and end in the 5 second
        // timeout.
        QDBusMessage r = bus.call(m, QDBus::BlockWithGui, 5000);
        // Lets work that the call left queued finish before the test looks at the windows.
        QCoreApplication::processEvents();
        return r;
    }
    QVariant get(const QString& iface, const QString& name)
    {
        // Get answers with a single D-Bus variant, which is unwrapped here. A reply without
        // arguments gives an invalid QVariant, which then reads as an empty string, false or 0.
        const QDBusMessage r = call("org.freedesktop.DBus.Properties", "Get", {iface, name});
        return r.arguments().isEmpty() ? QVariant() : r.arguments().first().value<QDBusVariant>().variant();
    }
    QDBusMessage set(const QString& name, const QVariant& v)
    {
        // The Set call takes its value as a D-Bus variant, so it is wrapped; a bare value would
        // have the wrong signature. The interface is fixed to the player's.
        return call("org.freedesktop.DBus.Properties", "Set", {kPlayer, name, QVariant::fromValue(QDBusVariant(v))});
    }
    // The map arrives still marshalled inside the variant, so qdbus_cast is needed to unpack it.
    QVariantMap metadata() { return qdbus_cast<QVariantMap>(get(kPlayer, "Metadata")); }
};

// Runs a client program while this process goes on answering the bus.
QString runClient(const QString& program, const QStringList& args)
{
    // The program calls back into this process, so waiting with waitForFinished would hold up the
    // answers it needs. Short qWait rounds keep the event loop going, for at most 15 seconds; then
    // whatever was printed so far is returned.
    QProcess p;
    p.start(program, args);
    // The text returned here matches none of the expected outputs, so a client that is not
    // installed fails the test visibly.
    if (!p.waitForStarted(5000))
        return "<not started>";
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < 15000)
        QTest::qWait(5);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
} // namespace

// The signals a client sees.
class SignalLog : public QObject {
    Q_OBJECT
public:
    // Listens on the client's connection, so what is logged has really crossed the bus. The empty
    // service name accepts the signals from any sender on that path. The slot signatures must
    // match the D-Bus argument types, or nothing is delivered.
    explicit SignalLog(QDBusConnection bus)
    {
        bus.connect(QString(), kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged", this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        bus.connect(QString(), kPath, kPlayer, "Seeked", this, SLOT(seeked(qlonglong)));
    }
    // Kept in order of arrival, since the tests check the sequence as well as the values.
    QList<QVariantMap> changes;   // the changed properties of each signal
    QList<qlonglong> seeks;

public slots:
    void propertiesChanged(const QString& iface, const QVariantMap& changed, const QStringList&)
    {
        // The same signal serves the other interfaces on this path; just the player's properties
        // are logged.
        if (iface == kPlayer)
            changes << changed;
    }
    void seeked(qlonglong us) { seeks << us; }
};

class TstMpris : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void rootAndListed();
    void asTheButtons_data();
    void asTheButtons();
    void statusAndMetadata();
    void statusWhileOpening();
    void coverArt();
    void seekAndPosition();
    void volumeBothWays();
    void signalsSeen();
    void badCalls();
    void openUri();
    void stationTitles();
    void volumeCurve();
    void shuffleAndLoopBothWays();
    void raiseAndQuit();
    void noSessionBus();

private:
    QTemporaryDir songs;
    QString first, second, third;
    // Written with the line ends of the saved list, because raiseAndQuit compares the saved file
    // with these very bytes.
    QByteArray list() const
    {
        return QFile::encodeName(first) + "\r\n" + QFile::encodeName(second) + "\r\n" + QFile::encodeName(third) + "\r\n";
    }
};

void TstMpris::initTestCase()
{
    first = orlixtest::makeMp3(songs.path(), "first", 2,
                               {"-b", "64", "--id3v2-only", "--tt", "Erste", "--ta", "Künstler", "--tl", "Platte",
                                "--tn", "7", "--ty", "1999"});
    second = orlixtest::makeMp3(songs.path(), "second", 3, {"-b", "64"});
    third = orlixtest::makeMp3(songs.path(), "third", 1, {"-b", "64", "--id3v1-only", "--tt", "Old", "--ta", "One"});
    QVERIFY(!first.isEmpty() && !second.isEmpty() && !third.isEmpty());
}

namespace {
// Maps the names used in the table of asTheButtons to the player's buttons. A name outside this
// list gives nullptr, which must not reach click.
TImgBtn* button(const QString& name)
{
    if (name == "play") return Form2->ImgBtn5;
    if (name == "pause") return Form2->ImgBtn3;
    if (name == "stop") return Form2->ImgBtn2;
    if (name == "next") return Form2->ImgBtn4;
    if (name == "previous") return Form2->ImgBtn6;
    return nullptr;
}

// What a user sees and the engine was told, after an action.
QString snapshot(RecordingPlayer* engine)
{
    QCoreApplication::processEvents();
    if (Form2->core->transport()->openedPath().size() > 0)
        harness::songRead();   // the caption is the song's once it is read
    return engine->take().join(" | ") + " / " + harness::transport() + " / " + Form2->infotext->text() + " / entry "
           + QString::number(Form1->list->selectedIndex()) + " / " + QString::fromUtf8(Form2->scrol1->caption());
}
} // namespace

void TstMpris::rootAndListed()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    QCOMPARE(c.get(kRoot, "Identity").toString(), QString("Orlix"));
    QCOMPARE(c.get(kRoot, "DesktopEntry").toString(), QString("org.orlix.orlix"));
    QCOMPARE(c.get(kRoot, "CanQuit").toBool(), true);
    QCOMPARE(c.get(kRoot, "CanRaise").toBool(), true);
    QCOMPARE(c.get(kRoot, "HasTrackList").toBool(), false);
    QCOMPARE(c.get(kRoot, "SupportedUriSchemes").toStringList(), (QStringList{"file", "http", "https"}));
    // every kind played and the playlist files, from the one list
    const QStringList types = c.get(kRoot, "SupportedMimeTypes").toStringList();
    QCOMPARE(types, orlix::adding::mediaMimeTypes());
    for (const char* type : {"audio/mpeg", "audio/mp2", "audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg",
                             "audio/x-wav", "audio/x-aiff", "audio/mp4", "audio/x-mpegurl", "audio/x-scpls"})
        QVERIFY2(types.contains(type), type);
    for (const char* rate : {"Rate", "MinimumRate", "MaximumRate"})
        QCOMPARE(c.get(kPlayer, rate).toDouble(), 1.0);
    for (const char* can : {"CanGoNext", "CanGoPrevious", "CanPlay", "CanPause", "CanSeek", "CanControl"})
        QVERIFY2(c.get(kPlayer, can).toBool(), can);

    QVERIFY(runClient("playerctl", {"-l"}).split('\n').contains("orlix"));
    const QString intro = runClient("gdbus", {"introspect", "--session", "--dest", kService, "--object-path", kPath});
    for (const char* s : {"interface org.mpris.MediaPlayer2 {", "interface org.mpris.MediaPlayer2.Player {",
                          "Seek(in  x Offset);", "SetPosition(in  o TrackId,", "OpenUri(in  s Uri);",
                          "Seeked(x Position);", "readwrite d Volume", "readonly a{sv} Metadata",
                          "readonly x Position", "readonly s PlaybackStatus"})
        QVERIFY2(intro.contains(s), s);
}

// An empty button means that the method must leave everything as it was. Play on a paused song
// stands for the pause button, since that is the one that resumes, while Play during playback has
// no button at all.
void TstMpris::asTheButtons_data()
{
    QTest::addColumn<QStringList>("before");   // buttons pressed first
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("button");       // the button it stands for; none: nothing happens
    const QStringList none;
    QTest::newRow("Play, stopped") << none << "Play" << "play";
    QTest::newRow("PlayPause, stopped") << none << "PlayPause" << "play";
    QTest::newRow("Pause, playing") << QStringList{"play"} << "Pause" << "pause";
    QTest::newRow("PlayPause, playing") << QStringList{"play"} << "PlayPause" << "pause";
    QTest::newRow("Play, paused: resumes") << QStringList{"play", "pause"} << "Play" << "pause";
    QTest::newRow("PlayPause, paused") << QStringList{"play", "pause"} << "PlayPause" << "pause";
    QTest::newRow("Pause, stopped: nothing") << none << "Pause" << "";
    QTest::newRow("Pause, paused: nothing") << QStringList{"play", "pause"} << "Pause" << "";
    QTest::newRow("Play, playing: nothing") << QStringList{"play"} << "Play" << "";
    QTest::newRow("Stop, playing") << QStringList{"play"} << "Stop" << "stop";
    QTest::newRow("Stop, stopped") << none << "Stop" << "stop";
    QTest::newRow("Next, playing") << QStringList{"play"} << "Next" << "next";
    QTest::newRow("Next, stopped") << none << "Next" << "next";
    QTest::newRow("Next, last entry") << QStringList{"next", "next", "play"} << "Next" << "next";
    QTest::newRow("Previous") << QStringList{"next", "play"} << "Previous" << "previous";
    QTest::newRow("Previous, first entry") << none << "Previous" << "previous";
}

// Each method does what its button does: same engine commands, same
// buttons, same state caption, same entry.
void TstMpris::asTheButtons()
{
    QFETCH(QStringList, before);
    QFETCH(QString, method);
    QFETCH(QString, button);
    QString byBus, byButton, status;
    {
        harness::WindowSet set(list());
        QVERIFY(StartMediaControls());
        emit set.engine->OnNotifyInputLength(2000);   // as the engine reports the song it opened
        Client c;
        for (const QString& b : before)
            click(::button(b));
        snapshot(set.engine);
        const QDBusMessage r = c.call(kPlayer, method);
        QCOMPARE(r.type(), QDBusMessage::ReplyMessage);
        byBus = snapshot(set.engine);
        emit set.engine->OnNotifyInputLength(2000);
        status = c.get(kPlayer, "PlaybackStatus").toString();
    }
    {
        harness::WindowSet set(list());
        for (const QString& b : before)
            click(::button(b));
        snapshot(set.engine);
        if (!button.isEmpty())
            click(::button(button));
        byButton = snapshot(set.engine);
    }
    QCOMPARE(byBus, byButton);
    // The status follows the transport the buttons show (the state caption
    // follows the engine's reports, which a recording engine does not send).
    const QString buttons = byButton.section(" / ", 1, 1);
    const QString expected = buttons.contains("pause:off") ? "Stopped"
                             : buttons.contains("playing:1") ? "Playing" : "Paused";
    QCOMPARE(status, expected);
}

// mpris:artUrl names the song's cover as kept in the cover cache: an
// embedded one, a folder.jpg beside it; none for a song without.
void TstMpris::coverArt()
{
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
    for (const char* sub : {"embedded", "beside", "none"})
        QVERIFY(QDir(dir.path()).mkdir(sub));
    QImage picture(300, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(dir.filePath("beside/folder.jpg"), "JPEG"));
    QVERIFY(picture.save(dir.filePath("picture.png"), "PNG"));
    const QString wav = orlixtest::makeWav(dir.path(), "tone.wav", 1.0);
    const QString embedded = dir.filePath("embedded/song.flac");
    QVERIFY(orlixtest::run("flac", {"-s", "-f", "--picture=" + dir.filePath("picture.png"), "-o", embedded, wav}));
    const QString beside = dir.filePath("beside/song.mp3"), none = dir.filePath("none/song.mp3");
    QVERIFY(QFile::copy(second, beside) && QFile::copy(second, none));

    harness::WindowSet set(QFile::encodeName(embedded) + "\r\n" + QFile::encodeName(beside) + "\r\n"
                           + QFile::encodeName(none) + "\r\n");
    QVERIFY(StartMediaControls());
    Client c;
    for (int entry = 0; entry < 3; ++entry) {
        Form2->core->transport()->Open(entry);
        if (entry == 2) {
            QTest::qWait(500);   // what a reader would have found by now
            QVERIFY(!c.metadata().contains("mpris:artUrl"));
            continue;
        }
        QTRY_VERIFY(c.metadata().contains("mpris:artUrl"));
        const QUrl art(c.metadata().value("mpris:artUrl").toString());
        QVERIFY(art.isLocalFile());
        QVERIFY2(art.toLocalFile().startsWith(dir.filePath("cache/orlix/covers/")), qPrintable(art.toString()));
        QCOMPARE(QImage(art.toLocalFile()).size(), QSize(300, 300));
    }
    qunsetenv("XDG_CACHE_HOME");
}

void TstMpris::statusAndMetadata()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    QVERIFY(harness::songRead());
    emit set.engine->OnNotifyInputLength(2000);   // as the engine reports the song it opened
    Client c;
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Stopped"));
    QVariantMap m = c.metadata();
    const QString firstId = m.value("mpris:trackid").value<QDBusObjectPath>().path();
    QVERIFY2(firstId.startsWith("/org/orlix/track/"), qPrintable(firstId));
    QCOMPARE(m.value("xesam:title").toString(), QString("Erste"));
    QCOMPARE(m.value("xesam:artist").toStringList(), QStringList{"Künstler"});
    QCOMPARE(m.value("xesam:album").toString(), QString("Platte"));
    QCOMPARE(m.value("xesam:trackNumber"), QVariant(7));
    QCOMPARE(m.value("xesam:contentCreated").toString(), QString("1999-01-01T00:00:00Z"));
    QCOMPARE(m.value("xesam:url").toString(), QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded));
    const qlonglong length = m.value("mpris:length").toLongLong();
    QVERIFY2(length > 1900000 && length < 2100000, qPrintable(QString::number(length)));
    QCOMPARE(runClient("playerctl", {"-p", "orlix", "metadata", "--format", "{{title}}|{{artist}}|{{status}}"}),
             QString("Erste|Künstler|Stopped"));

    // Play that finds no sound output leaves the engine stopped, and the
    // player and the desktop with it; the next Play tries again.
    click(Form2->ImgBtn5);
    emit set.engine->OnNotifyOutputError("no sound output");
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Stopped"));
    QCOMPARE(harness::transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
    set.engine->take();
    click(Form2->ImgBtn5);
    QCOMPARE(set.engine->take(), QStringList{"Play"});
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Playing"));
    click(Form2->ImgBtn3);
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Paused"));
    QCOMPARE(runClient("playerctl", {"-p", "orlix", "status"}), QString("Paused"));

    c.call(kPlayer, "Next");
    QVERIFY(harness::songRead());
    m = c.metadata();
    QCOMPARE(m.value("xesam:title").toString(), QString("second"));   // no tag: the file name
    QVERIFY(!m.contains("xesam:artist") && !m.contains("xesam:trackNumber") && !m.contains("xesam:contentCreated"));
    const QString secondId = m.value("mpris:trackid").value<QDBusObjectPath>().path();
    QVERIFY(secondId != firstId);
    c.call(kPlayer, "Next");
    QVERIFY(harness::songRead());
    m = c.metadata();
    QCOMPARE(m.value("xesam:title").toString(), QString("Old"));   // ID3v1 when there is no ID3v2
    QCOMPARE(m.value("xesam:artist").toStringList(), QStringList{"One"});
    c.call(kPlayer, "Previous");
    QVERIFY(harness::songRead());
    c.call(kPlayer, "Next");
    QVERIFY(harness::songRead());
    const QString again = c.metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
    QVERIFY2(again != secondId && again != firstId, "each opening of an entry is a track of its own");
}

// While the engine is still opening the song (its file on a hung mount),
// nothing is heard: the status says Stopped until the engine reports the
// song opened, though the buttons show the Play that was asked for. An
// ordinary open, reported at once, is not announced as a stop.
void TstMpris::statusWhileOpening()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    SignalLog log(c.bus);
    auto statuses = [&] {
        QStringList seen;
        for (const QVariantMap& ch : log.changes)
            if (ch.contains("PlaybackStatus"))
                seen << ch.value("PlaybackStatus").toString();
        return seen;
    };
    auto status = [&] { return c.get(kPlayer, "PlaybackStatus").toString(); };
    // The song opened at start has not been reported a while later: it is
    // still opening, and Play plays nothing yet.
    QTest::qWait(500);
    click(Form2->ImgBtn5);
    QCOMPARE(status(), QString("Stopped"));
    QCOMPARE(harness::transport(), QString("play:off,off pause:on,on stop:on,on playing:1"));
    emit set.engine->OnNotifyInputLength(2000);
    QCOMPARE(status(), QString("Playing"));
    QTRY_COMPARE(statuses(), QStringList{"Playing"});

    click(Form2->ImgBtn4);   // on to a song whose file does not answer
    QTRY_COMPARE(status(), QString("Stopped"));
    QTRY_COMPARE(statuses(), (QStringList{"Playing", "Stopped"}));
    click(Form2->ImgBtn3);   // paused meanwhile
    QCOMPARE(status(), QString("Paused"));
    click(Form2->ImgBtn3);
    QCOMPARE(status(), QString("Stopped"));
    emit set.engine->OnNotifyInputLength(3000);   // it opened at last
    QCOMPARE(status(), QString("Playing"));

    // A song that cannot be opened ends the wait too (and stops the player).
    click(Form2->ImgBtn4);
    emit set.engine->OnNotifyInputError(Form2->transport->openedPath(), "no such file");
    QCOMPARE(status(), QString("Stopped"));
    click(Form2->ImgBtn6);
    emit set.engine->OnNotifyInputLength(3000);
    click(Form2->ImgBtn5);
    QCOMPARE(status(), QString("Playing"));

    // Opened at once, as songs are: no stop in between.
    log.changes.clear();
    click(Form2->ImgBtn6);
    emit set.engine->OnNotifyInputLength(3000);
    QTest::qWait(600);
    QCOMPARE(status(), QString("Playing"));
    QCOMPARE(statuses(), QStringList{});
}

void TstMpris::seekAndPosition()
{
    {
        // An empty playlist: the metadata then carries the track path that MPRIS reserves for no
        // track, and seeking with that very path must do nothing.
        harness::WindowSet empty(QByteArray(""));
        QVERIFY(StartMediaControls());
        Client c;
        QCOMPARE(c.metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
                 QString("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
        empty.engine->take();
        c.call(kPlayer, "Seek", {qlonglong(1000000)});
        c.call(kPlayer, "SetPosition",
               {QVariant::fromValue(QDBusObjectPath("/org/mpris/MediaPlayer2/TrackList/NoTrack")), qlonglong(0)});
        QCOMPARE(empty.engine->take(), QStringList{});   // nothing open: nothing to seek
    }
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    emit set.engine->OnNotifyInputLength(2000);
    Client c;
    const QVariantMap m = c.metadata();
    const QString id = m.value("mpris:trackid").value<QDBusObjectPath>().path();
    // Metadata counts in microseconds and the engine's seek in milliseconds, so the length is
    // converted once for the expected calls.
    const qlonglong lengthMs = m.value("mpris:length").toLongLong() / 1000;
    QCOMPARE(c.get(kPlayer, "Position").toLongLong(), 0);
    // The last argument counts hundredths: 1 second and 25 hundredths are 1250000 microseconds.
    emit set.engine->OnNotifyInputTimecode(0, 0, 1, 25);   // stopped: the report is the place
    QCOMPARE(c.get(kPlayer, "Position").toLongLong(), 1250000);

    set.engine->take();
    // The engine is told the target and the whole length, both in milliseconds.
    auto seekCall = [&](qlonglong ms) { return QString("InputSeek %1 %2").arg(ms).arg(lengthMs); };
    // Seek is relative: 1250 ms plus 300 ms gives 1550 ms. The position follows at once, without
    // waiting for a report from the engine.
    c.call(kPlayer, "Seek", {qlonglong(300000)});
    QCOMPARE(set.engine->take(), QStringList{seekCall(1550)});
    QCOMPARE(c.get(kPlayer, "Position").toLongLong(), 1550000);
    c.call(kPlayer, "Seek", {qlonglong(-60000000)});   // before the start: the start
    QCOMPARE(set.engine->take(), QStringList{seekCall(0)});
    c.call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(id)), qlonglong(700000)});
    QCOMPARE(set.engine->take(), QStringList{seekCall(700)});
    // The two nearest values outside the song: one microsecond before the start and one past the
    // end.
    for (qlonglong bad : {qlonglong(-1), lengthMs * 1000 + 1})
        c.call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(id)), bad});
    c.call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath("/org/orlix/track/999")), qlonglong(0)});
    QCOMPARE(set.engine->take(), QStringList{});   // outside the song, or a stale track: ignored
    // The song stands at 700 ms, so simply adding this offset would overflow 64 bits; it still has
    // to count as past the end.
    c.call(kPlayer, "Seek", {std::numeric_limits<qlonglong>::max()});   // past the end: as Next
    QCOMPARE(Form1->list->selectedIndex(), 1);
    QVERIFY(set.engine->take().contains("InputOpen " + second));
    emit set.engine->OnNotifyInputLength(3000);
    c.call(kPlayer, "SetPosition", {QVariant::fromValue(QDBusObjectPath(id)), qlonglong(0)});
    QCOMPARE(set.engine->take(), QStringList{});   // the first song's id is stale now
    // The opposite extreme must give one seek and not a change of song.
    c.call(kPlayer, "Seek", {std::numeric_limits<qlonglong>::min()});
    QCOMPARE(set.engine->take().size(), 1);

    // playing, the clock moves the place on from the last report
    click(Form2->ImgBtn5);
    emit set.engine->OnNotifyInputTimecode(0, 0, 1, 0);
    // The last report said 1 second, so after 200 ms about 1.2 seconds are expected. The lower
    // limit leaves 50 ms for timing, the upper one is wide for slow machines.
    QTest::qWait(200);
    const qlonglong p = c.get(kPlayer, "Position").toLongLong();
    QVERIFY2(p >= 1150000 && p < 2000000, qPrintable(QString::number(p)));
    click(Form2->ImgBtn3);   // paused: it holds
    const qlonglong held = c.get(kPlayer, "Position").toLongLong();
    QTest::qWait(100);
    // Compared exactly: if the clock still ran during the pause, the 100 ms would show.
    QCOMPARE(c.get(kPlayer, "Position").toLongLong(), held);
    click(Form2->ImgBtn2);   // stopped: back at the start
    QCOMPARE(c.get(kPlayer, "Position").toLongLong(), 0);
}

void TstMpris::volumeBothWays()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    SignalLog log(c.bus);
    set.engine->take();
    QCOMPARE(c.set("Volume", 0.37).type(), QDBusMessage::ReplyMessage);
    // Volume on the bus is a fraction along a curve, not a percentage of the slider: 0.37 lands on
    // level 48.
    QCOMPARE(Form3->SlideBar1->position(), 48);
    QCOMPARE(set.engine->take(), QStringList{"SetOutputVolume 255 255 48"});
    // Moving the slider in the program must show in the property too, converted by the same curve.
    Form3->SlideBar1->setPosition(80);   // the mixer moved
    QCOMPARE(c.get(kPlayer, "Volume").toDouble(), orlix::Mpris::volumeForLevel(80));
    emit set.engine->OnNotifyOutputMasterLevel(55);   // the engine reported
    QTRY_COMPARE(Form3->SlideBar1->position(), 55);
    QCOMPARE(c.get(kPlayer, "Volume").toDouble(), orlix::Mpris::volumeForLevel(55));
    // Values out of range are brought to the nearest end: -0.5 gives 0 and 4.0 gives 100.
    c.set("Volume", -0.5);
    QCOMPARE(Form3->SlideBar1->position(), 0);
    c.set("Volume", 4.0);
    QCOMPARE(Form3->SlideBar1->position(), 100);
    // NaN fails every ordered comparison, so limiting alone would not settle it; the level has to
    // stay at 100.
    c.set("Volume", std::nan(""));
    QCOMPARE(Form3->SlideBar1->position(), 100);
    runClient("playerctl", {"-p", "orlix", "volume", "0.25"});
    QCOMPARE(Form3->SlideBar1->position(), 28);
    QCOMPARE(runClient("playerctl", {"-p", "orlix", "volume"}).left(4), QString("0.25"));
    // Signals arrive later than replies, so the last one is waited for before the whole sequence
    // is checked.
    QTRY_VERIFY(!log.changes.isEmpty() && log.changes.last().value("Volume").toDouble() == orlix::Mpris::volumeForLevel(28));
    QList<int> seen;
    for (const QVariantMap& ch : log.changes)
        if (ch.contains("Volume"))
            seen << orlix::Mpris::levelForVolume(ch.value("Volume").toDouble());
    // One announcement for each change, whichever side made it, in order. The volume 4.0 is
    // announced as 100, and NaN adds nothing.
    QCOMPARE(seen, (QList<int>{48, 80, 55, 0, 100, 28}));

    // Muted, the volume shows as 0; unmuted, it comes back.
    Form3->CheckBox1->click();
    // Just the reported volume drops to 0. The level is remembered, so unmuting brings back the
    // volume for 28.
    QCOMPARE(c.get(kPlayer, "Volume").toDouble(), 0.0);
    QTRY_VERIFY(log.changes.last().value("Volume").toDouble() == 0.0);
    Form3->CheckBox1->click();
    QCOMPARE(c.get(kPlayer, "Volume").toDouble(), orlix::Mpris::volumeForLevel(28));
    QTRY_VERIFY(log.changes.last().value("Volume").toDouble() == orlix::Mpris::volumeForLevel(28));
}

// Shuffle and LoopStatus are the core's: set from either side, seen on both,
// announced; the keys cycle them as the menus do.
void TstMpris::shuffleAndLoopBothWays()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    SignalLog log(c.bus);
    // The playlist in the core is the common state: the bus, the keys and the lamps are each
    // checked against it or through one another.
    orlix::Playlist* playlist = Form2->core->playlist();
    QCOMPARE(c.get(kPlayer, "Shuffle").toBool(), false);
    QCOMPARE(c.get(kPlayer, "LoopStatus").toString(), QString("None"));
    QCOMPARE(c.set("Shuffle", true).type(), QDBusMessage::ReplyMessage);
    QVERIFY(playlist->shuffle());
    for (const char* loop : {"Track", "Playlist", "None"}) {
        c.set("LoopStatus", QString(loop));
        QCOMPARE(c.get(kPlayer, "LoopStatus").toString(), QString(loop));
    }
    // The previous value was None, so both the mode and the list of announced values would show a
    // wrong reading of this word.
    c.set("LoopStatus", QString("Sometimes"));   // not a loop status: nothing changes
    QCOMPARE(playlist->repeat(), orlix::Repeat::Off);
    // The key steps from None to Playlist to Track, which is a different order from the one set
    // over the bus above.
    QTest::keyClick(Form2, Qt::Key_R);
    QCOMPARE(c.get(kPlayer, "LoopStatus").toString(), QString("Playlist"));
    QTest::keyClick(Form2, Qt::Key_R);
    QCOMPARE(c.get(kPlayer, "LoopStatus").toString(), QString("Track"));
    QTest::keyClick(Form2, Qt::Key_S);
    QCOMPARE(c.get(kPlayer, "Shuffle").toBool(), false);
    QTRY_VERIFY(!log.changes.isEmpty() && log.changes.last().value("Shuffle") == QVariant(false));
    QStringList loops;
    for (const QVariantMap& ch : log.changes)
        if (ch.contains("LoopStatus"))
            loops << ch.value("LoopStatus").toString();
    // Three values set over the bus, then two from the key. The refused word leaves no trace here.
    QCOMPARE(loops, (QStringList{"Track", "Playlist", "None", "Playlist", "Track"}));
    QCOMPARE(runClient("playerctl", {"-p", "orlix", "shuffle"}).trimmed(), QString("Off"));
    // The player's lamps show both and switch them.
    QVERIFY(!Form2->shuffleMark->isOn());
    QVERIFY(Form2->repeatMark->isOn());
    // Repeating one track and repeating the list both light the lamp, so the caption tells them
    // apart.
    QCOMPARE(Form2->repeatMark->caption(), QString("REPEAT 1"));
    QTest::mouseClick(Form2->shuffleMark, Qt::LeftButton);
    QCOMPARE(c.get(kPlayer, "Shuffle").toBool(), true);
    QVERIFY(Form2->shuffleMark->isOn());
    // From Track the next step is None, which completes the cycle begun with the key.
    QTest::mouseClick(Form2->repeatMark, Qt::LeftButton);
    QCOMPARE(c.get(kPlayer, "LoopStatus").toString(), QString("None"));
    QCOMPARE(Form2->repeatMark->caption(), QString("REPEAT"));
    QVERIFY(!Form2->repeatMark->isOn());
}

// The media-control volume is heard as desktop volume controls make it
// sound: the power follows the cube of the volume, so half way is clearly
// audible (an eighth of full power), and every level comes back as itself.
void TstMpris::volumeCurve()
{
    // At 0.5 the gain should be 0.125. The volume is rounded to a whole level on the way, so the
    // result cannot meet the cube exactly, and 6 percent is allowed.
    for (double v : {1.0, 0.75, 0.5, 0.3, 0.2}) {
        const double gain = orlix::levelToGain(orlix::Mpris::levelForVolume(v));
        QVERIFY2(std::abs(gain / (v * v * v) - 1.0) < 0.06, qPrintable(QString::number(v)));
    }
    QCOMPARE(orlix::Mpris::levelForVolume(0.0), 0);
    QCOMPARE(orlix::Mpris::levelForVolume(0.1), 0);   // below the quietest level
    QCOMPARE(orlix::Mpris::volumeForLevel(0), 0.0);
    QCOMPARE(orlix::Mpris::volumeForLevel(100), 1.0);
    // Every level has to survive the way to a volume and back; otherwise a client that writes back
    // the volume it read would move the slider.
    for (int level = 0; level <= 100; ++level)
        QCOMPARE(orlix::Mpris::levelForVolume(orlix::Mpris::volumeForLevel(level)), level);
}

void TstMpris::signalsSeen()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    QVERIFY(harness::songRead());
    emit set.engine->OnNotifyInputLength(2000);   // the song opened at start, announced before the log
    QCoreApplication::processEvents();
    Client c;
    SignalLog log(c.bus);
    auto changed = [&](const QString& name) {
        QVariantList values;
        for (const QVariantMap& ch : log.changes)
            if (ch.contains(name))
                values << ch.value(name);
        return values;
    };
    c.call(kPlayer, "Play");
    QTRY_COMPARE(changed("PlaybackStatus"), QVariantList{"Playing"});
    click(Form2->ImgBtn3);   // a button press is announced as well
    QTRY_COMPARE(changed("PlaybackStatus"), (QVariantList{"Playing", "Paused"}));

    c.call(kPlayer, "Next");
    // Announced as it opens, and again once its facts are read.
    QTRY_VERIFY(!changed("Metadata").isEmpty());
    QVERIFY(harness::songRead());
    QTest::qWait(50);
    const QVariantMap m = qdbus_cast<QVariantMap>(changed("Metadata").last());
    QCOMPARE(m.value("xesam:title").toString(), QString("second"));
    emit set.engine->OnNotifyInputLength(3000);
    emit set.engine->OnNotifyInputTimecode(0, 0, 0, 0);   // the new song's first report
    QTRY_COMPARE(log.seeks, QList<qlonglong>{0});

    emit set.engine->OnNotifyInputTimecode(0, 0, 1, 0);   // it plays on: no jump
    c.call(kPlayer, "Seek", {qlonglong(500000)});
    emit set.engine->OnNotifyInputTimecode(0, 0, 1, 50);   // the engine's report of the seek
    QTRY_COMPARE(log.seeks, (QList<qlonglong>{0, 1500000}));

    QTest::mouseClick(Form2->slidebar1, Qt::LeftButton, {}, QPoint(Form2->slidebar1->width() / 2, 5));
    QVERIFY(set.engine->take().last().startsWith("InputSeek"));
    emit set.engine->OnNotifyInputTimecode(0, 0, 0, 80);   // a seek from the seek bar
    QTRY_COMPARE(log.seeks, (QList<qlonglong>{0, 1500000, 800000}));
    emit set.engine->OnNotifyInputTimecode(0, 0, 2, 80);   // a jump made elsewhere (the arrow keys)
    QTRY_COMPARE(log.seeks, (QList<qlonglong>{0, 1500000, 800000, 2800000}));
    emit set.engine->OnNotifyInputTimecode(0, 0, 2, 90);   // close to where it was: no jump
    QTest::qWait(50);
    QCOMPARE(log.seeks.size(), 4);
}

void TstMpris::badCalls()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    const QDBusObjectPath anyId("/org/orlix/track/1");
    // Taken before the calls below, because the refused volume must leave the slider where it was.
    const int volume = Form3->SlideBar1->position();
    const struct {
        const char* what;
        QDBusMessage reply;
    } refused[] = {
        {"Seek with a string", c.call(kPlayer, "Seek", {QString("far")})},
        {"Seek with no offset", c.call(kPlayer, "Seek")},
        {"SetPosition, arguments swapped", c.call(kPlayer, "SetPosition", {qlonglong(5), QVariant::fromValue(anyId)})},
        {"SetPosition with a string for a path", c.call(kPlayer, "SetPosition", {QString("/x"), qlonglong(5)})},
        {"an unknown method", c.call(kPlayer, "FastForward")},
        {"OpenUri with a number", c.call(kPlayer, "OpenUri", {42})},
        {"Volume as a string", c.set("Volume", QString("loud"))},
        {"a read-only property", c.set("PlaybackStatus", QString("Playing"))},
    };
    // Each call was made while the table was being filled, so this loop just checks that the
    // replies are errors.
    for (const auto& r : refused)
        QVERIFY2(r.reply.type() == QDBusMessage::ErrorMessage, r.what);
    QCOMPARE(Form3->SlideBar1->position(), volume);

    // A burst: thousands of calls, answered in order, ending as the same presses would.
    set.engine->take();
    // Sent without waiting for replies, so the calls pile up at the service as they would from a
    // client in a hurry.
    QList<QDBusPendingCall> pending;
    for (int i = 0; i < 2000; ++i)
        pending << c.bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kPlayer, "PlayPause"));
    // The offsets alternate between -100000 and 100000, starting with the negative one. From the
    // start of the song the place moves between 0 and 100 ms, so no seek runs past the end and
    // changes the song.
    for (int i = 0; i < 1000; ++i)
        pending << c.bus.asyncCall(QDBusMessage::createMethodCall(kService, kPath, kPlayer, "Seek")
                                   << qlonglong(i % 2 ? 100000 : -100000));
    // The wait runs the event loop, which the service needs to answer and the client to receive
    // the replies.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(pending.begin(), pending.end(), [](const QDBusPendingCall& p) { return p.isFinished(); }),
                             30000);
    for (const QDBusPendingCall& p : pending)
        QVERIFY(!p.isError());
    const QStringList calls = set.engine->take();
    // Starting from stopped, odd calls play and even calls pause, so 2000 calls give 1000 of each
    // and end paused.
    QCOMPARE(calls.count("Play"), 1000);
    QCOMPARE(calls.count("Pause"), 1000);
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Paused"));
}

void TstMpris::openUri()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    const QByteArray odd = QFile::encodeName(songs.path()) + "/new song \xe9.mp3";
    // made by its bytes: a name that is not UTF-8 does not survive QString
    ::unlink(odd.constData());
    QCOMPARE(::link(QFile::encodeName(second).constData(), odd.constData()), 0);
    const QString uri = "file://" + QString::fromLatin1(odd.toPercentEncoding("/"));
    set.engine->take();
    QCOMPARE(c.call(kPlayer, "OpenUri", {uri}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Form1->list->count(), 4);
    QCOMPARE(Form1->list->itemText(3), odd);   // the URI's bytes, not a re-encoding
    QCOMPARE(Form1->list->selectedIndex(), 3);
    const QStringList calls = set.engine->take();
    QVERIFY2(calls.contains("InputOpen " + QString::fromLocal8Bit(odd)) && calls.contains("Play"),
             qPrintable(calls.join(" | ")));
    emit set.engine->OnNotifyInputLength(3000);
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Playing"));

    // what the command line refuses is refused here too, and nothing is added
    const QString folder = "file://" + QString::fromLatin1(QFile::encodeName(songs.path()).toPercentEncoding("/"));
    for (const QString& bad : {folder + "/missing.mp3", folder + "/a%0Ab.mp3", QString("file:///dev/null")})
        QVERIFY2(c.call(kPlayer, "OpenUri", {bad}).type() == QDBusMessage::ErrorMessage, qPrintable(bad));
    for (const char* bad : {"ftp://example.com/a.mp3", "http://", "https://exa mple.com/live", "file:relative.mp3",
                            "file://otherhost/a.mp3", "", "not a uri"})
        QVERIFY2(c.call(kPlayer, "OpenUri", {QString(bad)}).type() == QDBusMessage::ErrorMessage, bad);
    QCOMPARE(Form1->list->count(), 4);
    // A folder adds the songs below it, and the first of them plays.
    QCOMPARE(c.call(kPlayer, "OpenUri", {folder}).type(), QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!Form1->adding());
    QVERIFY(Form1->list->count() > 4);
    QCOMPARE(Form1->list->selectedIndex(), 4);
}

// A station's address opens as it was given; what the station sends is the
// track: "Artist - Title" split, its name as the album, each change told.
void TstMpris::stationTitles()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    SignalLog log(c.bus);
    const QString url = "https://radio.example:8443/live?x=1";
    set.engine->take();
    QCOMPARE(c.call(kPlayer, "OpenUri", {url}).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(Form1->list->count(), 4);
    QCOMPARE(Form1->list->itemText(3), url.toUtf8());
    const QStringList calls = set.engine->take();
    QVERIFY2(calls.contains("InputOpen " + url) && calls.contains("Play"), qPrintable(calls.join(" | ")));
    QVariantMap m = c.metadata();
    QCOMPARE(m.value("xesam:url").toString(), url);
    QCOMPARE(m.value("xesam:title").toString(), url);   // until the station names itself
    QVERIFY(!m.contains("mpris:length"));

    emit set.engine->OnNotifyStreamNews("", "", 0, 30);   // filling: nothing new to tell
    emit set.engine->OnNotifyStreamNews("", "Radio Example", 128, -1);
    QTRY_VERIFY(!log.changes.isEmpty() && log.changes.last().contains("Metadata"));
    m = c.metadata();
    QCOMPARE(m.value("xesam:title").toString(), QString("Radio Example"));
    QCOMPARE(m.value("xesam:album").toString(), QString("Radio Example"));
    QCOMPARE(c.get(kPlayer, "PlaybackStatus").toString(), QString("Playing"));

    const struct {
        const char* sent;
        QString title;
        QStringList artist;
    } titles[] = {
        {"The Band - A Song - Live", "A Song - Live", {"The Band"}},
        {"Only a title", "Only a title", {}},
        {" - Untitled", " - Untitled", {}},   // no artist before the dash: the text as sent
    };
    for (const auto& t : titles) {
        log.changes.clear();
        emit set.engine->OnNotifyStreamNews(QString::fromUtf8(t.sent), "Radio Example", 128, -1);
        QTRY_VERIFY2(!log.changes.isEmpty(), t.sent);
        const QVariantMap told = qdbus_cast<QVariantMap>(log.changes.last().value("Metadata"));
        QCOMPARE(told.value("xesam:title").toString(), t.title);
        QCOMPARE(told.value("xesam:artist").toStringList(), t.artist);
        QCOMPARE(told.value("xesam:album").toString(), QString("Radio Example"));
        QCOMPARE(c.metadata().value("xesam:title").toString(), t.title);
        QCOMPARE(Form2->scrol1->caption(), QByteArray(t.sent));
    }
    // the same news again, or a new bit rate only, is no new track
    log.changes.clear();
    emit set.engine->OnNotifyStreamNews(" - Untitled", "Radio Example", 96, -1);
    QTest::qWait(50);
    for (const QVariantMap& ch : log.changes)
        QVERIFY(!ch.contains("Metadata"));
    // nowhere to seek in a station
    c.call(kPlayer, "Seek", {qlonglong(5000000)});
    QVERIFY(!set.engine->take().join(" ").contains("InputSeek"));
}

void TstMpris::raiseAndQuit()
{
    harness::WindowSet set(list());
    QVERIFY(StartMediaControls());
    Client c;
    // Hidden first, so that being visible afterwards can only come from Raise.
    Form2->hide();
    c.call(kRoot, "Raise");
    QVERIFY(Form2->isVisible());
    set.engine->take();
    Form1->list->selectItem(2);
    QCOMPARE(c.call(kRoot, "Quit").type(), QDBusMessage::ReplyMessage);
    // Looks at the record without emptying it, since the check is repeated until the Stop turns
    // up; quitting goes on after the reply was sent.
    QTRY_VERIFY(set.engine->calls.contains("Stop"));   // as the close button: stop, then save
    // The saved file must hold the same three songs byte for byte, in the order they had.
    QCOMPARE(harness::slurp(set.listPath), list());
    // Entry 2 was selected before quitting, and the stop has put the selection back to the first
    // entry.
    QCOMPARE(Form1->list->selectedIndex(), 0);
}

// Without a session bus: no service, one line on stderr, the player works.
// ctest runs this one alone with a bus address that leads nowhere.
void TstMpris::noSessionBus()
{
    // The other tests need a bus and this one needs its absence, so in a run with a bus it is
    // skipped.
    if (QDBusConnection::sessionBus().isConnected())
        QSKIP("there is a session bus");
    harness::WindowSet set(list());
    // Has to be announced before the call that prints it. The test also fails if the warning does
    // not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no D-Bus session bus"));
    QVERIFY(!StartMediaControls());
    set.engine->take();
    click(Form2->ImgBtn5);
    // The first command after the press is Play, so the failed start of the service has left the
    // buttons working.
    QCOMPARE(set.engine->take().first(), QString("Play"));
}

QTEST_MAIN(TstMpris)
#include "tst_mpris.moc"
