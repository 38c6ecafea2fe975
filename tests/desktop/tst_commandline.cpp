// Command-line arguments: which become songs, which are refused and why.
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks how command-line arguments become absolute song paths, untouched stream addresses or
// refusals with a reason. Qt Test runs initTestCase() first; it fills a temporary folder and makes
// it the working directory, which the relative names in the other slots depend on. The table
// behind argument() tries one argument at a time on SongPathFromArgument(), while the remaining
// slots pass whole command lines to ParseCommandLine() and check which files come out.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void argument_data();
    void argument();
    void qtOptionsAreNotFiles();
    void contentDecides();
    void bytesSurviveTheParser();

private:
    // Shared by all slots and deleted with the test object; a file made in one slot stays for the
    // later ones, so none may create nothing.mp3, which a row needs to be missing.
    QTemporaryDir dir_;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(dir_.isValid());
    // These files stay empty, yet song.mp3 has to pass as a song; only contentDecides() writes
    // content.
    for (const char* name : {"song.mp3", "with space.mp3", "a:b.mp3", "-dash.mp3", "line\nfeed.mp3",
                             "car\rriage.mp3", "caf\xe9.mp3"}) {
        // Opened by raw bytes because 0xE9 before a dot is not valid UTF-8, and a name taken
        // through QString might not come back the same.
        const int fd = ::open((QFile::encodeName(dir_.path()) + '/' + name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    // With no writer, an ordinary blocking open of this FIFO for reading would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath("fifo.mp3")).constData(), 0600), 0);
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestCommandLine::argument_data()
{
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<QByteArray>("path");       // relative to the folder; empty: refused
    QTest::addColumn<QString>("refusal");
    // Goes into the URIs below without percent-escaping, so the temporary path must not hold a
    // percent sign.
    const QByteArray dir = QFile::encodeName(dir_.path());
    QTest::newRow("relative") << QByteArray("song.mp3") << QByteArray("song.mp3") << QStringLiteral("");
    QTest::newRow("dot segments") << QByteArray("./folder/../song.mp3") << QByteArray("song.mp3") << QStringLiteral("");
    // The part before the colon could pass for a URI scheme.
    QTest::newRow("colon in a name") << QByteArray("a:b.mp3") << QByteArray("a:b.mp3") << QStringLiteral("");
    QTest::newRow("URI, escaped space") << "file://" + dir + "/with%20space.mp3" << QByteArray("with space.mp3") << "";
    QTest::newRow("URI, localhost") << "file://localhost" + dir + "/song.mp3" << QByteArray("song.mp3") << "";
    // The path exists on this machine, so only the host can cause the refusal.
    QTest::newRow("URI, another host") << "file://elsewhere.invalid" + dir + "/song.mp3" << QByteArray()
                                       << "not a local file";
    // Any name the file system holds, in the bytes it holds it.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.mp3") << QByteArray("caf\xe9.mp3") << "";
    QTest::newRow("URI, escaped byte") << "file://" + dir + "/caf%E9.mp3" << QByteArray("caf\xe9.mp3") << "";
    // The list file keeps one entry a line.
    const QString lineBreak = QStringLiteral("its name holds a line break, which the playlist cannot keep");
    // The files with line breaks do exist, so these rows cannot pass merely because nothing was
    // found.
    QTest::newRow("line feed") << QByteArray("line\nfeed.mp3") << QByteArray() << lineBreak;
    QTest::newRow("carriage return") << QByteArray("car\rriage.mp3") << QByteArray() << lineBreak;
    QTest::newRow("URI, escaped line feed") << "file://" + dir + "/line%0Afeed.mp3" << QByteArray() << lineBreak;
    // An internet stream's address as given; only http and https are fetched.
    QTest::newRow("http") << QByteArray("http://example.com/song.mp3") << QByteArray("http://example.com/song.mp3") << "";
    // The scheme matches in any case, but the address keeps its capitals, port and query.
    QTest::newRow("https, any case") << QByteArray("HTTPS://Example.com:8443/live?a=1") << QByteArray("HTTPS://Example.com:8443/live?a=1") << "";
    QTest::newRow("an address ending like a playlist") << QByteArray("http://example.com/listen.pls")
                                                       << QByteArray("http://example.com/listen.pls") << "";
    QTest::newRow("ftp") << QByteArray("ftp://example.com/song.mp3") << QByteArray("") << QStringLiteral("not a local file");
    QTest::newRow("http without a host") << QByteArray("http:///song.mp3") << QByteArray("") << QStringLiteral("not a valid address");
    QTest::newRow("http with a space") << QByteArray("http://example.com/a b.mp3") << QByteArray("")
                                       << QStringLiteral("the address holds a space or a control character");
    QTest::newRow("http with a line feed") << QByteArray("http://example.com/a\nb") << QByteArray("")
                                           << QStringLiteral("the address holds a space or a control character");
    QTest::newRow("missing") << QByteArray("nothing.mp3") << QByteArray("") << QStringLiteral("no such file");
    // Joined to the working directory, an empty name would give the folder itself, and folders are
    // accepted.
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << QStringLiteral("no such file");
    QTest::newRow("folder: its songs are added") << QByteArray("folder") << QByteArray("folder") << QStringLiteral("");
    QTest::newRow("FIFO") << QByteArray("fifo.mp3") << QByteArray("") << QStringLiteral("not a regular file");
    QTest::newRow("device") << QByteArray("/dev/null") << QByteArray("") << QStringLiteral("not a regular file");
    // Looking below a regular file fails with ENOTDIR, not ENOENT; the expected words are the
    // system's own text for that error.
    QTest::newRow("under a file") << QByteArray("song.mp3/x.mp3") << QByteArray("") << QStringLiteral("Not a directory");
}

void TestCommandLine::argument()
{
    QFETCH(QByteArray, argument);
    QFETCH(QByteArray, path);
    QFETCH(QString, refusal);
    QString why;
    const QByteArray got = SongPathFromArgument(argument, &why);
    // An accepted song.mp3 must come back as the folder's path plus /song.mp3, an address
    // containing :// unchanged, and a refused argument as empty bytes.
    QCOMPARE(got, path.isEmpty() ? QByteArray() : path.contains("://") ? path : QFile::encodeName(dir_.path()) + '/' + path);
    QCOMPARE(why, refusal);
}

// What main() hands the parser comes back byte for byte, whatever the
// encoding of the name; relative paths of the hand-over are refused.
void TestCommandLine::bytesSurviveTheParser()
{
    const QByteArray odd("caf\xe9.mp3");
    // The samples cover bytes that never occur in UTF-8, an encoded lone surrogate (U+DC80), and
    // valid two- and four-byte characters.
    for (const QByteArray& bytes : {odd, QByteArray("\xff\xfe"), QByteArray("\xed\xb2\x80 surrogate"),
                                    QByteArray("plain \xc3\xa9 \xf0\x9f\x8e\xb5")})
        QCOMPARE(BytesFromArgument(ArgumentFromBytes(bytes)), bytes);
    const CommandLine c = ParseCommandLine({"orlix", ArgumentFromBytes(odd)});
    QCOMPARE(c.files, QVector<QByteArray>{QFile::encodeName(dir_.path()) + '/' + odd});
    // song.mp3 exists in the working directory, so it is refused for its form alone.
    QCOMPARE(SongPathRefusal("song.mp3"), QStringLiteral("not an absolute path"));
    // a second launch hands addresses over as they are
    QCOMPARE(SongPathRefusal("http://radio.example/live"), QString());
    const CommandLine stations = ParseCommandLine({"orlix", "http://radio.example/live", "https://radio.example/x.pls"});
    QCOMPARE(stations.files, (QVector<QByteArray>{"http://radio.example/live", "https://radio.example/x.pls"}));
    // An empty path is not absolute either, but must get this reason instead.
    QCOMPARE(SongPathRefusal(""), QStringLiteral("no such file"));
}

// What Qt's application object takes is neither a file nor an error; "--"
// ends the options.
void TestCommandLine::qtOptionsAreNotFiles()
{
    // -platform takes offscreen as its value, while -reverse takes none; without the "--",
    // -dash.mp3 would read as an option.
    const CommandLine c = ParseCommandLine({"orlix", "-platform", "offscreen", "song.mp3", "-reverse", "--",
                                            "-dash.mp3"});
    QVERIFY(!c.exit);
    QCOMPARE(c.files, (QVector<QByteArray>{QFile::encodeName(dir_.filePath("song.mp3")),
                                           QFile::encodeName(dir_.filePath("-dash.mp3"))}));
}


// A file is a song by its content, not its name: text named .mp3 is
// refused before anything is handed over, FLAC named .mp3 is taken.
void TestCommandLine::contentDecides()
{
    QFile text(dir_.filePath("notes.mp3"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not a song at all\n");
    // Closing flushes the buffered text, so the parser finds it on disk.
    text.close();
    const QString flac = dir_.filePath("tone.mp3");
    // The -t flac option sets the format despite the .mp3 name; without sox installed this check
    // fails.
    QVERIFY(QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", "-t", "flac", flac, "synth", "0.2", "sine", "440"}) == 0);
    const CommandLine c = ParseCommandLine({"orlix", "notes.mp3", "tone.mp3"});
    // The refused text file does not keep the song after it from being taken.
    QCOMPARE(c.files, QVector<QByteArray>{QFile::encodeName(flac)});
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
