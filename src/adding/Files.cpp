/*
 * Works on paths as raw bytes, with the reason for a failure given in *why. cleanPath only
 * rewrites text, while the other two ask the system: readRegularFile loads a bounded file whole,
 * and saveTarget follows links one by one to the name a save should write.
 */
#include "adding/Files.h"
#include "files/RegularFile.h"

#include <QFile>
#include <QList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix::files {

// "/a/./b/../c" as "/a/c", without asking the file system.
QByteArray cleanPath(const QByteArray& absolute)
{
    QList<QByteArray> kept;
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        // A ".." takes back the last name kept and does nothing at the root, so "/../a" gives
        // "/a". As only text is looked at, "/a/link/../c" gives "/a/c" wherever link leads.
        if (part == "..") {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return '/' + kept.join('/');
}

QByteArray readRegularFile(const QByteArray& path, qint64 max, QString* why, bool* missing)
{
    if (missing)
        *missing = false;
    const OpenedFile file = openRegularFile(path.constData(), std::size_t(path.size()));
    const int fd = file.fd;
    if (fd < 0) {
        if (file.notRegular)
            *why = QStringLiteral("not a regular file");
        else if (file.error == ENOENT && missing)
            *missing = true;
        else
            *why = QString::fromLocal8Bit(std::strerror(file.error));
        return {};
    }
    QByteArray bytes;
    if (file.size > max)
        *why = QStringLiteral("larger than %1 MiB").arg(max >> 20);
    else {
        bytes.resize(qsizetype(file.size));
        qsizetype used = 0;
        // One read may hand over fewer bytes than asked, so the next goes on at used. When the
        // file ends before file.size, truncate drops the unfilled tail.
        while (used < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            used += n;
        }
        bytes.truncate(used);
    }
    ::close(fd);
    // Decided by *why, not by the bytes: it must come in empty, or an old reason would discard a
    // good read.
    return why->isEmpty() ? bytes : QByteArray();
}

QByteArray saveTarget(const QByteArray& path, QString* why, bool* dangling)
{
    *dangling = false;
    QByteArray target = path;
    for (int hops = 0;; ++hops) {
        char buf[4096];
        const ssize_t n = ::readlink(target.constData(), buf, sizeof buf);
        if (n < 0)
            break;   // not a link
        // readlink cuts a long target without saying so, hence a full buffer is refused too. Forty
        // links are followed; a 41st gives up.
        if (hops == 40 || n == ssize_t(sizeof buf)) {
            *why = QString::fromLocal8Bit(std::strerror(ELOOP));
            return {};
        }
        const QByteArray to(buf, n);
        // A relative link counts from its own folder: "/m/a.m3u" pointing to "b/c.m3u" becomes
        // "/m/b/c.m3u".
        target = to.startsWith('/') ? to : target.left(target.lastIndexOf('/') + 1) + to;
    }
    struct stat st;
    const bool there = ::stat(target.constData(), &st) == 0;
    if (there && !S_ISREG(st.st_mode)) {
        *why = QStringLiteral("not a regular file");
        return {};
    }
    // A path that is no link and does not exist passes, as a new file to make; target differs from
    // path only after a link was followed.
    if (!there && target != path) {
        *dangling = true;
        *why = QStringLiteral("a link to %1, which is not there").arg(QFile::decodeName(target));
        return {};
    }
    return target;
}

} // namespace orlix::files
