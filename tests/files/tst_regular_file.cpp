// The one way a song, a playlist or the list file is opened: only a
// regular file, never waiting on what is not one.
#include "files/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Checks that both openers, openRegularFile and openAudioFile, accept regular files and refuse the
// rest with the expected reason. The data method makes the files and links once and adds one row
// per case; the test method then runs for each row. The folder is a member, so it outlasts the
// data method and is still there when the rows run.
class TstRegularFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QByteArray at(const char* name) const { return QFile::encodeName(dir_.filePath(name)); }

private slots:
    void opensOnlyRegularFiles_data();
    void opensOnlyRegularFiles();
};

void TstRegularFile::opensOnlyRegularFiles_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("error"); // errno when it does not
    QTest::addColumn<bool>("notRegular");
    QTest::addColumn<bool>("isFolder");
    QTest::addColumn<QString>("reason"); // as the decoders say it

    QVERIFY(dir_.isValid());
    QFile song(dir_.filePath("song.mp3"));
    QVERIFY(song.open(QIODevice::WriteOnly) && song.write("12345") == 5);
    song.close();
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test
    // here rather than fail it.
    QVERIFY(::mkfifo(at("fifo.mp3").constData(), 0600) == 0);
    QVERIFY(::symlink(at("song.mp3").constData(), at("link.mp3").constData()) == 0);
    QVERIFY(::symlink(at("fifo.mp3").constData(), at("fifo_link.mp3").constData()) == 0);
    // symlink() does not look at its target, so this succeeds although nowhere.mp3 is never
    // created.
    QVERIFY(::symlink(at("nowhere.mp3").constData(), at("dangling.mp3").constData()) == 0);
    QFile gone(dir_.filePath("gone.mp3"));
    QVERIFY(gone.open(QIODevice::WriteOnly));
    gone.close();
    QVERIFY(gone.remove());

    QTest::newRow("regular file") << at("song.mp3") << true << 0 << false << false << "";
    QTest::newRow("link to one") << at("link.mp3") << true << 0 << false << false << "";
    QTest::newRow("FIFO") << at("fifo.mp3") << false << EINVAL << true << false << "not a regular file";
    QTest::newRow("link to a FIFO") << at("fifo_link.mp3") << false << EINVAL << true << false << "not a regular file";
    QTest::newRow("device") << QByteArray("/dev/zero") << false << EINVAL << true << false << "not a regular file";
    QTest::newRow("folder") << QFile::encodeName(dir_.path()) << false << EISDIR << true << true
                            << "not a regular file";
    QTest::newRow("dangling link") << at("dangling.mp3") << false << ENOENT << false << false << "no such file";
    QTest::newRow("vanished file") << at("gone.mp3") << false << ENOENT << false << false << "no such file";
    // Read as a C string, this is song.mp3, which exists and would open. ENOENT comes out only if
    // the length passed with the pointer counts, so the bytes after the NUL are seen.
    QTest::newRow("NUL in the name") << at("song.mp3").append('\0').append("x") << false << ENOENT << false << false
                                     << "no such file";
    QTest::newRow("empty name") << QByteArray() << false << ENOENT << false << false << "no such file";
}

void TstRegularFile::opensOnlyRegularFiles()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, opens);
    QFETCH(int, error);
    QFETCH(bool, notRegular);
    QFETCH(bool, isFolder);
    QFETCH(QString, reason);

    const orlix::OpenedFile f = orlix::openRegularFile(path.constData(), std::size_t(path.size()));
    QCOMPARE(f.fd >= 0, opens);
    QCOMPARE(f.error, error);
    QCOMPARE(f.notRegular, notRegular);
    QCOMPARE(f.isFolder, isFolder);
    if (opens) {
        QCOMPARE(f.size, std::int64_t(5));
        struct stat st { };
        QVERIFY(::stat(path.constData(), &st) == 0);
        // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
        // sticky bits.
        QCOMPARE(f.mode, unsigned(st.st_mode & 07777));
        char buf[8] = {};
        // Offset 1 of the five bytes "12345" leaves four to read, fewer than the eight asked for.
        // The zeros left in buf end the string compared next.
        QCOMPARE(orlix::readAt(f.fd, buf, sizeof buf, 1), 4LL);
        QCOMPARE(QByteArray(buf), QByteArray("2345"));
        ::close(f.fd);
    }

    std::int64_t size = -1;
    std::string why;
    // toStdString() copies by length, so the NUL row arrives whole here too. On success why must
    // stay empty, as those rows expect.
    const int fd = orlix::openAudioFile(path.toStdString(), &size, &why);
    QCOMPARE(fd >= 0, opens);
    QCOMPARE(QString::fromStdString(why), reason);
    if (fd >= 0)
        ::close(fd);
}

QTEST_GUILESS_MAIN(TstRegularFile)
#include "tst_regular_file.moc"
