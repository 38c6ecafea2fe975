#include "core/PlaylistFile.h"

#include "adding/Files.h"
#include "files/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPlaylist, "orlix.playlist")

namespace orlix::playlistfile {

namespace {
QString& overridePath()
{
    static QString path;
    return path;
}

// Lists this run refused to read: never written over.
QSet<QString>& refusedPaths()
{
    static QSet<QString> paths;
    return paths;
}

bool& inMemoryOnly()
{
    static bool yes = false;
    return yes;
}

// Lists read whose tail after byte 26 was dropped: the whole file is
// copied aside before the first save over it.
QSet<QString>& tailsDropped()
{
    static QSet<QString> paths;
    return paths;
}

// The state above is read at start-up and by the saver's thread.
std::mutex& stateLock()
{
    static std::mutex lock;
    return lock;
}

QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Copies the file whole to a new name beside it (NAME.bak, else NAME.bak.2
// and on), synced; never over another file. *copy: the name, empty when
// there was no file to copy.
bool keepCopy(const QByteArray& file, QByteArray* copy, QString* why)
{
    copy->clear();
    const orlix::OpenedFile opened = orlix::openRegularFile(file.constData(), std::size_t(file.size()));
    const int in = opened.fd;
    if (in < 0) {
        if (opened.error == ENOENT)
            return true;   // gone meanwhile: nothing left to lose
        *why = opened.notRegular ? QStringLiteral("not a regular file") : systemError(opened.error);
        return false;
    }
    int out = -1;
    QByteArray name;
    for (int i = 1; i <= 100 && out < 0; ++i) {
        name = file + ".bak" + (i > 1 ? "." + QByteArray::number(i) : QByteArray());
        out = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, opened.mode & 0666);
        if (out < 0 && errno != EEXIST)
            break;
    }
    if (out < 0) {
        *why = systemError(errno);
        ::close(in);
        return false;
    }
    char buf[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t done = 0; done < n && !error;) {
            const ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno != EINTR)
                error = errno;
            else if (w > 0)
                done += w;
        }
        if (error)
            break;
    }
    if (!error && ::fsync(out) != 0)
        error = errno;
    if (::close(out) != 0 && !error)
        error = errno;
    ::close(in);
    if (error) {
        ::unlink(name.constData());
        *why = systemError(error);
        return false;
    }
    *copy = name;
    return true;
}

// Where the list ends: at byte 26, else at the end of the data.
qsizetype listEnd(const QByteArray& bytes)
{
    const qsizetype z = bytes.indexOf('\x1a');
    return z < 0 ? bytes.size() : z;
}

bool statPath(const QString& path, struct stat* st)
{
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The folder exists and we may write into it, or the nearest folder that
// exists on the way is writable, so the first save can create the rest.
bool canWriteFolder(const QString& folder)
{
    QString d = QDir::cleanPath(folder);
    for (;;) {
        struct stat st;
        if (statPath(d, &st))
            return S_ISDIR(st.st_mode) && ::access(QFile::encodeName(d).constData(), W_OK | X_OK) == 0;
        if (errno != ENOENT)
            return false;
        const QString up = QFileInfo(d).path();
        if (up == d)
            return false;
        d = up;
    }
}

// A list.txt there that cannot be read does not make the place unusable:
// it stays the user's list, refused when read and never written over,
// rather than a new list started elsewhere.
bool usable(const QString& folder) { return canWriteFolder(folder); }

QString homeFolder()
{
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty()) {
        if (const passwd* pw = ::getpwuid(::getuid()))
            home = QFile::decodeName(pw->pw_dir);
    }
    return home;
}

// Creates the missing folders of path, each private to the user.
void makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    if (clean.isEmpty() || statPath(clean, &st))
        return;
    makeFolders(QFileInfo(clean).path());
    ::mkdir(QFile::encodeName(clean).constData(), 0700);
}
} // namespace

QVector<QByteArray> parse(const QByteArray& bytes)
{
    QVector<QByteArray> entries;
    const char* p = bytes.constData();
    const char* const end = p + listEnd(bytes);
    entries.reserve(std::max(std::count(p, end, '\r'), std::count(p, end, '\n')) + 1);
    // CR LF, CR alone and LF alone each end a line: a list saved by a
    // Linux text editor has LF alone.
    while (p < end) {
        const char* eol = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
        if (eol == end) {
            entries.append(QByteArray(p, end - p));   // last line without an end
            break;
        }
        entries.append(QByteArray(p, eol - p));
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
    return entries;
}

bool canHold(const QByteArray& entry)
{
    return !entry.contains('\r') && !entry.contains('\n') && !entry.contains('\x1a');
}

QByteArray serialize(const QVector<QByteArray>& entries)
{
    qsizetype size = 0;
    for (const QByteArray& e : entries)
        size += e.size() + 2;
    QByteArray out;
    out.reserve(size);
    for (const QByteArray& e : entries) {
        out += e;
        out += "\r\n";
    }
    return out;
}

QString chooseLocation(const QString& programDir, const QString& xdgDataHome,
                       const QString& home, QString* note)
{
    note->clear();
    if (!programDir.isEmpty() && usable(programDir))
        return programDir + QStringLiteral("/list.txt");
    QStringList tried;
    if (!xdgDataHome.isEmpty()) {
        const QString folder = xdgDataHome + QStringLiteral("/orlix");
        if (!QDir::isAbsolutePath(xdgDataHome)) {
            *note = QStringLiteral("orlix: $XDG_DATA_HOME is not an absolute path (%1); ignored").arg(xdgDataHome);
        } else if (usable(folder)) {
            return folder + QStringLiteral("/list.txt");
        } else {
            *note = QStringLiteral("orlix: cannot keep the playlist in %1; using the default place").arg(folder);
            tried << folder;
        }
    }
    if (QDir::isAbsolutePath(home)) {
        const QString folder = QDir::cleanPath(home) + QStringLiteral("/.local/share/orlix");
        if (usable(folder))
            return folder + QStringLiteral("/list.txt");
        tried << folder;
    }
    if (!programDir.isEmpty())
        tried.prepend(programDir);
    *note = QStringLiteral("orlix: no place to keep the playlist (tried %1); this session's changes "
                           "stay in memory only")
                .arg(tried.join(QStringLiteral(", ")));
    return QString();
}

QString location()
{
    if (!overridePath().isEmpty())
        return overridePath();
    static const QString chosen = [] {
        QString note;
        QString programDir = QCoreApplication::applicationDirPath();
#ifdef ORLIX_INSTALL_BINDIR
        // Installed: a shared program folder is nobody's playlist folder.
        if (QDir(programDir) == QDir(QString::fromUtf8(ORLIX_INSTALL_BINDIR)))
            programDir.clear();
#endif
        const QString path = chooseLocation(programDir, qEnvironmentVariable("XDG_DATA_HOME"), homeFolder(), &note);
        if (!note.isEmpty())
            qCWarning(lcPlaylist).noquote() << note;
        return path;
    }();
    return chosen;
}

void setLocation(const QString& path) { overridePath() = path; }

void keepInMemory(const QString& why)
{
    std::lock_guard lock(stateLock());
    if (!inMemoryOnly())
        qCWarning(lcPlaylist, "%s: this session's changes to the playlist stay in memory only", qPrintable(why));
    inMemoryOnly() = true;
}

bool read(const QString& path, QVector<QByteArray>* entries, bool* complete)
{
    *complete = true;
    if (path.isEmpty())
        return false;
    // Non-blocking, so a FIFO cannot hold the program before its window shows.
    // A list that is there but cannot be read whole is never written over:
    // the file keeps what this run could not take in.
    auto refuse = [&](const QString& why) {
        std::lock_guard lock(stateLock());
        refusedPaths().insert(path);
        qCWarning(lcPlaylist, "cannot read the playlist %s: %s; this session's changes stay in memory only",
                  qPrintable(path), qPrintable(why));
    };
    const QByteArray encoded = QFile::encodeName(path);
    const orlix::OpenedFile opened = orlix::openRegularFile(encoded.constData(), std::size_t(encoded.size()));
    const int fd = opened.fd;
    if (fd < 0 && !opened.notRegular) {
        const int error = opened.error;
        struct stat link;
        if (error != ENOENT)
            refuse(systemError(error));
        else if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode))
            refuse(QStringLiteral("a link to %1, which is not there").arg(QFileInfo(path).symLinkTarget()));
        return false;
    }
    const orlix::ListBounds bounds = orlix::listBounds();
    const qint64 maxSize = bounds.bytes;
    QString refusal;
    if (opened.notRegular)
        refusal = QStringLiteral("not a regular file");
    else if (opened.size > maxSize)
        refusal = QStringLiteral("larger than %1 MiB").arg(maxSize >> 20);
    if (!refusal.isEmpty()) {
        if (fd >= 0)
            ::close(fd);
        refuse(refusal);
        return false;
    }
    // One buffer of the file's size and a byte over, to see it grow meanwhile;
    // what grows beyond the limit is cut at the last whole line.
    QByteArray bytes(qsizetype(opened.size) + 1, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > maxSize) {
                *complete = false;
                break;
            }
            bytes.resize(qMin<qint64>(bytes.size() * 2, maxSize + 1));
        }
        const ssize_t n = ::read(fd, bytes.data() + used, size_t(bytes.size() - used));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *complete = false;
            break;
        }
        if (n == 0)
            break;
        used += n;
    }
    ::close(fd);
    bytes.truncate(used);
    if (!*complete) {
        refuse(QStringLiteral("reading broke off part-way"));
        // keep only the lines that were read to their end
        const qsizetype lastEnd = std::max(bytes.lastIndexOf('\r'), bytes.lastIndexOf('\n'));
        bytes.truncate(lastEnd < 0 ? 0 : lastEnd + 1);
    }
    // Each entry costs memory of its own even when empty: a file of nothing
    // but line ends must not exhaust it. Counted up to byte 26, where the
    // list ends.
    const QByteArrayView list(bytes.constData(), listEnd(bytes));
    if (std::max(list.count('\r'), list.count('\n')) > bounds.entries) {
        refuse(QStringLiteral("more than %1 entries").arg(bounds.entries));
        return false;
    }
    QVector<QByteArray> got = parse(bytes);
    // What this run saves must read back: a list whose lines end in LF
    // alone grows when saved with CR LF.
    qint64 saved = 0;
    for (const QByteArray& e : got)
        saved += orlix::listBytes(e.size());
    if (got.size() > bounds.entries) {
        refuse(QStringLiteral("more than %1 entries").arg(bounds.entries));
        return false;
    }
    if (saved > maxSize) {
        refuse(QStringLiteral("larger than %1 MiB once saved with CR LF line ends").arg(maxSize >> 20));
        return false;
    }
    if (listEnd(bytes) + 1 < bytes.size()) {   // more than byte 26 itself
        std::lock_guard lock(stateLock());
        tailsDropped().insert(path);
    }
    *entries = std::move(got);
    return true;
}

bool write(const QString& path, const QVector<QByteArray>& entries)
{
    constexpr qsizetype kWriteChunk = 256 * 1024;
    if (path.isEmpty())
        return false;
    std::lock_guard lock(stateLock());
    if (inMemoryOnly() || refusedPaths().contains(path))
        return false;   // said when it was decided
    auto refuse = [&](const QString& why) {
        refusedPaths().insert(path);
        qCWarning(lcPlaylist, "will not save the playlist to %s: %s; this session's changes stay in memory only",
                  qPrintable(path), qPrintable(why));
        return false;
    };
    // A link is followed to the file it names, which is then replaced;
    // anything there that is not a regular file is left alone.
    // A dangling link is refused for good: it would have the list made
    // wherever it points.
    QString why;
    bool dangling = false;
    const QByteArray target = orlix::files::saveTarget(QFile::encodeName(path), &why, &dangling);
    if (target.isEmpty()) {
        if (dangling)
            return refuse(why);
        qCWarning(lcPlaylist, "cannot save the playlist to %s: %s", qPrintable(path), qPrintable(why));
        return false;
    }
    if (tailsDropped().contains(path)) {
        // What followed byte 26 was never read: the whole file is kept.
        QByteArray copy;
        QString why;
        if (!keepCopy(target, &copy, &why))
            return refuse(QStringLiteral("it held more after byte 26, which ends the list, and no copy of it "
                                         "could be kept (%1)")
                              .arg(why));
        tailsDropped().remove(path);
        if (!copy.isEmpty())
            qCWarning(lcPlaylist, "the playlist %s held more after byte 26, which ends the list: the whole file "
                                  "is kept as %s before it is saved over",
                      qPrintable(path), copy.constData());
    }
    const QString targetName = QFile::decodeName(target);
    makeFolders(QFileInfo(targetName).absolutePath());
    QSaveFile file(targetName);
    file.setDirectWriteFallback(false);
    // The old file stays whole on any failure; say why it was not replaced,
    // in the system's words where it gave some.
    int systemError = 0;
    auto failed = [&] {
        const QString why = systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : file.errorString();
        qCWarning(lcPlaylist, "cannot save the playlist to %s: %s", qPrintable(path), qPrintable(why));
        return false;
    };
    // Unbuffered, so a short write shows in write()'s count: a buffered
    // QSaveFile can commit a truncated file when its final flush falls short.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        systemError = errno;
        return failed();
    }
    // Through a small buffer rather than one of the whole file: a million
    // entries are 70 MB, and making that buffer costs ten times the write.
    QByteArray chunk;
    chunk.reserve(kWriteChunk);
    auto flush = [&] {
        errno = 0;
        const bool ok = file.write(chunk) == chunk.size() && file.error() == QFileDevice::NoError;
        chunk.resize(0);   // keeps its room
        return ok;
    };
    for (qsizetype i = 0; i <= entries.size(); ++i) {
        const bool last = i == entries.size();
        if ((last || chunk.size() + entries[i].size() + 2 > kWriteChunk) && !chunk.isEmpty() && !flush()) {
            systemError = errno;
            failed();
            file.cancelWriting();
            return false;
        }
        if (!last) {
            chunk += entries[i];
            chunk += "\r\n";
        }
    }
    errno = 0;
    if (file.commit())
        return true;
    systemError = errno;
    return failed();
}

} // namespace orlix::playlistfile
