// The session kept between runs: each setting read on its own, window places
// brought back onto the screens, the song last played opened again, and the
// list and settings written as they change.
#include "RecordingPlayer.h"
#include "core/Equalizer.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "core/PlaylistFile.h"
#include "session/PlaceFile.h"
#include "session/ScreenFit.h"
#include "session/Session.h"
#include "session/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using orlix::settings::Values;

namespace {

QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Replaces what the file held. A short write counts as a failure, and the file is closed on
// return, so the code under test finds all the bytes.
bool spill(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Flattens the values to "key=value" lines so that a failed comparison prints readably. The type
// is lost on the way: the number 1 and the text "1" look the same here. Lines come in the map's
// order, which the expected lists follow by key: mixer/soon stands before volume/pcm even where
// the file has [volume] first.
QStringList shown(const Values& v)
{
    QStringList out;
    for (auto it = v.begin(); it != v.end(); ++it)
        out << it.key() + "=" + it.value().toString();
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, on one object, and calls a slot
// ending in _data first to fill the rows of its test. All tests share dir, so each takes file
// names of its own in it; the two that check or depend on what lies beside the settings file make
// a folder of their own instead.
class TestSession : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void eachValueIsReadOnItsOwn_data();
    void eachValueIsReadOnItsOwn();
    void writtenWholeAndReadBack();
    void placesComeBackOnScreen_data();
    void placesComeBackOnScreen();
    void placesKeptOnlyWhereThePlatformKnowsThem_data();
    void placesKeptOnlyWhereThePlatformKnowsThem();
    void resume_data();
    void resume();
    void listAndSettingsSavedAsTheyChange();
    void equalizerKeptThroughTheCore();
    void unreadableSettingsAreNeverWrittenOver();
    void onlyOurOwnFileIsWrittenOver_data();
    void onlyOurOwnFileIsWrittenOver();
    void aWindowsOwnSettingKept();
    void thePlaceWhilePlayingGoesToItsOwnFile();
};

// Each row gives the file's bytes, the values that must survive, whether the file may be written
// over, and how many complaints are made. One damaged value costs only itself and leaves the file
// writable; a file that is not plainly settings yields nothing, is not writable and earns a single
// complaint.
void TestSession::eachValueIsReadOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("content");   // "<folder>": a folder in its place, "<none>": no file
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<int>("complaints");
    QTest::newRow("no file") << QByteArray("<none>") << QStringList{} << true << 0;
    QTest::newRow("empty") << QByteArray() << QStringList{} << true << 0;
    QTest::newRow("a folder") << QByteArray("<folder>") << QStringList{} << false << 1;
    // The literal is split after \x7f because the E that follows is a hex digit and would be taken
    // into the escape. The length is given because the zero bytes would otherwise end the array
    // early.
    QTest::newRow("binary junk") << QByteArray("\x7f" "ELF\x02\x01\x00\x00[volume]\nmaster=10\n", 22) << QStringList{}
                                 << false << 1;
    QTest::newRow("not text") << QByteArray("[volume]\nmaster=\xff\xfe\n") << QStringList{} << false << 1;
    // Three of the five values are out of range (master, pcm and player/x), so three complaints;
    // balance and y, which stand between and after them, are still taken.
    QTest::newRow("huge and negative values beside good ones")
        << QByteArray("[volume]\nmaster=99999999999\npcm=-5\nbalance=40\n[player]\nx=-99999999\ny=10\n")
        << QStringList{"player/y=10", "volume/balance=40"} << true << 3;
    // Numbers are plain digits: "1e3" is refused, not read as 1000. Switches are words in the file
    // and numbers in memory, so playing=true comes back as 1. The other four lines make the four
    // complaints.
    QTest::newRow("words where numbers go")
        << QByteArray("[volume]\nmuted=perhaps\nmaster=loud\nbalance=1e3\n[playback]\npath=zz\nplaying=true\n")
        << QStringList{"playback/playing=1"} << true << 4;
    QTest::newRow("entries shown: three ways only")
        << QByteArray("[playlist]\nentries=3\n[volume]\nmaster=5\n") << QStringList{"volume/master=5"} << true << 1;
    QTest::newRow("entries shown as file names") << QByteArray("[playlist]\nentries=1\n")
                                                << QStringList{"playlist/entries=1"} << true << 0;
    QTest::newRow("skin names: plain file names only")
        << QByteArray("[skin]\nname=My Skin-2.1_b\n") << QStringList{"skin/name=My Skin-2.1_b"} << true << 0;
    QTest::newRow("skin names leading elsewhere or too long are left out")
        << QByteArray("[skin]\nname=../../etc\n") << QStringList{} << true << 1;
    QTest::newRow("a skin name of 65 letters") << QByteArray("[skin]\nname=" + QByteArray(65, 'a') + "\n")
                                               << QStringList{} << true << 1;
    QTest::newRow("a hidden skin name") << QByteArray("[skin]\nname=.hidden\n") << QStringList{} << true << 1;
    // The comma in the name must not split it into a list. The word "follow" is held as -1 and
    // "device" as 0, so both stay apart from a rate in hertz.
    QTest::newRow("output: a device's name as listed, commas and all; the rate by word")
        << QByteArray("[output]\ndevice=HDA Intel PCH, ALC3232 Analog\nrate=follow\n")
        << QStringList{"output/device=HDA Intel PCH, ALC3232 Analog", "output/rate=-1"} << true << 0;
    // The file holds the name in quotes with its inner quotes escaped by backslashes; reading must
    // take off the outer pair and undo the escapes.
    QTest::newRow("output: a quoted name, the rate in hertz")
        << QByteArray("[output]\ndevice=\"B\xc3\xbcro \\\"Lautsprecher\\\"\"\nrate=48000\n")
        << QStringList{"output/device=B\xc3\xbcro \"Lautsprecher\"", "output/rate=48000"} << true << 0;
    QTest::newRow("output: the device's own rate") << QByteArray("[output]\nrate=device\n")
                                                  << QStringList{"output/rate=0"} << true << 0;
    // A name of 257 bytes is too long and "fast" is no rate: two complaints, while pcm in the next
    // section is read as usual.
    QTest::newRow("output: damaged values fall out each on its own")
        << QByteArray("[output]\ndevice=" + QByteArray(257, 'x') + "\nrate=fast\n[volume]\npcm=3\n")
        << QStringList{"volume/pcm=3"} << true << 2;
    QTest::newRow("output: rates past what a device runs at")
        << QByteArray("[output]\nrate=7999\ndevice=Desk\n") << QStringList{"output/device=Desk"} << true << 1;
    // The file holds a backslash and a t, which become a tab only once the escapes are undone, so
    // the check for control characters has to come after that. The rate 768001 is the second
    // complaint.
    QTest::newRow("output: a name with a control character")
        << QByteArray("[output]\ndevice=\"a\\tb\"\nrate=768001\n") << QStringList{} << true << 2;
    QTest::newRow("the output's format") << QByteArray("[output]\nformat=s32\n") << QStringList{"output/format=s32"}
                                         << true << 0;
    QTest::newRow("a damaged output format falls back on its own")
        << QByteArray("[output]\nformat=f64\n[volume]\npcm=3\n") << QStringList{"volume/pcm=3"} << true << 1;
    // A section that is not ours marks the whole file as somebody else's: even the good pcm=0 is
    // not taken, and the file may not be written.
    QTest::newRow("a section of another program") << QByteArray("[later]\nthing=1\n[volume]\npcm=0\n")
                                                 << QStringList{} << false << 1;
    // A line is split at its first "=" and the blanks around both parts are dropped, so "later = a
    // b=c " gives the value "a b=c". Keys like this are carried along without complaint, so that a
    // later write does not lose them.
    QTest::newRow("unknown keys in our sections kept as they stand")
        << QByteArray("[volume]\npcm=0\nlater = a b=c \n[mixer]\nsoon=1\n")
        << QStringList{"mixer/soon=1", "volume/later=a b=c", "volume/pcm=0"} << true << 0;
}

// The path is built from the row's name, so no row finds a file left by another; "no file" depends
// on that.
void TestSession::eachValueIsReadOnItsOwn()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, kept);
    QFETCH(bool, writable);
    QFETCH(int, complaints);
    const QString path = dir.filePath(QString("read-%1.conf").arg(QTest::currentDataTag()));
    if (content == "<folder>")
        QVERIFY(QDir().mkpath(path));
    else if (content != "<none>")
        QVERIFY(spill(path, content));
    // Starts as the opposite of what is expected, so the check fails if read() leaves the flag
    // unset.
    bool canWrite = !writable;
    QStringList said;
    const Values v = orlix::settings::read(path, &canWrite, &said);
    QCOMPARE(shown(v), kept);
    QCOMPARE(canWrite, writable);
    QCOMPARE(said.size(), complaints);
    for (const QString& line : said)
        QVERIFY2(line.contains(path), qPrintable(line));   // each says which file
}

// Picks values that a careless writer would spoil: zero, negatives, and text with quotes,
// semicolons, commas, brackets, "=", backslashes and non-ASCII letters. The folders in the path do
// not exist yet, so write() has to make them.
void TestSession::writtenWholeAndReadBack()
{
    Values v;
    v["volume/master"] = qint64(37);
    v["volume/muted"] = qint64(1);
    v["equalizer/band16"] = qint64(0);
    v["player/x"] = qint64(-24);
    v["playlist/entries"] = qint64(2);
    v["playback/path"] = QByteArray("/music/a \"b\"; c=d,e\\f\xc3\xa9.mp3");
    // One millisecond short of 100 hours: 100 * 3600 * 1000 - 1.
    v["playback/position"] = qint64(359999999);
    v["skin/name"] = QByteArray("ember");
    v["output/device"] = QByteArray("Dock, \"USB\" \\ Audio \xc3\xa9; [x]=y");
    v["output/rate"] = qint64(-1);
    const QString path = dir.filePath("new/folder/orlix.conf");
    QString error;
    QVERIFY(orlix::settings::write(path, v, &error));
    bool writable = false;
    QStringList said;
    const Values back = orlix::settings::read(path, &writable, &said);
    QCOMPARE(shown(back), shown(v));
    QVERIFY(said.isEmpty());
    QCOMPARE(QDir(dir.filePath("new/folder")).entryList(QDir::Files), QStringList{"orlix.conf"});   // no leftovers
}

// Each row is a window's kept rectangle, the screens there are now, and where its top left corner
// must end up. A window that can still be reached stays where it was; otherwise it is moved only
// as far as needed, each direction on its own.
void TestSession::placesComeBackOnScreen_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("place");
    const QList<QRect> one{{0, 0, 1280, 1024}};
    const QList<QRect> two{{0, 0, 1280, 1024}, {1280, 0, 1920, 1080}};
    QTest::newRow("on the screen") << QRect(100, 100, 400, 200) << one << QPoint(100, 100);
    // Pulled back until its far edges meet the screen's: 1280 - 400 = 880 across and 1024 - 200 =
    // 824 down.
    QTest::newRow("far off") << QRect(5000, 5000, 400, 200) << one << QPoint(880, 824);
    QTest::newRow("top above the screen") << QRect(100, -50, 400, 200) << one << QPoint(100, 0);
    QTest::newRow("partly off, its top still in reach") << QRect(-20, 100, 400, 200) << one << QPoint(-20, 100);
    // Only 30 pixels of the width are left on the screen (400 - 370), too few to take hold of, so
    // it goes to the left edge. The row before has 380 left and is not touched.
    QTest::newRow("too little of its top on the screen") << QRect(-370, 100, 400, 200) << one << QPoint(0, 100);
    // Only x is off the one screen, so it becomes 880 while y stays at 300. With the second screen
    // there, the same window is left alone in the next row.
    QTest::newRow("its monitor unplugged") << QRect(2000, 300, 400, 200) << one << QPoint(880, 300);
    QTest::newRow("on the second monitor") << QRect(2000, 300, 400, 200) << two << QPoint(2000, 300);
    // The second screen ends at 1080, so 5 rows of the window show, fewer than the 14 the test
    // passes in. It moves up to 1080 - 200 = 880 and keeps its x, which that screen covers.
    QTest::newRow("below the smaller monitor") << QRect(2000, 1075, 400, 200) << two << QPoint(2000, 880);
    // With nothing to fit to, the place is handed back as it is.
    QTest::newRow("no screens") << QRect(5000, 5000, 400, 200) << QList<QRect>{} << QPoint(5000, 5000);
}

void TestSession::placesComeBackOnScreen()
{
    QFETCH(QRect, window);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, place);
    QCOMPARE(orlix::fitOnScreens(window, screens, 14), place);
}

// On a native Wayland session a window cannot be placed nor tell where it
// is: the kept places are neither used nor written over; what is shown,
// the levels and the rest are kept as on X11.
void TestSession::placesKeptOnlyWhereThePlatformKnowsThem_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("placed");
    QTest::newRow("X11") << "xcb" << true;
    QTest::newRow("offscreen") << "offscreen" << true;
    QTest::newRow("Wayland") << "wayland" << false;
    QTest::newRow("Wayland, EGL") << "wayland-egl" << false;
}

// One start and one close for each platform name. The name is handed to the session, so both cases
// run whatever platform the test itself is on, and it is set before load() and apply().
void TestSession::placesKeptOnlyWhereThePlatformKnowsThem()
{
    QFETCH(QString, platform);
    QFETCH(bool, placed);
    const QString conf = dir.filePath("places-" + platform + ".conf");
    Values v;
    v["player/x"] = qint64(300);
    v["player/y"] = qint64(200);
    v["mixer/x"] = qint64(40);
    v["mixer/y"] = qint64(60);
    v["mixer/shown"] = qint64(0);
    v["volume/master"] = qint64(40);
    QString error;
    QVERIFY(orlix::settings::write(conf, v, &error));

    RecordingPlayer engine;
    orlix::Player player(&engine);
    QWidget playerWindow, mixer;
    playerWindow.resize(100, 50);
    mixer.resize(100, 50);
    // A starting place that differs from the kept ones, so that a window apply() left alone can be
    // told from one it moved.
    playerWindow.move(10, 10);
    mixer.move(10, 10);
    orlix::Session session(&player, conf, QString());
    session.setPlatform(platform);
    session.load();
    session.apply({{"player", &playerWindow, false}, {"mixer", &mixer, true}});
    QCOMPARE(playerWindow.pos(), placed ? QPoint(300, 200) : QPoint(10, 10));
    QCOMPARE(mixer.pos(), placed ? QPoint(40, 60) : QPoint(10, 10));
    QCOMPARE(player.volume()->level(orlix::Volume::Master), 40);

    // Where a Wayland compositor put them, the windows read 0,0.
    playerWindow.move(0, 0);
    // Both windows now read 0,0. Where places are known that is saved as a real move; on Wayland
    // the file must still say 300,200 and 40,60 afterwards.
    mixer.move(0, 0);
    mixer.show();
    player.volume()->setLevel(orlix::Volume::Master, 55);
    session.close();
    bool writable = false;
    QStringList complaints;
    const Values saved = orlix::settings::read(conf, &writable, &complaints);
    QCOMPARE(saved.value("player/x").toLongLong(), placed ? 0 : 300);
    QCOMPARE(saved.value("player/y").toLongLong(), placed ? 0 : 200);
    QCOMPARE(saved.value("mixer/x").toLongLong(), placed ? 0 : 40);
    QCOMPARE(saved.value("mixer/y").toLongLong(), placed ? 0 : 60);
    // Kept on every platform: the file said 0 and the window has been shown since. The same goes
    // for the level, 40 in the file and 55 at the close.
    QCOMPARE(saved.value("mixer/shown").toLongLong(), 1);
    QCOMPARE(saved.value("volume/master").toLongLong(), 55);
}

// Each row gives the playback values in the file, what the engine reports afterwards, and the
// exact calls the engine must have seen. The seek carries the length as its second number, so it
// can only follow the engine's report of it.
void TestSession::resume_data()
{
    QTest::addColumn<QString>("saved");   // current, song, position, playing, selected
    QTest::addColumn<QString>("after");   // "length N" or "fail": what the engine reports
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("selected");
    QTest::newRow("first start") << "" << "" << QStringList{} << 0;
    QTest::newRow("second song at 3 s, playing")
        << "1 b 3000 1 1" << "length 10000" << QStringList{"InputOpen b", "InputSeek 3000 10000", "Play"} << 1;
    // Song a is already open from start-up, so it is not opened again: only the seek is sent, and
    // no Play since it was stopped. The selection is brought back apart from the current song,
    // here 2 against 0.
    QTest::newRow("first song at 2 s, stopped, another selected")
        << "0 a 2000 0 2" << "length 10000" << QStringList{"InputSeek 2000 10000"} << 2;
    // A place of 0 needs no seek and so no length: the song is opened and played at once.
    QTest::newRow("third song from its start, playing") << "2 c 0 1 2" << "" << QStringList{"InputOpen c", "Play"} << 2;
    QTest::newRow("the song is gone") << "1 gone 3000 1 1" << "" << QStringList{} << 0;
    // Place 1 in the list holds b, not the c that was saved. Number and path must agree, or
    // nothing is resumed and the selection stays on the first song.
    QTest::newRow("the list was changed elsewhere") << "1 c 3000 1 1" << "" << QStringList{} << 0;
    // 20000 lies past the reported length of 10000, so instead of a seek the first song is opened.
    // It plays, because the saved state was playing, and the selection goes to 0 rather than the
    // saved 1.
    QTest::newRow("the place past its end: the start of the list")
        << "1 b 20000 1 1" << "length 10000" << QStringList{"InputOpen b", "InputOpen a", "Play"} << 0;
    // The same way back after a failed open, but without Play, as the saved state was stopped.
    QTest::newRow("the song cannot be opened: the start of the list")
        << "1 b 3000 0 1" << "fail" << QStringList{"InputOpen b", "InputOpen a"} << 0;
}

void TestSession::resume()
{
    QFETCH(QString, saved);
    QFETCH(QString, after);
    QFETCH(QStringList, calls);
    QFETCH(int, selected);
    // Paths are short names in a folder of their own, so calls read plainly.
    QVERIFY(QDir::setCurrent(dir.path()));
    for (const char* song : {"a", "b", "c"})
        QVERIFY(spill(dir.filePath(song), "song"));
    Values v;
    const QStringList s = saved.split(' ', Qt::SkipEmptyParts);
    if (!s.isEmpty()) {
        // The five words of a row, in the order given at the column. In the "first start" row
        // there are none, so the settings are written without any playback values.
        v["playback/current"] = s[0].toLongLong();
        v["playback/path"] = s[1].toUtf8();
        v["playback/position"] = s[2].toLongLong();
        v["playback/playing"] = s[3].toLongLong();
        v["playback/selected"] = s[4].toLongLong();
    }
    const QString conf = dir.filePath("resume.conf");
    QString error;
    QVERIFY(orlix::settings::write(conf, v, &error));

    RecordingPlayer engine;
    orlix::Player player(&engine);
    player.playlist()->append({"a", "b", "c"});
    player.playlist()->select(0);
    player.transport()->Open(0);   // as the playlist window does at start-up
    // Forgets the calls made by the start-up above, so that only those of the session are
    // compared.
    engine.calls.clear();
    orlix::Session session(&player, conf, QString());
    session.load();
    session.apply({});
    session.resume();
    // The engine here reports nothing by itself, so the test sends its signals by hand, after
    // resume() has asked for the song. The calls are compared straight after, so the session has
    // to act within the signal.
    if (after.startsWith("length"))
        emit engine.OnNotifyInputLength(after.section(' ', 1).toLongLong());
    else if (after == "fail")
        emit engine.OnNotifyInputError(player.transport()->openedPath(), "cannot open");
    QCOMPARE(engine.calls, calls);
    QCOMPARE(player.playlist()->selected(), selected);
    session.close();
}

void TestSession::listAndSettingsSavedAsTheyChange()
{
    const QString list = dir.filePath("saved/list.txt");
    const QString conf = dir.filePath("saved/orlix.conf");
    RecordingPlayer engine;
    orlix::Player player(&engine);
    // From here on the session follows the player: edits are written after a short pause rather
    // than one by one, and close() ends the watching.
    auto session = std::make_unique<orlix::Session>(&player, conf, list);
    session->load();
    session->apply({});
    // A burst of edits: written once they settle, as they stand then.
    player.playlist()->append({"/m/a.mp3", "/m/b.mp3"});
    player.playlist()->insert(0, {"/m/c.mp3"});
    // The list was c, a, b after the insert, so this takes out a and leaves c, b.
    player.playlist()->remove(1);
    player.volume()->setLevel(orlix::Volume::Master, 37);
    QTRY_COMPARE_WITH_TIMEOUT(slurp(list), QByteArray("/m/c.mp3\r\n/m/b.mp3\r\n"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(slurp(conf).contains("master=37"), 3000);

    // The close takes the settings as they stand at once; an edit not yet
    // written is left to the close's own write, so no older list can land
    // after it.
    player.playlist()->append({"/m/d.mp3"});
    player.volume()->setMuted(true);
    session->close();
    QVERIFY(slurp(conf).contains("muted=true"));
    // Edits after the close must reach neither file. The wait below is longer than the pause
    // before a write, so a write still pending would show. The list on disk stays at c and b,
    // without d, which was waiting when the session closed, and without e.
    player.playlist()->append({"/m/e.mp3"});
    player.volume()->setLevel(orlix::Volume::Pcm, 5);
    QTest::qWait(1500);
    QCOMPARE(slurp(list), QByteArray("/m/c.mp3\r\n/m/b.mp3\r\n"));
    QVERIFY(!slurp(conf).contains("pcm=5"));
}

// The equalizer is kept through the core's owner, with no window: the kept
// bands and switch come back to it (and so to the engine), a change to it
// is saved, and the bands not kept stay flat.
void TestSession::equalizerKeptThroughTheCore()
{
    const QString conf = dir.filePath("eq/orlix.conf");
    Values kept;
    // Keys count the bands from 1, the core and the engine from 0: band3 in the file is band(2)
    // and left[2], and setBand(15) is saved as band16.
    kept["equalizer/band3"] = qint64(80);
    kept["equalizer/on"] = qint64(1);
    QString error;
    QVERIFY(orlix::settings::write(conf, kept, &error));
    RecordingPlayer engine;
    orlix::Player player(&engine);
    orlix::Session session(&player, conf, QString());
    session.load();
    session.apply({});
    orlix::Equalizer* eq = player.equalizer();
    QCOMPARE(eq->band(2), 80);
    QVERIFY(eq->on());
    QVERIFY(!engine.lastEqualizerNull);
    QCOMPARE(int(engine.lastEqualizer.left[2]), 80);
    eq->setBand(15, 10);
    QTRY_VERIFY_WITH_TIMEOUT(slurp(conf).contains("band16=10"), 3000);
    const Values saved = session.snapshot();
    // The snapshot holds all 16 bands, though the file named only one: 80 for the third, 10 for
    // the last, and 50, the flat middle, for the rest.
    for (int i = 1; i <= 16; ++i)
        QCOMPARE(saved.value(QString("equalizer/band%1").arg(i)).toLongLong(), i == 3 ? 80 : i == 16 ? 10 : 50);
    QCOMPARE(saved.value("equalizer/on").toLongLong(), 1);
    eq->setOn(false);
    QTRY_VERIFY_WITH_TIMEOUT(slurp(conf).contains("on=false"), 3000);
    session.close();
}

void TestSession::unreadableSettingsAreNeverWrittenOver()
{
    const QString conf = dir.filePath("junk.conf");
    const QByteArray junk("\x00\x01\x02[volume]\nmaster=3\n", 21);
    // The length is given because the first byte is zero and would otherwise make the array empty.
    QVERIFY(spill(conf, junk));
    RecordingPlayer engine;
    orlix::Player player(&engine);
    orlix::Session session(&player, conf, QString());
    session.load();
    session.apply({});
    QCOMPARE(player.volume()->level(orlix::Volume::Master), 100);   // as at a first start
    player.volume()->setLevel(orlix::Volume::Master, 20);
    // Long enough for the write that the changed level would normally bring about. The close after
    // it is the second chance to write, and the file must outlast both.
    QTest::qWait(1300);
    session.close();
    QCOMPARE(slurp(conf), junk);
}

// What the session writes over at its close: only a file plainly its own
// (empty, or our sections and keys, unknown keys kept), through a link only
// to a regular file that is there. Anything else stays byte for byte.
void TestSession::onlyOurOwnFileIsWrittenOver_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("link");   // "": the file itself; "to": a link to it; "dangling": to nothing
    QTest::addColumn<QByteArrayList>("written");   // empty: left as it was; else lines the new file holds
    // Prose of at least 12 KB in which each line also holds "volume = loud", so that a stray "key
    // = value" is not enough to make a file ours.
    QByteArray note;
    for (int i = 0; note.size() < 12 * 1024; ++i)
        note += "Remember to buy milk, day " + QByteArray::number(i) + ". volume = loud\n";
    QByteArray manyUnknown("[volume]\nmaster=50\n");
    // Every section here is ours and a single key is known; the sheer number of unknown ones is
    // what makes the file be left alone.
    for (int i = 0; i < 40000; ++i)
        manyUnknown += "k" + QByteArray::number(i) + "=precious\n";
    // A real [volume] section follows the prose, yet one look-alike section does not make the file
    // ours.
    const QByteArray readme("# Orlix\n\nA small skinned music player.\n\n[volume]\nmaster=10\n");
    const QByteArray foreign("[other]\nkey=precious\n");
    QTest::newRow("a README") << readme << "" << QByteArrayList{};
    QTest::newRow("a 12 KB note") << note << "" << QByteArrayList{};
    QTest::newRow("another program's INI") << foreign << "" << QByteArrayList{};
    QTest::newRow("a link to a README") << readme << "to" << QByteArrayList{};
    QTest::newRow("a link to another program's INI") << foreign << "to" << QByteArrayList{};
    QTest::newRow("a comment in our own file") << QByteArray("; mine\n[volume]\nmaster=10\n") << ""
                                               << QByteArrayList{};
    QTest::newRow("40 000 unknown keys") << manyUnknown << "" << QByteArrayList{};
    QTest::newRow("a link to nothing") << QByteArray() << "dangling" << QByteArrayList{};
    QTest::newRow("empty") << QByteArray() << "" << QByteArrayList{"[volume]", "master=20"};
    // Only master changes, 10 to 20. The keys not known here must come back as the same whole
    // lines, in whichever of our sections they stood.
    QTest::newRow("ours, with keys this build does not know")
        << QByteArray("[volume]\nmaster=10\nlater=a b\n[playback]\nqueue=1,2,3\n[equalizer]\non=true\n") << ""
        << QByteArrayList{"master=20", "later=a b", "queue=1,2,3", "on=true"};
    QTest::newRow("a link to our own file") << QByteArray("[volume]\nmaster=10\n") << "to"
                                            << QByteArrayList{"master=20"};
}

// Asks twice: read() must say beforehand whether the file may be written, and a whole session with
// a changed level must then keep to it. The folder is made anew for each row, since its full
// listing is compared.
void TestSession::onlyOurOwnFileIsWrittenOver()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, link);
    QFETCH(QByteArrayList, written);
    QTemporaryDir here;
    const QString conf = here.filePath("orlix.conf");
    const QString target = here.filePath("elsewhere/file.txt");
    if (link.isEmpty()) {
        QVERIFY(spill(conf, content));
    } else {
        QVERIFY(QDir().mkpath(here.filePath("elsewhere")));
        if (link == "to")
            QVERIFY(spill(target, content));
        // Makes conf a link to target. For "dangling" the folder is there but the file is not, so
        // a write through the link would create it and show in the listing further down.
        QVERIFY(QFile::link(target, conf));
    }
    bool writable = false;
    QStringList said;
    orlix::settings::read(conf, &writable, &said);
    QCOMPARE(writable, !written.isEmpty());
    // One complaint for the whole file, even where 40 000 keys are unknown.
    QCOMPARE(said.size(), written.isEmpty() ? 1 : 0);   // said once

    RecordingPlayer engine;
    orlix::Player player(&engine);
    orlix::Session session(&player, conf, QString());
    session.load();
    session.apply({});
    player.volume()->setLevel(orlix::Volume::Master, 20);
    session.close();   // writes the settings at once
    // A link must still be a link after the close: the new settings go into the file it points to
    // and do not take the link's place.
    QCOMPARE(QFileInfo(conf).isSymLink(), !link.isEmpty());
    // Nothing else made, nor the target of a link to nothing; the place in
    // the song beside the settings only when they are ours.
    const QStringList beside = written.isEmpty() ? QStringList{"orlix.conf"} : QStringList{"orlix.conf", "orlix.place"};
    // QDir::System is needed for the listing to include a link whose target does not exist.
    QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::System), beside);
    if (!link.isEmpty())
        QCOMPARE(QDir(here.filePath("elsewhere")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 link == "to" ? QStringList{"file.txt"} : QStringList{});
    if (link == "dangling")
        return;
    const QByteArray now = slurp(link.isEmpty() ? conf : target);
    if (written.isEmpty()) {
        QVERIFY(now == content);
    } else {
        const QByteArrayList lines = now.split('\n');
        // Whole lines are compared, so "master=20" is not satisfied by a longer line that contains
        // it.
        for (const QByteArray& line : written)
            QVERIFY2(lines.contains(line), line.constData());
    }
}

// A window's own setting: set from the file at start, saved as it changes.
void TestSession::aWindowsOwnSettingKept()
{
    const QString conf = dir.filePath("own.conf");
    QVERIFY(spill(conf, "[playlist]\nentries=1\n"));
    RecordingPlayer engine;
    orlix::Player player(&engine);
    orlix::Session session(&player, conf, QString());
    session.load();
    session.apply({});
    qint64 shownAs = 0;
    // keep() hands the value from the file to the setter at once, which is why shownAs is 1 on the
    // next line. Later saves ask the getter, so the window changes its own value first and then
    // calls keptChanged().
    session.keep("playlist/entries", [&] { return shownAs; }, [&](qint64 v) { shownAs = v; });
    QCOMPARE(shownAs, qint64(1));
    shownAs = 2;
    session.keptChanged();
    QTRY_VERIFY_WITH_TIMEOUT(slurp(conf).contains("[playlist]\nentries=2\n"), 3000);
    session.close();
}

// While a song plays the settings file is left alone (no rewrite, no
// sync); its place reaches a file of its own once a second, and a start
// after a kill takes it from there, unless the settings were written since.
void TestSession::thePlaceWhilePlayingGoesToItsOwnFile()
{
    QTemporaryDir here;
    const QString a = here.filePath("a.mp3"), b = here.filePath("b.mp3");
    QVERIFY(spill(a, "song") && spill(b, "song"));
    const QString conf = here.filePath("orlix.conf");
    const QString placeFile = here.filePath("orlix.place");
    QCOMPARE(orlix::place::locationFor(conf), placeFile);
    // Inode and modification time together show either kind of rewrite: a new file moved into
    // place changes the first, writing into the same file the second.
    auto stamp = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return QString("%1 %2.%3").arg(st.st_ino).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
    };
    {
        // The first run. Its engine and player end with this block, so what the second run knows
        // can only come from the two files.
        RecordingPlayer engine;
        orlix::Player player(&engine);
        player.playlist()->append({a.toUtf8(), b.toUtf8()});
        auto session = std::make_unique<orlix::Session>(&player, conf, QString());
        session->load();
        session->apply({});
        player.transport()->Open(1);
        emit engine.OnNotifyInputLength(600000);
        player.transport()->Play();
        QTRY_VERIFY_WITH_TIMEOUT(slurp(conf).contains("playing=true"), 3000);   // the change itself is saved
        QTest::qWait(200);
        // Taken after a short wait, so that the save brought on by Play is over and does not count
        // as a rewrite.
        const QString before = stamp(conf);
        QTest::qWait(3200);
        QCOMPARE(stamp(conf), before);   // not rewritten while it plays
        orlix::settings::Values kept;
        // Gives true only when the place file is whole and newer than the settings; both ways of
        // failing are tried at the end.
        QVERIFY(orlix::place::readNewer(placeFile, conf, &kept));
        QCOMPARE(kept.value("playback/path").toByteArray(), b.toUtf8());
        QCOMPARE(kept.value("playback/current").toLongLong(), 1);
        QCOMPARE(kept.value("playback/playing").toLongLong(), 1);
        // Some 3.4 seconds have gone by and the place is written once a second, so the last one
        // may be a second old: at least 2000 ms, but never ahead of the player.
        const qint64 at = kept.value("playback/position").toLongLong();
        QVERIFY2(at >= 2000 && at <= player.position()->positionMs(), qPrintable(QString::number(at)));
        session.reset();   // as a kill -9: no close
    }
    orlix::settings::Values kept;
    QVERIFY(orlix::place::readNewer(placeFile, conf, &kept));
    const qint64 at = kept.value("playback/position").toLongLong();
    // A complete second start over the same two files, giving back the engine's calls. They are
    // copied before the close, so nothing the close does is among them.
    auto resumed = [&] {
        RecordingPlayer engine;
        orlix::Player player(&engine);
        player.playlist()->append({a.toUtf8(), b.toUtf8()});
        orlix::Session session(&player, conf, QString());
        session.load();
        session.apply({});
        session.resume();
        emit engine.OnNotifyInputLength(600000);
        const QStringList calls = engine.calls;
        session.close();
        return calls;
    };
    const QString resumedAt = QString("InputSeek %1 600000").arg(at);
    const QStringList calls = resumed();   // after the levels set from the settings
    // Only the last three calls are compared, since setting the levels comes first and makes calls
    // of its own.
    QCOMPARE(calls.mid(calls.size() - 3), (QStringList{"InputOpen " + b, resumedAt, "Play"}));

    // Settings written after the place (an older program that keeps the
    // place only there, say): theirs is the newer one.
    QTest::qWait(20);
    // The pause above sets the two files' times apart. The settings are read whole and written
    // back with only the position changed, so song and playing state still match and the 1234 in
    // the seek can only have come from here.
    bool writable = false;
    QStringList said;
    orlix::settings::Values v = orlix::settings::read(conf, &writable, &said);
    v["playback/position"] = qint64(1234);
    QString error;
    QVERIFY(orlix::settings::write(conf, v, &error));
    QVERIFY(resumed().contains("InputSeek 1234 600000"));
    // A place file cut short is passed over.
    QVERIFY(spill(placeFile, orlix::place::serialize(kept).chopped(3)));
    // The place file was written last and so is newer than the settings: it is refused for its
    // missing three bytes, not for its age.
    QVERIFY(!orlix::place::readNewer(placeFile, conf, &kept));
}

// Makes the main function with the application object, which the widgets and the timed waits above
// need.
QTEST_MAIN(TestSession)
#include "tst_session.moc"
