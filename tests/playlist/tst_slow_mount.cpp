// Songs on a mount that answers slowly or not at all (FUSE, a file system of
// the test's own): stepping through the list and "Remove missing files" go
// on while the mount hangs, and what is missing is removed once it answers.
#include "../player/WindowHarness.h"
#include "Fixtures.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool mounted(const QString& at)
{
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    return mounts.open(QIODevice::ReadOnly) && mounts.readAll().contains(" " + QFile::encodeName(at) + " ");
}

// Why FUSE cannot be used here, or empty.
QString fuseMissing()
{
#ifndef ORLIX_SLOWFS
    return QStringLiteral("built without libfuse3");
#else
    const int fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("/dev/fuse cannot be opened: ") + QString::fromLocal8Bit(strerror(errno));
    ::close(fd);
    if (QStandardPaths::findExecutable(QStringLiteral("fusermount3")).isEmpty())
        return QStringLiteral("no fusermount3");
    return {};
#endif
}

// The mount, undone however the test ends; the hold let go first.
struct Mount {
    QString hold, at;
    QProcess fs;
    ~Mount()
    {
        QFile::remove(hold);
        if (mounted(at))
            QProcess::execute(QStringLiteral("fusermount3"), {"-u", "-z", at});
        fs.waitForFinished(5000);
    }
};

} // namespace

class TestSlowMount : public QObject {
    Q_OBJECT
private slots:
    void hungMountFreezesNothing()
    {
        const QString missing = fuseMissing();
        if (!missing.isEmpty())
            QSKIP(qPrintable("FUSE is not usable here: " + missing));
        QTemporaryDir dir;
        const QString folder = dir.filePath("songs");
        QVERIFY(QDir().mkpath(folder) && QDir().mkpath(dir.filePath("mnt")));
        QStringList names;
        for (const char* n : {"one", "two", "three", "gone"})
            names << QFileInfo(orlixtest::makeMp3(folder, n, 0.5, {"-b", "64", "--tt", n})).fileName();
        QVERIFY(!names.contains(QString()));
        Mount m;
        m.hold = dir.filePath("hold");
        m.at = dir.filePath("mnt");
#ifdef ORLIX_SLOWFS
        m.fs.start(QStringLiteral(ORLIX_SLOWFS), {folder, m.hold, "300", m.at, "-f", "-o", "attr_timeout=0,entry_timeout=0,negative_timeout=0"});
#endif
        if (!m.fs.waitForStarted() || !QTest::qWaitFor([&] { return mounted(m.at); }, 5000))
            QSKIP(qPrintable("the mount did not come up: " + QString::fromLocal8Bit(m.fs.readAllStandardError())));
        QByteArray list;
        QVector<QByteArray> onMount;
        for (const QString& n : names) {
            onMount << QFile::encodeName(m.at + "/" + n);
            list += onMount.last() + "\r\n";
        }
        harness::WindowSet set(list);
        orlix::Playlist* playlist = Form2->core->playlist();
        QCOMPARE(playlist->count(), 4);

        // Hung: nothing the windows do waits on it. Should one wait, the
        // watchdog lets the mount go and says so.
        QVERIFY(QFile(m.hold).open(QIODevice::WriteOnly));
        QVERIFY(QFile::remove(folder + "/gone.mp3"));
        std::atomic<bool> done{false}, fired{false};
        std::thread watchdog([&] {
            for (int i = 0; i < 1500 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!done) {
                fired = true;
                QFile::remove(m.hold);
            }
        });
        for (int i = 0; i < 3; ++i)
            Form2->ImgBtn4Click();   // Next
        Form1->RemoveMissing();
        bool ticked = false;
        QTimer::singleShot(50, [&] { ticked = true; });
        QTest::qWait(300);   // the event loop runs meanwhile
        const bool waited = fired;
        done = true;
        watchdog.join();
        QVERIFY2(!waited, "a window waited on the hung mount");
        QVERIFY(ticked);
        QCOMPARE(playlist->current(), 3);
        QCOMPARE(playlist->count(), 4);   // looked at off the windows' thread, not done yet

        // Answering again (slowly): the missing song goes.
        QFile::remove(m.hold);
        QTRY_COMPARE_WITH_TIMEOUT(playlist->entries(), onMount.mid(0, 3), 20000);
    }
};

QTEST_MAIN(TestSlowMount)
#include "tst_slow_mount.moc"
