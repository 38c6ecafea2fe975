// The reading mark: what each thread is reading is in the mark file while it
// reads and gone after; a run that dies (a child process ending by _exit
// with reads marked) leaves its marks, and the next start skips those songs
// from then on, in this run and the ones after.
#include "Fixtures.h"
#include "tags/ReadingMark.h"
#include "tags/SongTags.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mark = orlix::readingmark;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The paths the mark file holds now, slot by slot as the format says.
QVector<QByteArray> marked(const QString& folder)
{
    const QByteArray all = bytesOf(QDir(folder).filePath(QLatin1String(mark::kMarkFile)));
    QVector<QByteArray> paths;
    for (qsizetype at = 0; at < all.size(); at += mark::kSlotSize) {
        const QByteArray slot = all.mid(at, mark::kSlotSize);
        if (!slot.isEmpty() && slot[0] != '\0' && slot.contains('\n'))
            paths.append(slot.left(slot.indexOf('\n')));
    }
    return paths;
}

// Runs f in a child process that then ends at once, as a crash would: no
// destructor, no exit handler. Returns its exit status.
template <class F> int inChild(F f)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int rc = f();
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What start() says on stderr, and what it returns.
QVector<QByteArray> startSaying(const QString& folder, QByteArray* said)
{
    QTemporaryFile capture;
    capture.open();
    fflush(stderr);
    const int saved = dup(2);
    dup2(capture.handle(), 2);
    const QVector<QByteArray> died = mark::start(folder);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    capture.seek(0);
    *said = capture.readAll();
    return died;
}

} // namespace

class TstReadingMark : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanupTestCase() { mark::start(QString()); }
    void marksWhileReading();
    void threadsHaveSlotsOfTheirOwn();
    void deathLeavesTheMarkAndTheSongIsSkipped();
    void normalEndLeavesNoMark();
    void aRunningPlayerKeepsItsMarks();
    void skippedListIsBounded();

private:
    QTemporaryDir dir;
    QString folder;
};

void TstReadingMark::init()
{
    mark::start(QString());
    folder = dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
}

void TstReadingMark::marksWhileReading()
{
    {
        const mark::Guard off("/songs/a.mp3");   // not started: nothing written anywhere
    }
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QLatin1String(mark::kMarkFile))));
    QCOMPARE(mark::start(folder), QVector<QByteArray>{});
    {
        const mark::Guard reading("/songs/a.mp3");
        QCOMPARE(marked(folder), QVector<QByteArray>{"/songs/a.mp3"});
        {
            const mark::Guard inner("/songs/a.mp3");   // a reader inside a reader
            const mark::Guard other("/songs/b.mp3");
            QCOMPARE(marked(folder).size(), 3);
        }
        QCOMPARE(marked(folder), QVector<QByteArray>{"/songs/a.mp3"});
        // A shorter path over a longer one: only the new one is read back.
        const mark::Guard shorter("/s/c");
    }
    QCOMPARE(marked(folder), QVector<QByteArray>{});
    QVERIFY(!mark::skipped("/songs/a.mp3"));
}

void TstReadingMark::threadsHaveSlotsOfTheirOwn()
{
    QCOMPARE(mark::start(folder), QVector<QByteArray>{});
    constexpr int kThreads = 8;
    std::atomic<int> holding{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const QByteArray path = "/songs/" + QByteArray::number(t) + ".flac";
            for (int i = 0; i < 2000; ++i)
                const mark::Guard busy(path);
            const mark::Guard held(path);
            ++holding;
            while (!release)
                std::this_thread::yield();
        });
    QTRY_COMPARE(holding.load(), kThreads);
    QVector<QByteArray> all = marked(folder);
    std::sort(all.begin(), all.end());
    QVector<QByteArray> want;
    for (int t = 0; t < kThreads; ++t)
        want.append("/songs/" + QByteArray::number(t) + ".flac");
    QCOMPARE(all, want);
    release = true;
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(marked(folder), QVector<QByteArray>{});
}

void TstReadingMark::deathLeavesTheMarkAndTheSongIsSkipped()
{
    QTemporaryDir songs;
    const QString tagged = orlixtest::makeMp3(songs.path(), "crashy", 0.5, {"--tt", "Crashy", "--ta", "Band"});
    QVERIFY(!tagged.isEmpty());
    const QByteArray path = QFile::encodeName(tagged);
    QCOMPARE(orlix::ReadSongTags(path, false).title, QStringLiteral("Crashy"));

    // Dies reading two songs at once, one of them a reader inside another.
    QCOMPARE(inChild([&] {
                 mark::start(folder);
                 new mark::Guard(path);
                 new mark::Guard("/songs/other.ogg");
                 return 0;
             }),
             0);
    QCOMPARE(marked(folder).size(), 2);

    QByteArray said;
    QCOMPARE(startSaying(folder, &said), (QVector<QByteArray>{path, "/songs/other.ogg"}));
    QVERIFY2(said.count('\n') == 2 && said.contains(path) && said.contains("stopped while reading it"), said.constData());
    QVERIFY(mark::skipped(path));
    QVERIFY(!mark::skipped(path + "x"));
    QCOMPARE(marked(folder), QVector<QByteArray>{});
    QCOMPARE(bytesOf(QDir(folder).filePath(QLatin1String(mark::kSkippedFile))), path + "\n/songs/other.ogg\n");
    // Not read: the file name, no tag.
    const orlix::SongTags t = orlix::ReadSongTags(path, true);
    QCOMPARE(t.title, QStringLiteral("crashy"));
    QVERIFY(!t.titleFromTag && !t.hasId3v2 && t.lengthMs == 0);
    QVERIFY(marked(folder).isEmpty());

    // The next start still skips them and says nothing again.
    QCOMPARE(startSaying(folder, &said), QVector<QByteArray>{});
    QCOMPARE(said, QByteArray());
    QVERIFY(mark::skipped(path) && mark::skipped("/songs/other.ogg"));
}

void TstReadingMark::normalEndLeavesNoMark()
{
    mark::start(folder);
    auto* left = new mark::Guard("/songs/still-reading.mp3");
    QCOMPARE(marked(folder).size(), 1);
    mark::finish();
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QLatin1String(mark::kMarkFile))));
    delete left;
    {
        const mark::Guard after("/songs/after.mp3");   // marking has stopped
        QCOMPARE(marked(folder), QVector<QByteArray>{});
    }
    QCOMPARE(mark::start(folder), QVector<QByteArray>{});
}

// A second player beside a running one neither takes its marks as a death
// nor writes its own over them.
void TstReadingMark::aRunningPlayerKeepsItsMarks()
{
    mark::start(folder);
    const mark::Guard reading("/songs/a.mp3");
    QCOMPARE(inChild([&] {
                 if (!mark::start(folder).isEmpty() || mark::skipped("/songs/a.mp3"))
                     return 1;
                 new mark::Guard("/songs/b.mp3");
                 return 0;
             }),
             0);
    QCOMPARE(marked(folder), QVector<QByteArray>{"/songs/a.mp3"});
}

void TstReadingMark::skippedListIsBounded()
{
    QDir().mkpath(folder);
    QByteArray list;
    for (int i = 0; i < mark::kMaxSkipped; ++i)
        list += "/songs/" + QByteArray::number(i) + ".mp3\n";
    QFile f(QDir(folder).filePath(QLatin1String(mark::kSkippedFile)));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(list);
    f.close();
    QVERIFY(inChild([&] {
                mark::start(folder);
                new mark::Guard("/songs/new.mp3");
                return 0;
            }) == 0);
    QByteArray said;
    startSaying(folder, &said);
    QVERIFY(mark::skipped("/songs/new.mp3") && mark::skipped("/songs/1.mp3"));
    QVERIFY(!mark::skipped("/songs/0.mp3"));   // the oldest goes
    const QByteArray kept = bytesOf(f.fileName());
    QCOMPARE(kept.count('\n'), mark::kMaxSkipped);
    QVERIFY(kept.startsWith("/songs/1.mp3\n") && kept.endsWith("/songs/new.mp3\n"));
}

QTEST_GUILESS_MAIN(TstReadingMark)
#include "tst_reading_mark.moc"
