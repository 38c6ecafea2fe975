// What paths add to the list: every song below a folder in natural order,
// the entries of playlist files (damaged ones add nothing and hang nothing),
// and the job that reads them in the background.
#include "adding/AddJob.h"
#include "adding/Expand.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orlix::adding;

namespace {

// The tests hold paths as bytes, because a file name on Linux need not be text that a QString can
// carry there and back.
QByteArray bytes(const QString& s) { return QFile::encodeName(s); }

// By the name's bytes: a name that is not UTF-8 stays as it is.
void put(const QByteArray& path, const QByteArray& content = "x")
{
    // The folders are made through QString, so only the last part of the path may hold bytes that
    // are not UTF-8.
    QDir().mkpath(QFile::decodeName(path.left(path.lastIndexOf('/'))));
    // The plain system call takes the name's bytes untouched, and an existing file is emptied
    // first.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failed check here marks the test as failed but returns only from this helper; the calling
    // test runs on.
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// Joins the batches that expand hands to its callback into one list, in the order they come, so
// that a test can compare the whole result at once.
QVector<QByteArray> expandAll(const QVector<QByteArray>& paths, QStringList* notes)
{
    QVector<QByteArray> out;
    expand(paths, nullptr, [&](QVector<QByteArray> e) { out += e; }, notes);
    return out;
}

// Cuts the root and the slash after it: with root "/t/music", "/t/music/CD 2/b.Mp3" becomes "CD
// 2/b.Mp3". An entry that does not begin with the root, such as one starting with "cue:", stays
// whole. Latin-1 maps each byte to one character, so names that are not UTF-8 can be compared too.
QStringList relative(const QVector<QByteArray>& entries, const QByteArray& root)
{
    QStringList out;
    for (const QByteArray& e : entries)
        out << QString::fromLatin1(e.startsWith(root) ? e.mid(root.size() + 1) : e);
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and feeds each test from the slot
// of the same name ending in _data. All tests share one temporary folder, so each works in a
// subfolder or under a file name of its own; otherwise files of one test would turn up in
// another's results.
class TestAdding : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // The temporary folder as bytes, without a slash at the end; set in initTestCase, which Qt
    // Test runs before the tests.
    QByteArray root;

private slots:
    void initTestCase() { root = bytes(dir.path()); }
    void naturalOrder();
    void folderBelowInNaturalOrder();
    void playlistFiles_data();
    void playlistFiles();
    void playlistsInsidePlaylistsAreEntriesOnce();
    void stationsAreEntriesAsGiven();
    void playlistNamesFromWindows_data();
    void playlistNamesFromWindows();
    void jobHandsBatchesAndStops();
    void linksOutOfTheTree();
    void linksInsideTheTree_data();
    void linksInsideTheTree();
    void playlistOfEmptyLinesIsCheap_data();
    void playlistOfEmptyLinesIsCheap();
    void sheetsAddTheirTracks();
};

void TestAdding::naturalOrder()
{
    QList<QByteArray> names{"track 10.mp3", "Track 2.mp3", "track 1.mp3", "track 02b.mp3", "a.mp3", "B.mp3",
                            "track 100.mp3", "track 9.mp3"};
    std::sort(names.begin(), names.end(), naturalLess);
    // Digits count as numbers and case does not matter, so 2 and 9 come before 10 and "a" before
    // "B". "Track 2.mp3" and "track 02b.mp3" have equal numbers, and the character after them
    // decides: the dot comes before the b.
    QCOMPARE(names, (QList<QByteArray>{"a.mp3", "B.mp3", "track 1.mp3", "Track 2.mp3", "track 02b.mp3",
                                       "track 9.mp3", "track 10.mp3", "track 100.mp3"}));
}

void TestAdding::folderBelowInNaturalOrder()
{
    const QByteArray music = root + "/music";
    for (const char* name : {"Track 10.mp3", "track 2.MP3", "Track 1.mp3", ".hidden.mp3", "cover.jpg",
                             "CD 10/a.mp3", "CD 2/b.Mp3", "CD 2/inner/c.mp2", ".git/x.mp3", "\xff\xfe.mp3",
                             // every kind the engine plays, in any case (not ADTS .aac)
                             "e.opus", "f.Ogg", "g.WAV", "h.m4a", "i.aiff", "j.aac", "k.oga", "l.aif", "m.mp4",
                             "n.txt", "CD 2/d.FLAC"})
        put(music + '/' + name);
    // A link back up (a loop) and a second way to a folder: each read once.
    QVERIFY(::symlink("..", (music + "/CD 2/up").constData()) == 0);
    // The folder "CD 10" can now be reached under two names, but the list below expects its song
    // once, under the folder's own name.
    QVERIFY(::symlink((music + "/CD 10").constData(), (music + "/Z link").constData()) == 0);
    // A link to nothing ends in .mp3 but is expected neither as an entry nor as a note.
    QVERIFY(::symlink("nowhere", (music + "/dangling.mp3").constData()) == 0);
    QStringList notes;
    const QVector<QByteArray> found = expandAll({music}, &notes);
    // Of the 21 files made, 16 are expected: the two hidden ones, the picture, the text file and
    // the .aac stay out. A folder's own songs come before those of its subfolders, and "CD 2"
    // comes before "CD 10" by number.
    QCOMPARE(relative(found, music),
             (QStringList{"e.opus", "f.Ogg", "g.WAV", "h.m4a", "i.aiff", "k.oga", "l.aif", "m.mp4",
                          "Track 1.mp3", "track 2.MP3", "Track 10.mp3", QString::fromLatin1("\xff\xfe.mp3"),
                          "CD 2/b.Mp3", "CD 2/d.FLAC", "CD 2/inner/c.mp2", "CD 10/a.mp3"}));
    QVERIFY(found.contains(music + "/\xff\xfe.mp3"));   // the name's bytes, as they are
    QVERIFY(notes.isEmpty());
    // Permissions do not stop root, so closing the folder would change nothing and the counts
    // below would fail.
    if (::geteuid() != 0) {   // root reads any folder
        QVERIFY(::chmod((music + "/CD 10").constData(), 0) == 0);
        // The folder is opened again right after this scan, before the comparisons: a failing one
        // returns at once and would leave a closed folder behind for the temporary folder's
        // removal.
        const QVector<QByteArray> without = expandAll({music}, &notes);
        ::chmod((music + "/CD 10").constData(), 0755);
        // The closed folder held one song, so the scan loses that one and says so in one note,
        // while the rest still comes.
        QCOMPARE(without.size(), found.size() - 1);
        QCOMPARE(notes.size(), 1);
    }
}

void TestAdding::playlistFiles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("content");   // "<folder>", "<fifo>", "<huge>": not a file of text
    QTest::addColumn<QStringList>("entries");  // "@/" stands for the playlist's folder
    QTest::addColumn<int>("notes");
    // Nine lines give five entries: comment lines and the blank one drop out without a note.
    // "songs/../up.mp3" is folded to "up.mp3", and "%FF" becomes the single byte 0xFF, which is
    // not valid UTF-8 but a legal file name.
    QTest::newRow("m3u: comments, relative, absolute, file URIs")
        << QByteArray("list.m3u")
        << QByteArray("#EXTM3U\r\n#EXTINF:123,Artist - Title\r\nsongs/a.mp3\r\nsongs/../up.mp3\r\n/abs/b.mp3\r\n"
                      "file:///abs/with%20space.mp3\r\nfile://localhost/abs/%FF.mp3\r\n  \r\n# note\r\n")
        << QStringList{"@/songs/a.mp3", "@/up.mp3", "/abs/b.mp3", "/abs/with space.mp3", QString::fromLatin1("/abs/\xff.mp3")} << 0;
    // With the mark left on, the first line would not begin with "#" and could pass for an entry;
    // lines here end in a lone CR, the last one in nothing.
    QTest::newRow("m3u8 with a byte-order mark and CR-only lines")
        << QByteArray("list.m3u8") << QByteArray("\xEF\xBB\xBF#EXTM3U\rone.mp3\rtwo.mp3") << QStringList{"@/one.mp3", "@/two.mp3"}
        << 0;
    // The three notes are for the mms address, the file on another host and the line of 100000
    // characters; the http address stays as written and the local name gets the list's folder.
    QTest::newRow("foreign entries are passed over, stations kept")
        << QByteArray("web.m3u")
        << QByteArray("http://radio.example/stream\nmms://radio.example/x\nfile://otherhost/x.mp3\nlocal.mp3\n"
                      + QByteArray(100000, 'x') + "\n")
        << QStringList{"http://radio.example/stream", "@/local.mp3"} << 3;
    // A station's own list: its addresses as written (never a path beside
    // the list, never fetched while adding), what cannot be fetched said.
    QTest::newRow("a station list (pls)")
        << QByteArray("station.pls")
        << QByteArray("[playlist]\nNumberOfEntries=5\nFile1=http://ice1.example:8000/live.mp3\nTitle1=Radio\n"
                      "File2=  HTTPS://ice2.example/live?type=.pls  \nFile3=icyx://ice3.example/\n"
                      "File4=http:///nohost\nFile5=http://ice5.example/a b\n")
        << QStringList{"http://ice1.example:8000/live.mp3", "HTTPS://ice2.example/live?type=.pls"} << 3;
    // The address ends in .m3u and is still kept as an entry, and a local file URI may stand in
    // the same list.
    QTest::newRow("a station list (m3u8)")
        << QByteArray("station.m3u8")
        << QByteArray("#EXTM3U\n#EXTINF:-1,Radio\nhttps://ice.example/stream.m3u\nfile:///abs/local.mp3\n")
        << QStringList{"https://ice.example/stream.m3u", "/abs/local.mp3"} << 0;
    // Decoded, %00 would end the path early in any system call and %0A would put a line end into a
    // name; each of the two gives a note, and the next line is still read.
    QTest::newRow("file URIs hiding a NUL or a line end")
        << QByteArray("escaped.m3u") << QByteArray("file:///x/a%00b.mp3\nfile:///x/a%0Ab.mp3\nok.mp3\n")
        << QStringList{"@/ok.mp3"} << 2;
    // File2 stands first in the text but comes second in the result, and the key "file1" counts in
    // lower case as well. The title, count and version lines give no entries.
    QTest::newRow("pls in the order of its numbers")
        << QByteArray("list.pls")
        << QByteArray("[playlist]\nFile2=second.mp3\nTitle2=Two\nfile1=/abs/first.mp3\nNumberOfEntries=2\nVersion=2\n")
        << QStringList{"/abs/first.mp3", "@/second.mp3"} << 0;
    // The length is passed because the content holds NUL bytes: taken as a C string it would end
    // after the first four bytes.
    QTest::newRow("binary") << QByteArray("junk.m3u") << QByteArray("\x7f" "ELF\x00\x00\x01song.mp3\n", 14) << QStringList{} << 1;
    // Being a folder, it is scanned as one whatever its name ends in; it is empty, so there are no
    // entries and no note.
    QTest::newRow("a folder named like a playlist") << QByteArray("dir.m3u") << QByteArray("<folder>") << QStringList{} << 0;
    QTest::newRow("a FIFO") << QByteArray("pipe.m3u") << QByteArray("<fifo>") << QStringList{} << 1;
    // Far above the size limit for playlist files, so a note is expected and no entries.
    QTest::newRow("1 GB") << QByteArray("huge.m3u") << QByteArray("<huge>") << QStringList{} << 1;
}

void TestAdding::playlistFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, entries);
    QFETCH(int, notes);
    // The row's tag in hex gives each row its own folder, with no blanks or punctuation from the
    // tag in the path.
    const QByteArray folder = root + "/lists/" + QByteArray(QTest::currentDataTag()).toHex();
    const QByteArray path = folder + '/' + name;
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    if (content == "<folder>") {
        QVERIFY(QDir().mkpath(QFile::decodeName(path)));
    } else if (content == "<fifo>") {
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);   // nobody writes: a read would wait forever
    } else if (content == "<huge>") {
        QFile f(QFile::decodeName(path));
        // resize sets the length without writing a gigabyte of data; on common Linux file systems
        // the file takes up hardly any space.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 30));
    } else {
        put(path, content);
    }
    QStringList said;
    QStringList got;
    // The row's folder is replaced by "@/", so the table needs no temporary path; addresses and
    // paths elsewhere pass through unchanged.
    for (const QByteArray& e : expandAll({path}, &said))
        got << QString::fromLatin1(e).replace(QString::fromLatin1(folder) + '/', "@/");
    QCOMPARE(got, entries);
    // Only the number of notes is compared, so their wording may change without touching the
    // table.
    QCOMPARE(said.size(), notes);
}

void TestAdding::playlistsInsidePlaylistsAreEntriesOnce()
{
    const QByteArray folder = root + "/nested";
    // The list names itself once and the other playlist twice. Opening the first would go round
    // for ever, and opening the second would bring in never.mp3.
    put(folder + "/self.m3u", "a.mp3\nself.m3u\nother.pls\nother.pls\nb.mp3\n");
    put(folder + "/other.pls", "[playlist]\nFile1=never.mp3\n");
    QStringList notes;
    const QVector<QByteArray> found = expandAll({folder + "/self.m3u"}, &notes);
    // Five lines give four entries: the playlists stay as entries of their own, the repeated one
    // comes once, and the order is that of the lines.
    QCOMPARE(relative(found, folder), (QStringList{"a.mp3", "self.m3u", "other.pls", "b.mp3"}));
}

// An address given on its own (the command line, a drop) is an entry: not
// looked for on the disk, not read as a playlist whatever it ends in, even
// where a folder of that name is there.
void TestAdding::stationsAreEntriesAsGiven()
{
    const QByteArray folder = root + "/cwd";
    put(folder + "/http:/radio.example/songs/a.mp3");
    put(folder + "/http:/radio.example/list.pls", "[playlist]\nFile1=never.mp3\n");
    // The addresses can be mistaken for relative paths only while this folder is the current one.
    QVERIFY(QDir::setCurrent(QFile::decodeName(folder)));
    const QVector<QByteArray> given{"http://radio.example/songs", "http://radio.example/list.pls"};
    for (const QByteArray& url : given)
        QVERIFY2(!needsExpanding(url), url.constData());
    QStringList notes;
    // Had the disk been looked at, a.mp3 or never.mp3 would stand here in place of the addresses.
    QCOMPARE(expandAll(given, &notes), given);
    QCOMPARE(notes, QStringList{});
    // The process leaves the folder again, so that later tests do not run inside it.
    QVERIFY(QDir::setCurrent(QDir::rootPath()));
}

// A list written on Windows: backslashes and Windows-1252 names stand for
// the files here, when the names as written name none.
void TestAdding::playlistNamesFromWindows_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArrayList>("files");   // made beside the playlist
    QTest::addColumn<QByteArray>("content");     // "@" stands for the playlist's folder, "\\@" for it with backslashes
    QTest::addColumn<QByteArrayList>("entries");
    const QByteArray cafe = "Caf\xc3\xa9.mp3";   // the name in UTF-8
    QTest::newRow("backslashes") << QByteArray("a.m3u") << QByteArrayList{"sub/song.mp3", "sub/deeper/b.mp3"}
                                 << QByteArray("sub\\song.mp3\r\nsub\\deeper\\b.mp3\r\n")
                                 << QByteArrayList{"@/sub/song.mp3", "@/sub/deeper/b.mp3"};
    // A path from the root, written with backslashes throughout: "\\@" becomes the row's folder in
    // that spelling, "\\tmp\\..." for "/tmp/...".
    QTest::newRow("backslashes from the top") << QByteArray("a.m3u") << QByteArrayList{"top/c.mp3"}
                                              << QByteArray("\\@\\top\\c.mp3\n") << QByteArrayList{"@/top/c.mp3"};
    QTest::newRow("backslashes in a pls") << QByteArray("a.pls") << QByteArrayList{"sub/song.mp3"}
                                          << QByteArray("[playlist]\nFile1=sub\\song.mp3\n") << QByteArrayList{"@/sub/song.mp3"};
    // The byte 0xE9 is the accented e in Latin-1; the file on the disk has it as the two UTF-8
    // bytes 0xC3 0xA9, and the entry must carry the name on the disk.
    QTest::newRow("Latin-1") << QByteArray("a.m3u") << QByteArrayList{cafe} << QByteArray("Caf\xe9.mp3\n")
                             << QByteArrayList{"@/" + cafe};
    // The bytes 0x92 and 0x80 tell the two encodings apart: in Windows-1252 they are a quote and
    // the euro sign, in Latin-1 control characters, which would match no file here.
    QTest::newRow("Windows-1252 quote and euro") << QByteArray("a.m3u") << QByteArrayList{"it\xe2\x80\x99s \xe2\x82\xac.mp3"}
                                                 << QByteArray("it\x92s \x80.mp3\n")
                                                 << QByteArrayList{"@/it\xe2\x80\x99s \xe2\x82\xac.mp3"};
    // Neither turning the backslash nor converting the letters finds the file alone; the two have
    // to be combined.
    QTest::newRow("both at once") << QByteArray("a.m3u") << QByteArrayList{"Dossier \xc3\xa9t\xc3\xa9/" + cafe}
                                  << QByteArray("Dossier \xe9t\xe9\\Caf\xe9.mp3\n")
                                  << QByteArrayList{"@/Dossier \xc3\xa9t\xc3\xa9/" + cafe};
    // The escape is decoded to the byte 0xE9 first, and the converted name is then the one that
    // exists.
    QTest::newRow("a file URI in Latin-1") << QByteArray("a.m3u") << QByteArrayList{cafe}
                                           << QByteArray("file://@/Caf%E9.mp3\n") << QByteArrayList{"@/" + cafe};
    // Both spellings of each name exist here. A backslash is an ordinary character in a Linux file
    // name, so the literal name has to be tried before any conversion.
    QTest::newRow("the names as written win") << QByteArray("a.m3u")
                                              << QByteArrayList{"Caf\xe9.mp3", cafe, "x\\y.mp3", "x/y.mp3"}
                                              << QByteArray("Caf\xe9.mp3\nx\\y.mp3\n")
                                              << QByteArrayList{"@/Caf\xe9.mp3", "@/x\\y.mp3"};
    // With no file under any spelling, the entry keeps its bytes and gets only the folder in
    // front; a missing file gives no note either.
    QTest::newRow("nothing here: as written") << QByteArray("a.m3u") << QByteArrayList{}
                                              << QByteArray("gone\\x.mp3\nGon\xe9.mp3\n")
                                              << QByteArrayList{"@/gone\\x.mp3", "@/Gon\xe9.mp3"};
}

void TestAdding::playlistNamesFromWindows()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArrayList, files);
    QFETCH(QByteArray, content);
    QFETCH(QByteArrayList, entries);
    const QByteArray folder = root + "/windows/" + QByteArray(QTest::currentDataTag()).toHex();
    QVERIFY(QDir().mkpath(QFile::decodeName(folder)));
    // These must exist before the list is expanded, because which spelling is chosen depends on
    // what is on the disk.
    for (const QByteArray& f : files)
        put(folder + '/' + f);
    // A copy, since replace changes the array in place and the folder's own spelling is needed
    // again below.
    QByteArray backslashed = folder;
    // "\\@" is replaced before "@": the other way round, the plain replacement would use up its
    // "@" and leave a path with mixed slashes.
    put(folder + '/' + name, content.replace("\\@", backslashed.replace('/', '\\')).replace("@", folder));
    QStringList notes;
    QByteArrayList got;
    // Entries in the row's folder go back to the "@/" form of the table; the slash stays because
    // only the folder's length is cut.
    for (const QByteArray& e : expandAll({folder + '/' + name}, &notes))
        got << (e.startsWith(folder + '/') ? "@" + e.mid(folder.size()) : e);
    QCOMPARE(got, entries);
    QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
}

void TestAdding::jobHandsBatchesAndStops()
{
    const QByteArray big = root + "/big";
    // 40 folders of 100 empty files make 4000 songs, enough for the job to hand them over in more
    // than one batch, which the cancelling below relies on.
    for (int f = 0; f < 40; ++f)
        for (int s = 0; s < 100; ++s)
            put(big + "/folder " + QByteArray::number(f) + "/song " + QByteArray::number(s) + ".mp3", {});
    {
        AddJob job({big, root + "/missing.mp3"});
        QVector<QByteArray> got;
        connect(&job, &AddJob::found, this, [&](const QVector<QByteArray>& e) { got += e; });
        // The spy is in place before start, so that the end of a quick job cannot be missed.
        QSignalSpy done(&job, &AddJob::finished);
        job.start();
        QVERIFY(done.wait(30000));
        // The 4000 songs and the missing path, which is handed on as given.
        QCOMPARE(got.size(), 4001);
        QCOMPARE(got.first(), big + "/folder 0/song 0.mp3");
        // Index 3999 is the last song of the folder. Natural order puts folder 39 last; by plain
        // characters folder 9 would come after it.
        QCOMPARE(got.at(3999), big + "/folder 39/song 99.mp3");
        QCOMPARE(got.last(), root + "/missing.mp3");   // a path that is no folder is itself
        // The second argument of finished tells whether the job was cancelled: false for this full
        // run, true for the one below.
        QCOMPARE(done.first().at(1).toBool(), false);
    }
    {
        AddJob job({big});
        QVector<QByteArray> got;
        QSignalSpy done(&job, &AddJob::finished);
        // Cancels from within the first batch received. The list must then end short of 4000
        // songs, and finished must still come, or the wait would run out.
        connect(&job, &AddJob::found, this, [&](const QVector<QByteArray>& e) {
            got += e;
            job.cancel();
        });
        job.start();
        QVERIFY(done.wait(30000));
        QVERIFY(got.size() < 4000);
        QCOMPARE(done.first().at(1).toBool(), true);
    }
    AddJob leftRunning({big});   // destroyed while reading: stops and waits
    leftRunning.start();
}

// A folder adds its own songs: links up to "/" or to a folder holding it,
// and into the system's folders (where /proc/<pid>/cwd leads anywhere),
// are passed over and said; a link to a folder beside it is followed.
void TestAdding::linksOutOfTheTree()
{
    const QByteArray tree = root + "/linked/music";
    const QByteArray beside = root + "/linked/beside";
    put(tree + "/a.mp3");
    put(tree + "/sub/b.mp3");
    put(beside + "/c.mp3");
    // Lies in the folder that "up" points to, so following that link would show in the result.
    put(root + "/linked/not-below.mp3");
    // Pairs of link name and target, a relative target counting from the folder the link is in:
    // "sub/top" goes up from music/sub past music and linked to the test's root, which holds the
    // whole tree.
    const QList<QPair<QByteArray, QByteArray>> links{{"root", "/"}, {"up", ".."}, {"sub/top", "../../.."},
                                                     {"proc", "/proc"}, {"self", "/proc/self"}, {"sys", "/sys"},
                                                     {"dev", "/dev"}, {"other", "../beside"}};
    for (const auto& [name, to] : links)
        QCOMPARE(::symlink(to.constData(), (tree + '/' + name).constData()), 0);
    QStringList notes;
    const QVector<QByteArray> found = expandAll({tree}, &notes);
    // The song behind "other" is listed under the link's name, because the tree has no other way
    // to it; "other" also sorts before "sub".
    QCOMPARE(relative(found, tree), (QStringList{"a.mp3", "other/c.mp3", "sub/b.mp3"}));
    // Eight links were made and one of them is followed, which leaves seven to be noted.
    QCOMPARE(notes.size(), 7);
    // The colon ends the path in a note, so "/self" cannot be satisfied by a note on a longer path
    // that begins the same way.
    for (const char* name : {"/root", "/up", "/sub/top", "/proc", "/self", "/sys", "/dev"})
        QVERIFY2(!notes.filter(QString::fromLatin1(tree + name) + ":").isEmpty(), qPrintable(notes.join('\n')));
}

// A folder reached through a link inside the tree comes once, under its
// own path, wherever the link sits in the order; a link is the way only to
// a folder the scan would not read (hidden, or out of the tree).
void TestAdding::linksInsideTheTree_data()
{
    QTest::addColumn<QStringList>("files");   // below the folder made for the row; "music/" is added
    QTest::addColumn<QStringList>("links");   // "name>target"
    QTest::addColumn<QStringList>("entries");  // below music/
    // The scan meets "02/cycle" before "03 Coeur", yet the song must not be listed as
    // "02/cycle/c.mp3".
    QTest::newRow("a link read before its folder")
        << QStringList{"music/02/b.mp3", "music/03 Coeur/c.mp3"} << QStringList{"music/02/cycle>../03 Coeur"}
        << QStringList{"02/b.mp3", "03 Coeur/c.mp3"};
    // "@" in a target stands for the row's folder and so makes the link absolute.
    QTest::newRow("a link by its full path, deep down")
        << QStringList{"music/a/b/c/x.mp3", "music/z/y.mp3"} << QStringList{"music/a/b/c/to z>@/music/z"}
        << QStringList{"a/b/c/x.mp3", "z/y.mp3"};
    // The link in folder 1 leads to a link in folder 2 and from there to folder 3. Folder 2 has no
    // song of its own and exists only to hold its link.
    QTest::newRow("a chain of links")
        << QStringList{"music/1/a.mp3", "music/3/c.mp3"} << QStringList{"music/1/l>../2/m", "music/2/m>../3"}
        << QStringList{"1/a.mp3", "3/c.mp3"};
    QTest::newRow("two folders linked to each other")
        << QStringList{"music/a/x.mp3", "music/b/y.mp3"} << QStringList{"music/a/to b>../b", "music/b/to a>../a"}
        << QStringList{"a/x.mp3", "b/y.mp3"};
    // "a/b/again" points to "a", which is being read already: following it would go round. It lies
    // within the tree, so it is passed over without a note, unlike a link to a folder above the
    // tree.
    QTest::newRow("a link up to its own folder")
        << QStringList{"music/a/x.mp3", "music/a/b/y.mp3"} << QStringList{"music/a/b/again>.."}
        << QStringList{"a/x.mp3", "a/b/y.mp3"};
    // The scan leaves out hidden folders, so the link is the only way in and its name appears in
    // the entry.
    QTest::newRow("a link into a hidden folder")
        << QStringList{"music/.hidden/h.mp3", "music/a.mp3"} << QStringList{"music/shown>.hidden"}
        << QStringList{"a.mp3", "shown/h.mp3"};
    // Both links lead to the same folder; the one that sorts first, x, gives the entry its path,
    // and y adds nothing.
    QTest::newRow("two links out of the tree: read once")
        << QStringList{"outside/o.mp3", "music/m.mp3"} << QStringList{"music/x>../outside", "music/y>../outside"}
        << QStringList{"m.mp3", "x/o.mp3"};
}

void TestAdding::linksInsideTheTree()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, links);
    QFETCH(QStringList, entries);
    const QByteArray at = root + "/inside/" + QByteArray(QTest::currentDataTag()).toHex();
    QVERIFY(QDir().mkpath(QFile::decodeName(at + "/music")));
    for (const QString& f : files)
        put(at + '/' + f.toUtf8());
    for (const QString& l : links) {
        const QStringList w = l.split('>');
        QByteArray target = w[1].toUtf8();
        target.replace('@', at);
        // Makes the folder that is to hold the link, by cutting the last part of its path. Folder
        // "music/2" of the chain has no files, so nothing else creates it and symlink would fail.
        QDir().mkpath(QFile::decodeName(at + '/' + w[0].toUtf8()).section('/', 0, -2));
        QCOMPARE(::symlink(target.constData(), (at + '/' + w[0].toUtf8()).constData()), 0);
    }
    QStringList notes;
    QCOMPARE(relative(expandAll({at + "/music"}, &notes), at + "/music"), entries);
    QVERIFY2(notes.isEmpty(), qPrintable(notes.join('\n')));
}

// A playlist file of nothing but line ends (or of lines that are no
// entries) adds nothing and costs memory by what it adds, not by its lines:
// read in a child, whose peak is measured.
void TestAdding::playlistOfEmptyLinesIsCheap_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("notes");
    QTest::newRow("LF") << QByteArray("\n") << 0;
    QTest::newRow("CR LF") << QByteArray("\r\n") << 0;
    QTest::newRow("blanks") << QByteArray(" \t\n") << 0;
    QTest::newRow("remote") << QByteArray("mms://a\n") << 11;   // ten said, then the count
}

void TestAdding::playlistOfEmptyLinesIsCheap()
{
    QFETCH(QByteArray, line);
    QFETCH(int, notes);
    const QByteArray path = root + "/lines-" + QByteArray(QTest::currentDataTag()).toHex() + ".m3u";
    put(path, line.repeated(kMaxPlaylistFileSize / line.size()));
    // The child sends its figures back through this pipe, as its memory is its own after the fork.
    int report[2];
    QCOMPARE(::pipe(report), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child leaves through _exit, which runs no destructors and no exit handlers: an ordinary
    // exit could repeat the test program's own ending in the copy. It makes no Qt Test checks
    // either; the parent judges the figures.
    if (child == 0) {
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        QStringList said;
        const qsizetype n = readPlaylistFile(path, &said).size();
        ::getrusage(RUSAGE_SELF, &after);
        // The peak never falls within a process, so the difference is what reading added beyond
        // the level reached before. Linux gives it in KiB.
        const long long result[3] = {n, said.size(), after.ru_maxrss - before.ru_maxrss};
        (void)!::write(report[1], result, sizeof result);
        ::_exit(0);
    }
    ::close(report[1]);
    long long result[3] = {-1, -1, -1};
    // The parent has closed its own writing end, so if the child dies without writing, the read
    // returns 0 and fails here instead of waiting for ever.
    QCOMPARE(::read(report[0], result, sizeof result), ssize_t(sizeof result));
    ::close(report[0]);
    int status = 0;
    // Collects the child's exit, which would otherwise stay behind as a zombie process.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(result[0], 0LL);
    // The limit below is 64 * 1024 KiB, or 64 MiB: room for the file and some copies of it, while
    // 8 bytes kept for each of 16777216 lines would alone take 128 MiB.
    QCOMPARE(result[1], qint64(notes));
    // the file itself is 16 MiB; a few bytes kept a line would be hundreds
    QVERIFY2(result[2] < 64 * 1024, qPrintable(QString("%1 KiB more at the peak").arg(result[2])));
}

// A sheet adds its tracks, given itself or met in a folder, where its image
// is not added as well; a FLAC file with a sheet inside adds its tracks.
void TestAdding::sheetsAddTheirTracks()
{
    const QByteArray music = root + "/cues";
    put(music + "/a.mp3");
    put(music + "/Image.flac");
    // The sheet asks for image.wav, which does not exist. Image.flac, the same name but for case
    // and ending, counts as its image and so must not appear as a song of its own.
    put(music + "/image.cue", "FILE \"image.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    // The image is missing altogether, and still the track is expected as an entry, without a
    // note.
    put(music + "/z.cue", "FILE \"gone.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    // The image is a device that can be read without end; the sheet must add nothing and leave one
    // note.
    put(music + "/bad.cue", "FILE \"/dev/zero\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    // A FLAC file with its sheet inside, made by the encoder.
    const QString wav = QFile::decodeName(music) + "/in.wav";
    // Named .txt so that it is not itself a sheet in the folder to be scanned.
    const QString cue = QFile::decodeName(music) + "/in.txt";
    // The last number of a time counts frames, 75 to the second: 00:00:40 is about 0.53 seconds.
    // All three tracks begin within the two seconds of sound made below.
    put(bytes(cue), "FILE \"in.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 00:00:40\n  TRACK 03 AUDIO\n    INDEX 01 00:01:00\n");
    QVERIFY(QDir().mkpath(QFile::decodeName(music) + "/sub"));
    // sox and flac have to be installed: if a program cannot be started, execute returns a
    // negative number and the comparison fails.
    QCOMPARE(QProcess::execute("sox", {"-q", "-n", "-r", "44100", "-c", "2", "-b", "16", wav, "synth", "2", "sine", "440"}), 0);
    QCOMPARE(QProcess::execute("flac", {"-s", "-f", "--cuesheet=" + cue, "-o", QFile::decodeName(music) + "/sub/held.flac", wav}), 0);
    // The WAV file must go before the scan, or it would be listed as a song.
    QFile::remove(wav);
    QFile::remove(cue);
    QStringList notes;
    QCOMPARE(relative(expandAll({music}, &notes), music),
             (QStringList{"a.mp3", "cue:" + QFile::decodeName(music) + "/image.cue#1",
                          "cue:" + QFile::decodeName(music) + "/image.cue#2",
                          "cue:" + QFile::decodeName(music) + "/z.cue#1",
                          "cue:" + QFile::decodeName(music) + "/sub/held.flac#1",
                          "cue:" + QFile::decodeName(music) + "/sub/held.flac#2",
                          "cue:" + QFile::decodeName(music) + "/sub/held.flac#3"}));
    // The one note is for bad.cue; the missing image of z.cue gives none.
    QCOMPARE(notes, QStringList{QFile::decodeName(music) + "/bad.cue: track 1: not a regular file"});
    notes.clear();
    // Two tracks, three tracks and one file: given by name, Image.flac is an entry itself,
    // although the sheet in the same call uses it as its image.
    QCOMPARE(expandAll({music + "/image.cue", music + "/sub/held.flac", music + "/Image.flac"}, &notes).size(), 2 + 3 + 1);
    QVERIFY(needsExpanding(music + "/image.cue"));
    QVERIFY(notes.isEmpty());
}

// The test class is declared in a .cpp file, so the code that moc generates for it is included
// below; without it the program would not link.
QTEST_MAIN(TestAdding)
#include "tst_adding.moc"
