// Songs' facts as the core keeps them: read by the reader's thread from real
// files of every kind, once per file version, kept with the list's entries
// through its edits, and never read on the thread that opens a song.
#include "Fixtures.h"
#include "OpenCount.h"
#include "RecordingPlayer.h"
#include "core/Facts.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <climits>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using orlix::AudioFormat;

namespace {

struct Core {
    RecordingPlayer engine;
    orlix::Player player{&engine};
    orlix::Playlist* list = player.playlist();
    orlix::Facts* facts = player.facts();

    // Asks for the entries and waits until the reader has answered for all.
    bool read(const QVector<QByteArray>& entries)
    {
        bool done = false;
        facts->whenRead(entries, [&] { done = true; });
        return QTest::qWaitFor([&] { return done; }, 20000);
    }
};

QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

// A one-second tone encoded by `tool` with its own arguments; %in and %out
// are the tone and the file made. Empty when the tool failed.
QString encoded(const QString& dir, const QString& name, const QString& tool, QStringList args)
{
    const QString tone = orlixtest::makeWav(dir, name + "-tone", 1.0);
    const QString out = dir + "/" + name;
    for (QString& a : args)
        a.replace("%in", tone).replace("%out", out);
    return !tone.isEmpty() && orlixtest::run(tool, args) && QFile::exists(out) ? out : QString();
}

// Bytes the calling thread has read so far (rchar of /proc/thread-self/io).
qint64 threadBytesRead()
{
    QFile io(QStringLiteral("/proc/thread-self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

class TestFacts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void everyKindOfFile_data();
    void everyKindOfFile();
    void oncePerFileVersion();
    void recordFollowsEdits();
    void openingASongReadsNothingOnItsThread();
    void stationsAreNotRead();
    void engineTakesTheGainFromTheFacts();
    void goneOrChangedWhileRead_data();
    void goneOrChangedWhileRead();

private:
    QTemporaryDir dir;
};

// Real files of every kind, and what is not a song: each gives a record that
// says what it is or why it cannot play, and none keeps the reader waiting
// (a FIFO with no writer would block an open for good).
void TestFacts::everyKindOfFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("why");   // empty: it opens
    const QString d = dir.path();
    QTest::newRow("MP3") << orlixtest::makeMp3(d, "tagged", 1, {"-b", "128", "--tt", "Mp3 Title", "--ta", "Band"})
                         << int(AudioFormat::Mpeg) << "Mp3 Title" << "";
    QTest::newRow("FLAC") << encoded(d, "song.flac", "flac", {"-s", "-f", "-T", "TITLE=Flac Title", "-o", "%out", "%in"})
                          << int(AudioFormat::Flac) << "Flac Title" << "";
    QTest::newRow("Ogg Vorbis") << encoded(d, "song.ogg", "oggenc", {"-Q", "-t", "Vorbis Title", "-o", "%out", "%in"})
                                << int(AudioFormat::Vorbis) << "Vorbis Title" << "";
    QTest::newRow("Opus") << encoded(d, "song.opus", "opusenc", {"--quiet", "--title", "Opus Title", "%in", "%out"})
                          << int(AudioFormat::Opus) << "Opus Title" << "";
    QTest::newRow("WAV") << orlixtest::makeWav(d, "plain", 1.0) << int(AudioFormat::Wav) << "plain" << "";
    QTest::newRow("AIFF") << encoded(d, "song.aiff", "sox", {"%in", "%out"}) << int(AudioFormat::Aiff) << "song" << "";
    const QString plain = orlixtest::makeMp3(d, "under-a-huge-tag", 1, {"-b", "128"});
    QTest::newRow("MP3 behind a 64 MiB tag") << orlixtest::withHugeTag(plain, d, "huge.mp3", "Huge Tag Title")
                                             << int(AudioFormat::Mpeg) << "Huge Tag Title" << "";
    const QString text = d + "/notes.mp3";
    QFile f(text);
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray("not a song at all\n").repeated(200));
    f.close();
    QTest::newRow("text named .mp3") << text << int(AudioFormat::Unknown) << "notes" << "not an audio file";
    const QString fifo = d + "/pipe.mp3";
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    QTest::newRow("FIFO") << fifo << int(AudioFormat::Unknown) << "pipe" << "not a regular file";
    QTest::newRow("device") << "/dev/zero" << int(AudioFormat::Unknown) << "zero" << "not a regular file";
    QTest::newRow("gone") << d + "/gone.mp3" << int(AudioFormat::Unknown) << "gone" << "no such file";
    QTest::newRow("folder") << d << int(AudioFormat::Unknown) << QFileInfo(d).fileName() << "not a regular file";
}

void TestFacts::everyKindOfFile()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    QFETCH(QString, title);
    QFETCH(QString, why);
    QVERIFY2(!path.isEmpty(), "the file could not be made");
    const bool regular = QFileInfo(path).isFile();
    OpenCount opens(path);
    QVERIFY(!regular || opens.watching());
    Core c;
    c.list->append({bytes(path)});
    QVERIFY(c.read({bytes(path)}));
    // Read once, opened once: the sniff, the frame reader and the tags share it.
    if (regular)
        QCOMPARE(opens.taken(), 1);
    const orlix::Entry e = c.list->record(0);
    QCOMPARE(e.where, bytes(path));
    QVERIFY(e.facts);
    QCOMPARE(int(e.facts->format), format);
    QCOMPARE(e.facts->tags.title, title);
    QCOMPARE(e.facts->openable, why.isEmpty());
    QVERIFY2(e.facts->why.contains(why, Qt::CaseInsensitive), qPrintable(e.facts->why));
    QCOMPARE(e.facts->version.size >= 0, why.isEmpty() || why == "not an audio file");
}

// A file is read once per version: asked again, the same record comes back;
// rewritten (another size or time), it is read again and the views are told.
void TestFacts::oncePerFileVersion()
{
    const QString d = dir.path();
    const QString first = orlixtest::makeMp3(d, "versioned", 1, {"-b", "128", "--id3v2-only", "--tt", "Before"});
    const QString other = orlixtest::makeMp3(d, "other", 1, {"-b", "96", "--id3v2-only", "--tt", "After The Change"});
    const QString third = orlixtest::makeMp3(d, "third", 2, {"-b", "160", "--id3v2-only", "--tt", "Third"});
    QVERIFY(!first.isEmpty() && !other.isEmpty() && !third.isEmpty());
    const QByteArray path = bytes(first);
    Core c;
    c.list->append({path, path});   // two entries, one file: one record
    QSignalSpy changed(c.list, &orlix::Playlist::factsChanged);
    QSignalSpy answered(c.facts, &orlix::Facts::answered);
    QVERIFY(c.read({path}));
    const orlix::FactsPtr before = c.list->record(0).facts;
    QCOMPARE(before->tags.title, QString("Before"));
    QCOMPARE(c.list->record(1).facts, before);
    QCOMPARE(changed.size(), 1);

    c.facts->refresh(path);   // unchanged: looked at, not read again
    QTRY_COMPARE(answered.size(), 2);
    QCOMPARE(c.list->record(0).facts, before);
    QCOMPARE(changed.size(), 1);

    QFile::remove(first);
    QVERIFY(QFile::copy(other, first));
    c.facts->refresh(path);
    QTRY_COMPARE(changed.size(), 2);
    QCOMPARE(changed.last().first().value<QVector<QByteArray>>(), QVector<QByteArray>{path});
    QCOMPARE(c.list->record(0).facts->tags.title, QString("After The Change"));
    QCOMPARE(c.list->record(1).facts->tags.title, QString("After The Change"));
    QVERIFY(c.list->record(0).facts->version != before->version);

    // The song opened is looked at again as it opens: a change shows.
    c.player.transport()->Open(1);
    QTRY_VERIFY(c.player.songRead());
    QCOMPARE(c.player.song().title, QString("After The Change"));
    QFile::remove(first);
    QVERIFY(QFile::copy(third, first));
    c.player.transport()->Open(0);
    QTRY_VERIFY(c.player.songRead());
    QCOMPARE(c.player.song().title, QString("Third"));
}

// Edits of the list move, drop and add entries; each row's record stays the
// one of the file it names.
void TestFacts::recordFollowsEdits()
{
    const QString d = dir.path();
    QVector<QByteArray> files;
    for (const char* name : {"one", "two", "three"})
        files.append(bytes(orlixtest::makeMp3(d, name, 0.5, {"-b", "64", "--tt", QString(name).toUpper()})));
    Core c;
    c.list->append(files);
    QVERIFY(c.read(files));
    auto titles = [&] {
        QStringList t;
        for (int i = 0; i < c.list->count(); ++i) {
            const orlix::Entry e = c.list->record(i);
            t << (e.facts ? e.facts->tags.title : QString("?"));
        }
        return t.join(' ');
    };
    struct Step {
        const char* name;
        std::function<void()> edit;
        const char* titles;
    };
    const Step steps[] = {
        {"move", [&] { c.list->move(0, 2); }, "TWO THREE ONE"},
        {"reorder", [&] { c.list->reorder({2, 0, 1}); }, "ONE TWO THREE"},
        {"remove", [&] { c.list->remove(1); }, "ONE THREE"},
        {"insert", [&] { c.list->insert(1, {files[1], files[1]}); }, "ONE TWO TWO THREE"},
        {"remove rows", [&] { c.list->removeRows({0, 2}); }, "TWO THREE"},
        {"replace", [&] { c.list->replace(0, files[0]); }, "ONE THREE"},
    };
    for (const Step& s : steps) {
        s.edit();
        QVERIFY2(titles() == s.titles, qPrintable(QString("%1: %2").arg(s.name, titles())));
    }
    c.list->clear();
    QVERIFY(!c.list->facts(files[0]));   // a cleared list forgets them
}

// Opening a song hands it to the engine; its facts are read on the reader's
// thread, so the thread that opened it reads next to nothing of the file
// (the sniff alone would read 64 KiB behind the tag).
void TestFacts::openingASongReadsNothingOnItsThread()
{
    const QString song = orlixtest::makeMp3(dir.path(), "opened", 4, {"-b", "320", "--tt", "Opened Song"});
    QVERIFY(!song.isEmpty());
    Core c;
    c.list->append({bytes(song)});
    QVERIFY(threadBytesRead() >= 0);
    const qint64 before = threadBytesRead();
    c.player.transport()->Open(0);
    const qint64 after = threadBytesRead();
    QVERIFY2(after - before < 4096, qPrintable(QString::number(after - before)));
    QTRY_VERIFY(c.player.songRead());
    QCOMPARE(c.player.song().title, QString("Opened Song"));
    QVERIFY(c.player.songFormat() == AudioFormat::Mpeg);
    QVERIFY(c.player.songInfo());
}

// A station's record is its address: nothing is looked at on the disk,
// even where a relative path of that name holds a song.
void TestFacts::stationsAreNotRead()
{
    const QString here = dir.path() + "/cwd";
    QVERIFY(QDir().mkpath(here + "/http:/radio.example"));
    const QString song = orlixtest::makeMp3(dir.path(), "under-a-station", 1, {"-b", "128", "--tt", "Not This"});
    QVERIFY(QFile::copy(song, here + "/http:/radio.example/live.mp3"));
    QVERIFY(QDir::setCurrent(here));
    const QByteArray url = "http://radio.example/live.mp3";
    {
        Core c;
        c.list->append({url});
        QVERIFY(c.read({url}));
        const orlix::Entry e = c.list->record(0);
        QVERIFY(e.facts);
        QVERIFY(e.facts->stream);
        QVERIFY(e.facts->openable);
        QCOMPARE(int(e.facts->format), int(AudioFormat::Unknown));
        QCOMPARE(e.facts->tags.title, QString::fromUtf8(url));
        QVERIFY(!e.facts->infoRead);
        QVERIFY(!e.facts->tags.titleFromTag);
    }
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
}

// The engine reads no tags: the song's ReplayGain goes to it from the facts,
// as the song opens when they are known, else as soon as they are read (the
// song plays as it is until then); a queued song's too.
void TestFacts::engineTakesTheGainFromTheFacts()
{
    const QString d = dir.path();
    const QString loud = encoded(d, "loud.flac", "flac", {"-s", "-f", "-T", "REPLAYGAIN_TRACK_GAIN=-7.50 dB",
                                                           "-T", "REPLAYGAIN_TRACK_PEAK=0.5", "-o", "%out", "%in"});
    const QString other = encoded(d, "other.flac", "flac", {"-s", "-f", "-T", "REPLAYGAIN_ALBUM_GAIN=+2.00 dB",
                                                             "-o", "%out", "%in"});
    QVERIFY(!loud.isEmpty() && !other.isEmpty());
    const QByteArray a = bytes(loud), b = bytes(other);
    Core c;
    c.list->append({a, b});
    auto told = [&](const QByteArray& path) {
        for (const auto& [p, g] : c.engine.storedGains)
            if (p == path)
                return g;
        return orlix::StoredGain{};
    };
    c.player.transport()->Open(0);
    QVERIFY(c.engine.storedGains.isEmpty());   // not read yet: nothing to tell
    QTRY_VERIFY(told(a).hasTrack);
    QCOMPARE(told(a).trackDb, -7.5);
    QCOMPARE(told(a).trackPeak, 0.5);
    QVERIFY(!told(a).hasAlbum);

    QVERIFY(c.read({b}));
    c.engine.storedGains.clear();
    c.player.transport()->Play();
    emit c.engine.OnNotifyInputEnding();   // the queued song's, from its record at once
    QCOMPARE(c.engine.storedGains.size(), 1);
    QVERIFY(told(b).hasAlbum && !told(b).hasTrack);
    QCOMPARE(told(b).albumDb, 2.0);
    c.engine.storedGains.clear();
    c.player.transport()->Open(1);   // known: told as it opens
    QCOMPARE(c.engine.storedGains.size(), 1);
    QCOMPARE(c.engine.storedGains[0].first, b);
}

// A file that goes away or is written while the reader reads it: the record
// says so and is of no version, so it is not trusted; read again, it holds
// what the file holds now. The file is changed as soon as the reader opens
// it (seen through inotify), while the whole-file MPEG scan has long to go.
void TestFacts::goneOrChangedWhileRead_data()
{
    QTest::addColumn<bool>("gone");
    QTest::newRow("gone") << true;
    QTest::newRow("changed") << false;
}

void TestFacts::goneOrChangedWhileRead()
{
    QFETCH(bool, gone);
    const QString made = orlixtest::makeMp3(dir.path(), QString("while-%1").arg(gone), 60, {"-b", "320", "--tt", "Long"});
    QVERIFY(!made.isEmpty());
    const QByteArray path = bytes(made);
    const int watch = inotify_init1(IN_CLOEXEC);
    QVERIFY(watch >= 0 && inotify_add_watch(watch, path.constData(), IN_OPEN) >= 0);
    QThread* changer = QThread::create([&] {
        alignas(inotify_event) char event[sizeof(inotify_event) + NAME_MAX + 1];
        if (::read(watch, event, sizeof event) <= 0)
            return;
        if (gone) {
            QFile::remove(made);
        } else {
            QFile f(made);
            if (f.open(QIODevice::Append))
                f.write(QByteArray(4096, '\0'));
        }
    });
    changer->start();
    QThread::msleep(20);   // the changer waits on its inotify read
    const orlix::FactsPtr during = orlix::readFacts(path);
    QVERIFY(changer->wait(10000));
    delete changer;
    ::close(watch);
    QCOMPARE(during->why, QString(gone ? orlix::kGoneWhileRead : orlix::kChangedWhileRead));
    QCOMPARE(during->openable, !gone);
    QCOMPARE(during->version, orlix::FileVersion{});

    const orlix::FactsPtr after = orlix::readFacts(path);   // read again, not trusted
    QCOMPARE(after->openable, !gone);
    QCOMPARE(after->version.size >= 0, !gone);
    QCOMPARE(after->why, QString(gone ? "no such file" : ""));
    if (!gone)
        QCOMPARE(after->tags.title, QString("Long"));
}

QTEST_GUILESS_MAIN(TestFacts)
#include "tst_facts.moc"
