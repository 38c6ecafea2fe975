// Command-line arguments: which become songs, which are refused and why.
#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void argument_data();
    void argument();
    void qtOptionsAreNotFiles();

private:
    QTemporaryDir dir_;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(dir_.isValid());
    for (const char* name : {"song.mp3", "with space.mp3", "a:b.mp3", "-dash.mp3"}) {
        QFile f(dir_.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir_.path()).mkdir("folder"));
    QCOMPARE(::mkfifo(QFile::encodeName(dir_.filePath("fifo.mp3")).constData(), 0600), 0);
    QVERIFY(QDir::setCurrent(dir_.path()));
}

void TestCommandLine::argument_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");       // relative to the folder; empty: refused
    QTest::addColumn<QString>("refusal");
    QTest::newRow("relative") << "song.mp3" << "song.mp3" << "";
    QTest::newRow("dot segments") << "./folder/../song.mp3" << "song.mp3" << "";
    QTest::newRow("colon in a name") << "a:b.mp3" << "a:b.mp3" << "";
    QTest::newRow("URI, escaped space") << "file://" + dir_.path() + "/with%20space.mp3" << "with space.mp3" << "";
    QTest::newRow("URI, localhost") << "file://localhost" + dir_.path() + "/song.mp3" << "song.mp3" << "";
    QTest::newRow("URI, another host") << "file://elsewhere.invalid" + dir_.path() + "/song.mp3" << ""
                                       << "not a local file";
    QTest::newRow("http") << "http://example.com/song.mp3" << "" << "not a local file";
    QTest::newRow("missing") << "nothing.mp3" << "" << "no such file";
    QTest::newRow("empty") << "" << "" << "no such file";
    QTest::newRow("folder") << "folder" << "" << "is a folder";
    QTest::newRow("FIFO") << "fifo.mp3" << "" << "not a regular file";
    QTest::newRow("device") << "/dev/null" << "" << "not a regular file";
    QTest::newRow("under a file") << "song.mp3/x.mp3" << "" << "Not a directory";
}

void TestCommandLine::argument()
{
    QFETCH(QString, argument);
    QFETCH(QString, path);
    QFETCH(QString, refusal);
    QString why;
    const QByteArray got = SongPathFromArgument(argument, &why);
    QCOMPARE(got, path.isEmpty() ? QByteArray() : QFile::encodeName(dir_.filePath(path)));
    QCOMPARE(why, refusal);
}

// What Qt's application object takes is neither a file nor an error; "--"
// ends the options.
void TestCommandLine::qtOptionsAreNotFiles()
{
    const CommandLine c = ParseCommandLine({"orlix", "-platform", "offscreen", "song.mp3", "-reverse", "--",
                                            "-dash.mp3"});
    QVERIFY(!c.exit);
    QCOMPARE(c.files, (QVector<QByteArray>{QFile::encodeName(dir_.filePath("song.mp3")),
                                           QFile::encodeName(dir_.filePath("-dash.mp3"))}));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
