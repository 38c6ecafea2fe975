// The playlist file: reading, writing and replacing "list.txt" byte for byte.
#include "core/PlaylistFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <linux/capability.h>
#include <sys/wait.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using Entries = QVector<QByteArray>;
// Lets whole lists of entries serve as data columns: addColumn and QFETCH carry values by
// metatype.
Q_DECLARE_METATYPE(Entries)

namespace pf = orlix::playlistfile;

namespace {
// The marker for a file that cannot be opened keeps it apart from an empty one, so a comparison
// with QByteArray() fails and shows why.
QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
// A failed check in here marks the test as failed but returns only from put, so the caller goes
// on. The bytes are flushed when `f` is closed on return, so the file is complete for whatever
// reads it next.
void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}
// Runs `what` in a child that obeys file permissions even as root (which
// otherwise reads any file: the rights that pass them by are dropped for
// good there); returns what it printed, or "<cannot>" when they could not
// be dropped.
QByteArray asPlainUser(const std::function<QByteArray()>& what)
{
    // The child works on a copy of this process's memory, so its answer can only come back through
    // the pipe: out[0] is read by the parent, out[1] written by the child.
    int out[2];
    if (::pipe(out) != 0)
        return "<cannot>";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Replaced only when both capability calls succeed, so a refused capget or capset reports
        // "<cannot>" instead of a result obtained with root's rights.
        QByteArray said = "<cannot>";
        // Pid 0 means the calling thread. Version 3 splits the 64-bit capability sets into two
        // 32-bit halves, hence the two data structs below.
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (::syscall(SYS_capget, &header, caps) == 0) {
            for (auto& c : caps) {
                const quint32 dac = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
                c.effective &= ~dac;
                // Clearing the effective set alone would not last, as a thread may raise again
                // whatever is still permitted. capset also refuses an effective right that is not
                // permitted.
                c.permitted &= ~dac;
                c.inheritable &= ~dac;
            }
            // `what` runs in the child after the drop, so nothing it changes in memory, such as
            // what the playlist code remembers of a refused file, reaches the parent or later
            // tests.
            if (::syscall(SYS_capset, &header, caps) == 0)
                said = what();
        }
        (void)!::write(out[1], said.constData(), size_t(said.size()));
        ::_exit(0);
    }
    ::close(out[1]);
    QByteArray got;
    char buf[4096];
    // Ends when read returns 0, which needs every write end closed: the parent has just closed its
    // own, the child's goes with its exit. Reading before waitpid matters too: a child with more
    // to say than the pipe holds would otherwise wait for a reader for ever.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        got.append(buf, n);
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    return got;
}
} // namespace

// Qt Test runs the slots in the order declared, and a slot named with _data supplies the rows for
// its namesake. Location, list bounds, current folder and file-size limit belong to the whole
// process, so a test that changes one also puts it back.
class TestPlaylistFile : public QObject {
    Q_OBJECT
private slots:
    void parse_data();
    void parse();
    void serialize_data();
    void serialize();
    void readsWhatItWrote();
    void missingFileIsNotRead();
    void locationIsBesideTheProgram();
    void chooseLocation_data();
    void chooseLocation();
    void firstSaveCreatesPrivateFolders();
    void replaceIsAtomic();
    void failedWriteKeepsOldFile();
    void readOnlyFolderKeepsOldFile();
    void fileKinds_data();
    void fileKinds();
    void entriesTheFileCannotHold();
    void aListAtTheBoundsReadsBack();
    void danglingLinkIsLeftAlone();
    void unreadableListIsKept();
    void tailAfterByte26IsKeptBeforeASave();
};

// The rows fix the line rules: CR LF is one line end, and CR or LF on its own is one too. So
// "/a\r\r\n/b" is a CR, then a CR LF with nothing before it: three entries, the middle one empty.
// A line end closes a line and opens none, so a final one adds no entry.
void TestPlaylistFile::parse_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Entries>("entries");
    const QByteArray longLine(700, 'x');
    QTest::newRow("empty file") << QByteArray() << Entries{};
    QTest::newRow("CR LF") << QByteArray("/a.mp3\r\n/b.mp3\r\n") << Entries{"/a.mp3", "/b.mp3"};
    QTest::newRow("no final line end") << QByteArray("/a.mp3\r\n/b.mp3") << Entries{"/a.mp3", "/b.mp3"};
    QTest::newRow("CR alone") << QByteArray("/a\r/b\r") << Entries{"/a", "/b"};
    QTest::newRow("CR CR LF") << QByteArray("/a\r\r\n/b") << Entries{"/a", "", "/b"};
    QTest::newRow("LF alone ends a line") << QByteArray("/a\n/b\r\n") << Entries{"/a", "/b"};
    QTest::newRow("LF line ends only") << QByteArray("/a\n/b\n") << Entries{"/a", "/b"};
    QTest::newRow("LF CR is two line ends") << QByteArray("/a\n\r/b") << Entries{"/a", "", "/b"};
    QTest::newRow("LF empty lines kept") << QByteArray("/a\n\n/b\n") << Entries{"/a", "", "/b"};
    QTest::newRow("LF then byte 26") << QByteArray("/a\n\x1a/b\n") << Entries{"/a"};
    QTest::newRow("byte 26 ends the file") << QByteArray("/a\r\n\x1a/b\r\n") << Entries{"/a"};
    // Text before byte 26 on its line still counts as an entry, though no line end follows it.
    // Where byte 26 comes first on a line, as in the rows before and after, no empty entry is
    // added.
    QTest::newRow("byte 26 inside a line") << QByteArray("/a\x1a\r\n/b\r\n") << Entries{"/a"};
    QTest::newRow("byte 26 first") << QByteArray("\x1a/a\r\n") << Entries{};
    QTest::newRow("empty lines kept") << QByteArray("/a\r\n\r\n/b\r\n") << Entries{"/a", "", "/b"};
    QTest::newRow("one empty line") << QByteArray("\r\n") << Entries{""};
    QTest::newRow("duplicates") << QByteArray("/a\r\n/a\r\n") << Entries{"/a", "/a"};
    QTest::newRow("long line") << longLine + "\r\n" << Entries{longLine};
    // Paths are bytes here, not text: 0xE9 followed by "s" is not valid UTF-8, and decoding and
    // encoding it again would change the name.
    QTest::newRow("not UTF-8") << QByteArray("/m\xe9sica/\xff\xfe.mp3\r\n") << Entries{"/m\xe9sica/\xff\xfe.mp3"};
    // The lengths are given because a QByteArray made from a plain literal stops at the first NUL:
    // 6 bytes in, and 4 left once CR LF is taken off.
    QTest::newRow("NUL byte kept") << QByteArray("/a\0b\r\n", 6) << Entries{QByteArray("/a\0b", 4)};
}

void TestPlaylistFile::parse()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Entries, entries);
    QCOMPARE(pf::parse(bytes), entries);
}

// The last entry gets its CR LF as well. That keeps an empty list (0 bytes) apart from a list of
// one empty entry (2 bytes), which parse reads back as Entries{""}.
void TestPlaylistFile::serialize_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty list is 0 bytes") << Entries{} << QByteArray();
    QTest::newRow("CR LF after every entry") << Entries{"/a", "/b"} << QByteArray("/a\r\n/b\r\n");
    QTest::newRow("empty entry") << Entries{"/a", "", "/b"} << QByteArray("/a\r\n\r\n/b\r\n");
    QTest::newRow("bytes as they are") << Entries{" /x y \xe9\xff "} << QByteArray(" /x y \xe9\xff \r\n");
}

void TestPlaylistFile::serialize()
{
    QFETCH(Entries, entries);
    QFETCH(QByteArray, bytes);
    QCOMPARE(pf::serialize(entries), bytes);
}

void TestPlaylistFile::readsWhatItWrote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    // An empty entry, bytes that are not UTF-8, a long line, a duplicate and addresses in mixed
    // case: none may be dropped, merged or tidied on the way out or back.
    const Entries entries{"/music/a.mp3", "", "/m\xe9sica/\xff.mp3", QByteArray(5000, 'z'), "/music/a.mp3",
                          "http://radio.example:8000/live?a=1&b=%20", "HTTPS://Radio.Example/"};   // stations as given
    QVERIFY(pf::write(path, entries));
    QCOMPARE(slurp(path), pf::serialize(entries));
    Entries back;
    bool complete = false;
    QVERIFY(pf::read(path, &back, &complete));
    QVERIFY(complete);
    QCOMPARE(back, entries);

    // Written in parts: entries across their seams, one larger than a part.
    Entries many;
    // Names of varying length, about 1 MB in all, so that the seams between parts fall at
    // different places within entries.
    for (int i = 0; i < 30000; ++i)
        many.append("/music/folder " + QByteArray::number(i % 97) + "/song " + QByteArray::number(i) + ".mp3");
    many.insert(12345, QByteArray(300000, 'y'));
    QVERIFY(pf::write(path, many));
    QCOMPARE(slurp(path), pf::serialize(many));

    // Saving an empty list leaves a file of 0 bytes and does not remove it.
    QVERIFY(pf::write(path, {}));
    QCOMPARE(QFileInfo(path).size(), 0);
    // Hidden files are listed as well, so a temporary file left by any of the three saves would
    // show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.txt"});
}

// A failed read must not touch the caller's list, which is why `back` starts with an entry that
// has to survive.
void TestPlaylistFile::missingFileIsNotRead()
{
    QTemporaryDir dir;
    Entries back{"untouched"};
    bool complete = false;
    QVERIFY(!pf::read(dir.filePath("list.txt"), &back, &complete));
    QCOMPARE(back, Entries{"untouched"});
}

void TestPlaylistFile::locationIsBesideTheProgram()
{
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // With the current folder moved away, a location built from a relative path would give a
    // different answer from the program's folder.
    QDir::setCurrent(elsewhere.path());
    QCOMPARE(pf::location(), QCoreApplication::applicationDirPath() + "/list.txt");
    QDir::setCurrent(before);
    pf::setLocation("/tmp/other/list.txt");
    QCOMPARE(pf::location(), QString("/tmp/other/list.txt"));
    // An empty location brings back the default. The setting lasts as long as the process, so it
    // must not stay on the made-up path.
    pf::setLocation(QString());
    QCOMPARE(pf::location(), QCoreApplication::applicationDirPath() + "/list.txt");
}

// Places are made unwritable by lying under a regular file, which binds
// root as well.
void TestPlaylistFile::chooseLocation_data()
{
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("noteHas");   // empty: no note
    // The rows go down the order of preference: the program's folder, then orlix under
    // $XDG_DATA_HOME, then .local/share/orlix under the home folder, then no place at all, given
    // as an empty path. A variable that is set but cannot be used adds a note; one that is unset
    // is passed over silently.
    QTest::newRow("program folder writable") << "prog" << "xdg" << "home" << "prog/list.txt" << "";
    QTest::newRow("$XDG_DATA_HOME, created on save") << "FILE/bin" << "xdg/new" << "home"
                                                     << "xdg/new/orlix/list.txt" << "";
    QTest::newRow("$XDG_DATA_HOME unset") << "FILE/bin" << "" << "home" << "home/.local/share/orlix/list.txt" << "";
    QTest::newRow("$XDG_DATA_HOME relative") << "FILE/bin" << "rel/data" << "home"
                                             << "home/.local/share/orlix/list.txt" << "not an absolute path";
    QTest::newRow("$XDG_DATA_HOME unwritable") << "FILE/bin" << "FILE/data" << "home"
                                               << "home/.local/share/orlix/list.txt" << "using the default place";
    QTest::newRow("nowhere") << "FILE/bin" << "FILE/data" << "FILE/home" << "" << "memory only";
    QTest::newRow("nowhere, no home") << "FILE/bin" << "" << "" << "" << "memory only";
}

void TestPlaylistFile::chooseLocation()
{
    QFETCH(QString, programDir);
    QFETCH(QString, xdg);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    QFETCH(QString, noteHas);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("prog") && QDir(dir.path()).mkpath("xdg") && QDir(dir.path()).mkpath("home"));
    put(dir.filePath("FILE"), "not a folder");
    // Puts the row's names under the temporary folder, so "xdg/new" becomes a full path. An empty
    // name has to stay empty to mean "unset", and "rel/data" has to stay relative, or those rows
    // would test something else.
    const auto at = [&](const QString& p) {
        return p.isEmpty() || p.startsWith("rel/") ? p : dir.filePath(p);
    };
    QString note;
    QCOMPARE(pf::chooseLocation(at(programDir), at(xdg), at(home), &note), at(expected));
    // The empty case needs its own comparison, since contains("") is true for every note. A note
    // has to be a single line.
    if (noteHas.isEmpty())
        QCOMPARE(note, QString());
    else
        QVERIFY2(note.contains(noteHas) && !note.contains('\n'), qPrintable(note));
}

// Saving makes every missing folder on the way, open to the owner alone (0700), so choosing a
// place need not create anything.
void TestPlaylistFile::firstSaveCreatesPrivateFolders()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("home/.local/share/orlix/list.txt");
    QVERIFY(pf::write(path, {"/a.mp3"}));
    QCOMPARE(slurp(path), QByteArray("/a.mp3\r\n"));
    for (const char* folder : {"home", "home/.local/share", "home/.local/share/orlix"}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(folder)).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0700u);
    }
    // Here a folder would have to be made beneath list.txt, a regular file, so the save must fail.
    // The empty path below is what chooseLocation answers when there is no place to save.
    QVERIFY(!pf::write(dir.filePath("home/.local/share/orlix/list.txt/x/list.txt"), {"/a.mp3"}));
    QVERIFY(!pf::write(QString(), {"/a.mp3"}));
}

// The old file is replaced, not rewritten in place: a second name for the
// old file still sees the whole old list.
void TestPlaylistFile::replaceIsAtomic()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QString keep = dir.filePath("old-name.txt");
    put(path, "/old/1.mp3\r\n/old/2.mp3\r\n");
    // A hard link: both names lead to the same inode, so a write in place would show under the
    // second name too, while a replaced file leaves it alone.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(keep).constData()), 0);
    QVERIFY(pf::write(path, {"/new.mp3"}));
    QCOMPARE(slurp(path), QByteArray("/new.mp3\r\n"));
    QCOMPARE(slurp(keep), QByteArray("/old/1.mp3\r\n/old/2.mp3\r\n"));
}

// A write that breaks off part-way (here: the file-size limit, which binds
// root as well) leaves the previous list whole.
void TestPlaylistFile::failedWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QByteArray old = "/old/1.mp3\r\n/old/2.mp3\r\n";
    put(path, old);

    // About 1.1 MB once serialized (20000 lines of some 55 bytes), so the save runs past both
    // limits used below.
    Entries big;
    for (int i = 0; i < 20000; ++i)
        big.append("/music/a rather long folder name/song number " + QByteArray::number(i) + ".mp3");

    // Broken off in the first part written, and in a later one.
    for (const rlim_t limit : {rlim_t(1000), rlim_t(600000)}) {
        // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
        // EFBIG, which is the "File too large" expected in the warning.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        // Only the soft limit is lowered: the hard one stays, so the old value can be set again
        // without special rights.
        small.rlim_cur = limit;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // the system's own reason, not "Unknown error"
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot save the playlist to .*: File too large$"));
        const bool ok = pf::write(path, big);
        // Put back before the checks, because a failed QVERIFY or QCOMPARE leaves the function at
        // once and the limit would then apply to every later test.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);

        QVERIFY(!ok);
        QCOMPARE(slurp(path), old);
        // The part already written must be cleaned up too, under a hidden name or not.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.txt"});
    }
}

void TestPlaylistFile::readOnlyFolderKeepsOldFile()
{
    if (::geteuid() == 0)
        QSKIP("root writes into read-only folders; the size-limit case covers a failed write");
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    put(path, "/old.mp3\r\n");
    // The file itself could still be written; what is barred is making or renaming files in the
    // folder, which replacing the list depends on.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    const bool ok = pf::write(path, {"/new.mp3"});
    // Given back before the checks so that QTemporaryDir can delete the folder even when one of
    // them fails.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!ok);
    QCOMPARE(slurp(path), QByteArray("/old.mp3\r\n"));
}

// What may sit where the list is kept. Only a regular file (or a link to
// one) is read, without waiting or reading without end; anything else is
// refused, stays as it was, and is never written over in this run.
void TestPlaylistFile::fileKinds_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<Entries>("entries");
    for (const char* kind : {"FIFO", "device", "link to /dev/zero", "folder", "over the size limit",
                             "more entries than the limit", "LF lines over the size limit once saved"})
        QTest::newRow(kind) << kind << false << Entries{};
    QTest::newRow("link to a file") << "link to a file" << true << Entries{"/a.mp3"};
    // 10 << 20 is 10485760 bytes in one entry: length alone is no reason to refuse a line while
    // the file is within its bounds.
    QTest::newRow("a 10 MB line") << "a 10 MB line" << true << Entries{QByteArray(10 << 20, 'x'), "/b.mp3"};
}

void TestPlaylistFile::fileKinds()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    QFETCH(Entries, entries);
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const QByteArray p = QFile::encodeName(path);
    const QString target = dir.filePath("real.txt");
    // The type stat must still report after the write. stat follows links, so a link to /dev/zero
    // counts as a character device and a link to a file as a regular file.
    mode_t type = S_IFREG;
    if (kind == "FIFO") {
        // Nobody writes to this FIFO, so an ordinary blocking open for reading would hang the test
        // here.
        QCOMPARE(::mkfifo(p.constData(), 0600), 0);
        type = S_IFIFO;
    } else if (kind == "device") {
        // our own null device: a fault here must not replace the system's
        if (::mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("making a device node needs root");
        type = S_IFCHR;
    } else if (kind == "link to /dev/zero") {
        // /dev/zero never reaches an end, so a reader that goes on until end of file would not
        // return.
        QVERIFY(QFile::link("/dev/zero", path));
        type = S_IFCHR;
    } else if (kind == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("list.txt"));
        type = S_IFDIR;
    } else if (kind == "over the size limit") {
        put(path, "/a.mp3\r\n");
        QVERIFY(QFile::resize(path, pf::kMaxFileSize + 1));   // sparse: costs no disk
    } else if (kind == "more entries than the limit") {
        put(path, QByteArray(pf::kMaxEntries + 1, '\n'));   // each empty line an entry
    } else if (kind == "LF lines over the size limit once saved") {
        // within the bytes as it is, beyond them with CR LF: a list saved
        // so would not be read again
        put(path, QByteArray("/ab\n").repeated(25));
        // 25 lines of 4 bytes are exactly the 100 allowed, but with CR LF each takes 5, which
        // makes 125. The reader has to count the saved size, not the size on disk.
        orlix::listBounds().bytes = 100;
    } else if (kind == "link to a file") {
        put(target, "/a.mp3\r\n");
        // The link's target is relative and is resolved from the folder the link lies in, not from
        // the current one.
        QVERIFY(QFile::link("real.txt", path));
    } else {
        put(path, pf::serialize(entries));
    }
    struct stat before;
    QCOMPARE(::stat(p.constData(), &before), 0);

    // More than silencing: the test fails if a message announced here never arrives, so each
    // refusal has to be reported.
    if (!readable)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read the playlist .*; this session's changes "
                                                              "stay in memory only"));
    Entries got;
    bool complete = false;
    QCOMPARE(pf::read(path, &got, &complete), readable);
    // An empty initializer restores the default bounds, which the write below and the rows and
    // tests after this one rely on.
    orlix::listBounds() = {};
    QCOMPARE(got, entries);

    // A write is accepted exactly where the read was: having refused to read the file, the module
    // must also refuse to replace it.
    QCOMPARE(pf::write(path, {"/new.mp3"}), readable);
    struct stat after;
    QCOMPARE(::stat(p.constData(), &after), 0);
    QCOMPARE(after.st_mode & S_IFMT, type);
    if (!readable) {
        QCOMPARE(after.st_size, before.st_size);
        return;
    }
    QCOMPARE(slurp(path), QByteArray("/new.mp3\r\n"));
    if (kind == "link to a file") {
        // written through: the link stays, its target has the list
        QVERIFY(QFileInfo(path).isSymLink());
        QCOMPARE(slurp(target), QByteArray("/new.mp3\r\n"));
    }
}

// A line break in an entry would come back as two entries; byte 26 would
// end the list there.
void TestPlaylistFile::entriesTheFileCannotHold()
{
    for (const QByteArray& bad : {QByteArray("/a\nb.mp3"), QByteArray("/a\rb.mp3"), QByteArray("/a\x1a.mp3")}) {
        QVERIFY2(!pf::canHold(bad), bad.constData());
        // serialize does not check its input, so entries must pass canHold first. "/a\nb.mp3" and
        // "/c.mp3" come back as "/a", "b.mp3" and "/c.mp3"; with byte 26 in the first, only "/a"
        // comes back.
        QVERIFY(pf::parse(pf::serialize({bad, "/c.mp3"})) != Entries({bad, "/c.mp3"}));
    }
    QVERIFY(pf::canHold("/caf\xe9 \t song.mp3"));
}

// The bounds the program keeps its list within are ones the reader takes:
// the most entries, each of the longest path that still fits the bytes.
void TestPlaylistFile::aListAtTheBoundsReadsBack()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    const qsizetype n = orlix::kMaxEntries;
    // The bytes each entry may take, less 2 for CR LF. The division rounds down, so n such lines
    // cannot exceed the byte bound.
    const qsizetype longest = qsizetype(orlix::kMaxListBytes / n) - 2;
    QVERIFY(longest >= 60);
    // 7 is the length of "/music/" and 12 that of "/0000000.mp3", so the padding brings the path
    // to exactly `longest`. The check above keeps the padding from going negative.
    QByteArray line = "/music/" + QByteArray(longest - 7 - 12, 'p') + "/0000000.mp3\r\n";
    QByteArray bytes;
    bytes.reserve(line.size() * n);
    for (qsizetype i = 0; i < n; ++i) {
        // The digits start 13 bytes from the end: 7 digits, ".mp3" and CR LF. snprintf also writes
        // a closing NUL, which lands on the dot 6 bytes from the end, so the next line puts the
        // dot back.
        std::snprintf(line.data() + line.size() - 13, 8, "%07lld", static_cast<long long>(i));
        line[line.size() - 6] = '.';
        bytes += line;
    }
    QCOMPARE(bytes.size(), n * (longest + 2));
    QVERIFY(bytes.size() <= orlix::kMaxListBytes);
    put(path, bytes);
    bytes = {};
    Entries back;
    bool complete = false;
    QVERIFY(pf::read(path, &back, &complete));
    QVERIFY(complete);
    QCOMPARE(back.size(), n);
    QCOMPARE(back.last().size(), longest);
    QVERIFY(back.last().endsWith(QByteArray::number(n - 1) + ".mp3"));
}

// A list.txt that is a link to a file not there: nothing is made where it
// points, whether it was dangling at the start or became so meanwhile; the
// run says so once and keeps its list in memory.
void TestPlaylistFile::danglingLinkIsLeftAlone()
{
    QTemporaryDir dir;
    for (const char* when : {"at the start", "meanwhile"}) {
        const QString folder = dir.filePath(when);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + "/list.txt";
        const QString target = folder + "/elsewhere/deeper/list.txt";
        if (QByteArray(when) == "meanwhile") {
            QVERIFY(QDir().mkpath(QFileInfo(target).path()));
            put(target, "/a.mp3\r\n");
        }
        // The link is made whether or not its target exists. In the first round it dangles from
        // the outset.
        QVERIFY(QFile::link(target, path));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*playlist .*list.txt: a link to .*elsewhere/deeper/"
                                                              "list.txt, which is not there; this session's changes "
                                                              "stay in memory only"));
        Entries got;
        bool complete = false;
        if (QByteArray(when) == "meanwhile") {
            QVERIFY(pf::read(path, &got, &complete));
            QCOMPARE(got, Entries{"/a.mp3"});
            // The list was read well through the link, and only now does its target vanish. In
            // this round the warning is therefore due from the first write, in the other from the
            // read.
            QVERIFY(QDir(folder + "/elsewhere").removeRecursively());
        } else {
            QVERIFY(!pf::read(path, &got, &complete));
        }
        QVERIFY(!pf::write(path, {"/new.mp3"}));
        QVERIFY(!pf::write(path, {"/newer.mp3"}));   // said once
        // write normally makes missing folders, as the first-save test shows; for the target of a
        // dangling link it must not.
        QVERIFY(!QFileInfo::exists(folder + "/elsewhere"));
        QVERIFY(QFileInfo(path).isSymLink());
        // QDir::System is what makes the listing include a link whose target is missing; without
        // it the folder would look empty.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"list.txt"});
    }
}

// An unreadable list.txt beside the program stays the place: it is refused
// with a word on stderr and never written over, and no list is started in
// the data folder instead.
void TestPlaylistFile::unreadableListIsKept()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("prog") && QDir(dir.path()).mkpath("xdg"));
    const QString path = dir.filePath("prog/list.txt");
    put(path, "/mine.mp3\r\n");
    // The owner may write but not read, so the refused write cannot be put down to the file's own
    // write permission: it must follow from the failed read.
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    const QByteArray said = asPlainUser([&] {
        QString note;
        const QString chosen = pf::chooseLocation(dir.filePath("prog"), dir.filePath("xdg"), dir.filePath("home"), &note);
        Entries got;
        bool complete = false;
        const bool read = pf::read(chosen, &got, &complete);
        const bool written = pf::write(chosen, {"/new.mp3"});
        // All results are packed into one string because only bytes cross the pipe. A pass reads
        // as the path, an empty note, then 0 and 0 for read and write both refused.
        return QFile::encodeName(QString("%1|%2|%3|%4").arg(chosen, note).arg(read).arg(written));
    });
    if (said == "<cannot>")
        QSKIP("cannot drop the rights that read any file");
    QCOMPARE(said, QFile::encodeName(path + "||0|0"));
    // The right to read is needed again for slurp, which runs in the parent.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(slurp(path), QByteArray("/mine.mp3\r\n"));
    // The data folder was writable, yet it must stay empty: an unreadable list does not count as a
    // missing one.
    QCOMPARE(QDir(dir.filePath("xdg")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

// Byte 26 ends the list when read; what followed it is not lost by the
// next save: the whole file is copied beside it first (never over another
// file), once, and said.
void TestPlaylistFile::tailAfterByte26IsKeptBeforeASave()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("list.txt");
    QByteArray tail;
    // About 90 KB, so a copy that kept only the first few kilobytes would differ from `old`.
    for (int i = 0; i < 4000; ++i)
        tail += "/music/after/" + QByteArray::number(i) + ".mp3\r\n";
    const QByteArray old = "/a.mp3\r\n\x1a" + tail;
    put(path, old);
    // Occupies the first backup name, so the copy has to move on to list.txt.bak.2.
    put(dir.filePath("list.txt.bak"), "someone else's");
    Entries got;
    bool complete = false;
    QVERIFY(pf::read(path, &got, &complete));
    QCOMPARE(got, Entries{"/a.mp3"});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the playlist .*list.txt held more after byte 26, which "
                                                          "ends the list: the whole file is kept as .*list.txt.bak.2 "
                                                          "before it is saved over"));
    QVERIFY(pf::write(path, {"/a.mp3", "/b.mp3"}));
    QCOMPARE(slurp(path), QByteArray("/a.mp3\r\n/b.mp3\r\n"));
    QCOMPARE(slurp(dir.filePath("list.txt.bak.2")), old);
    QCOMPARE(slurp(dir.filePath("list.txt.bak")), QByteArray("someone else's"));
    // The tail was set aside by the save before, and the file now holds no byte 26, so a second
    // save must not add list.txt.bak.3.
    QVERIFY(pf::write(path, {"/c.mp3"}));   // once
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"list.txt", "list.txt.bak", "list.txt.bak.2"}));

    // byte 26 as the last byte (an old editor's end of file) hides nothing
    QTemporaryDir other;
    const QString last = other.filePath("list.txt");
    put(last, "/a.mp3\r\n\x1a");
    QVERIFY(pf::read(last, &got, &complete));
    QVERIFY(pf::write(last, {"/b.mp3"}));
    QCOMPARE(QDir(other.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"list.txt"});
}

// Runs with a QCoreApplication and needs no display. Some application object must exist, since the
// location test asks for applicationDirPath.
QTEST_GUILESS_MAIN(TestPlaylistFile)
#include "test_playlistfile.moc"
