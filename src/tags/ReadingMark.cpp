#include "tags/ReadingMark.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <shared_mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix::readingmark {

namespace {

// The mark file of this run; kept open to the end once opened, so a guard
// still clearing its slot never writes to a number reused for another file.
std::atomic<int> markFd{-1};
std::atomic<bool> marking{false};
QByteArray markPathOpen;   // the mark file's name, to remove it at a normal end
std::array<std::atomic<bool>, kSlots> taken{};

std::shared_mutex skipMutex;
QSet<QByteArray> skippedSet;

bool markable(const QByteArray& path)
{
    return !path.isEmpty() && path.size() < kSlotSize && !path.contains('\n') && !path.contains('\0');
}

QByteArray readAll(int fd, qint64 most)
{
    QByteArray data;
    char buffer[65536];
    while (data.size() < most) {
        const ssize_t n = ::pread(fd, buffer, size_t(std::min<qint64>(sizeof buffer, most - data.size())),
                                  off_t(data.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, qsizetype(n));
    }
    return data;
}

// What the slots still hold: each read a run left unfinished.
QVector<QByteArray> leftOver(const QByteArray& marks)
{
    QVector<QByteArray> paths;
    for (qsizetype at = 0; at < marks.size(); at += kSlotSize) {
        const QByteArray slot = marks.mid(at, kSlotSize);
        const qsizetype end = slot.indexOf('\n');
        if (slot.isEmpty() || slot[0] == '\0' || end <= 0)
            continue;   // free, or a mark cut short
        const QByteArray path = slot.left(end);
        if (markable(path) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

// Only a regular file is read, never waiting on it.
QVector<QByteArray> readSkipped(const QString& path)
{
    QVector<QByteArray> list;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return list;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const QByteArray data = readAll(fd, qint64(kMaxSkipped) * (kSlotSize + 1));
        for (const QByteArray& line : data.split('\n'))
            if (markable(line) && !list.contains(line))
                list.append(line);
    }
    ::close(fd);
    if (list.size() > kMaxSkipped)
        list.remove(0, list.size() - kMaxSkipped);
    return list;
}

// Replaces the list whole (a temporary file synced and renamed over it):
// written only after a run died, so the sync costs nothing in a normal run.
bool writeSkipped(const QString& path, const QVector<QByteArray>& list)
{
    QByteArray text;
    for (const QByteArray& p : list)
        text += p + '\n';
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    const bool ok = done == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void stopMarking()
{
    marking = false;
    const int fd = markFd.load();
    if (fd >= 0)
        (void)::ftruncate(fd, 0);
}

} // namespace

QVector<QByteArray> start(const QString& folder)
{
    // Started again (the tests): the old file is let go as it is, its marks
    // left to whoever reads it next.
    marking = false;
    if (const int old = markFd.exchange(-1); old >= 0)
        ::close(old);
    if (folder.isEmpty()) {
        std::unique_lock lock(skipMutex);
        skippedSet.clear();
        return {};
    }
    QDir().mkpath(folder);
    const QString skippedPath = QDir(folder).filePath(QLatin1String(kSkippedFile));
    QVector<QByteArray> list = readSkipped(skippedPath);
    QVector<QByteArray> died;

    const QByteArray markPath = QFile::encodeName(QDir(folder).filePath(QLatin1String(kMarkFile)));
    int fd = ::open(markPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0)) {
        ::close(fd);   // not ours to mark in, or a running player's
        fd = -1;
    }
    if (fd >= 0) {
        died = leftOver(readAll(fd, qint64(kSlots) * kSlotSize));
        QVector<QByteArray> added;
        for (const QByteArray& p : died)
            if (!list.contains(p)) {
                list.append(p);
                added.append(p);
            }
        if (list.size() > kMaxSkipped)
            list.remove(0, list.size() - kMaxSkipped);
        const QByteArray where = QFile::encodeName(skippedPath);
        for (const QByteArray& p : added)
            std::fprintf(stderr, "orlix: skipping %s from now on: the player stopped while reading it "
                                 "(listed in %s: remove the line to read it again)\n",
                         p.constData(), where.constData());
        if (!added.isEmpty() && !writeSkipped(skippedPath, list))
            std::fprintf(stderr, "orlix: cannot write %s: the songs are skipped for this run only\n",
                         where.constData());
        (void)::ftruncate(fd, 0);
    }
    {
        std::unique_lock lock(skipMutex);
        skippedSet = QSet<QByteArray>(list.cbegin(), list.cend());
    }
    if (fd >= 0) {
        markPathOpen = markPath;
        markFd = fd;
        marking = true;
    }
    return died;
}

void finish()
{
    const bool was = marking.load();
    stopMarking();
    // A normal end leaves the folder as it found it.
    if (was && !markPathOpen.isEmpty())
        ::unlink(markPathOpen.constData());
}

bool skipped(const QByteArray& path)
{
    std::shared_lock lock(skipMutex);
    return !skippedSet.isEmpty() && skippedSet.contains(path);
}

Guard::Guard(const QByteArray& path)
{
    if (!marking.load(std::memory_order_relaxed) || !markable(path))
        return;
    for (int i = 0; i < kSlots; ++i) {
        bool free = false;
        if (taken[std::size_t(i)].compare_exchange_strong(free, true)) {
            slot_ = i;
            break;
        }
    }
    if (slot_ < 0)
        return;   // more reads at once than slots: this one goes unmarked
    const QByteArray mark = path + '\n';
    (void)::pwrite(markFd.load(), mark.constData(), size_t(mark.size()), off_t(slot_) * kSlotSize);
}

Guard::~Guard()
{
    if (slot_ < 0)
        return;
    if (marking.load(std::memory_order_relaxed)) {
        const char free = '\0';
        (void)::pwrite(markFd.load(), &free, 1, off_t(slot_) * kSlotSize);
    }
    taken[std::size_t(slot_)] = false;
}

} // namespace orlix::readingmark
