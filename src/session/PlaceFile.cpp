/*
 * Turns the playback values into a small text, a header, one line per key and a closing check sum,
 * and reads that text back. The writer puts it over the old contents without emptying the file
 * first, so the reader takes only what stands before the first check line and compares the sum.
 * The reader also wants the file to be newer than the settings file, and hands over the values
 * only when every line passes.
 */
#include "session/PlaceFile.h"

#include "adding/Files.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix::place {

namespace {

const char* const kKeys[] = {"playback/current", "playback/path", "playback/position", "playback/playing"};
const QByteArray kHeader = QByteArrayLiteral("[playback]\n");
const QByteArray kCheck = QByteArrayLiteral("check=");
// The path is at most 64 KiB, twice that as hex.
constexpr qint64 kMaxSize = 256 * 1024;

// FNV-1a: a torn or half-written file does not pass for a whole one.
QByteArray checkSum(const QByteArray& bytes)
{
    quint64 h = 14695981039346656037ULL;
    for (const char c : bytes) {
        h ^= quint8(c);
        h *= 1099511628211ULL;
    }
    // Padded to 16 digits, so a sum of 0x2a is written as 000000000000002a and the reader can
    // compare the sums as text.
    return QByteArray::number(h, 16).rightJustified(16, '0');
}

bool newer(const struct stat& a, const struct stat& b)
{
    // Nanoseconds count only within the same second; equal times are not newer.
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

} // namespace

bool holds(const QString& key)
{
    for (const char* k : kKeys)
        if (key == QLatin1String(k))
            return true;
    return false;
}

QString locationFor(const QString& settingsPath)
{
    if (settingsPath.isEmpty())
        return QString();
    const QFileInfo conf(settingsPath);
    return conf.path() + QLatin1Char('/') + conf.completeBaseName() + QStringLiteral(".place");
}

QByteArray serialize(const settings::Values& values)
{
    QByteArray out = kHeader;
    for (const char* k : kKeys) {
        const QString key = QLatin1String(k);
        const auto it = values.constFind(key);
        // A key without a value gets no line. The prefix is cut off, so playback/position is
        // written as position=, and the reader puts it back.
        if (it != values.constEnd())
            out += QByteArray(k).mid(int(std::strlen("playback/"))) + '=' + settings::valueText(key, *it) + '\n';
    }
    return out + kCheck + checkSum(out) + '\n';
}

bool readNewer(const QString& path, const QString& settingsPath, settings::Values* place)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat own, conf;
    if (path.isEmpty() || ::stat(name.constData(), &own) != 0)
        return false;
    // Without a settings file to compare with, the place is still taken.
    if (::stat(QFile::encodeName(settingsPath).constData(), &conf) == 0 && !newer(own, conf))
        return false;
    QString why;
    const QByteArray bytes = files::readRegularFile(name, kMaxSize, &why);
    // What follows the check line is what a longer, older text left.
    const qsizetype check = bytes.indexOf("\n" + kCheck);
    if (!why.isEmpty() || !bytes.startsWith(kHeader) || check < 0)
        return false;
    // Keeps the line break before the check line, since the sum was made over it too.
    const QByteArray body = bytes.left(check + 1);
    const qsizetype end = bytes.indexOf('\n', check + 1);
    if (end < 0 || bytes.mid(check + 1 + kCheck.size(), end - check - 1 - kCheck.size()) != checkSum(body))
        return false;
    settings::Values read;
    const QList<QByteArray> lines = body.mid(kHeader.size()).split('\n');
    for (const QByteArray& line : lines) {
        // The body ends in a line break, so the split leaves an empty last piece.
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf('=');
        const QString key = QStringLiteral("playback/") + QString::fromLatin1(line.left(eq));
        if (eq <= 0 || !holds(key) || !settings::take(key, QString::fromLatin1(line.mid(eq + 1)), &read))
            return false;
    }
    *place = read;
    return true;
}

bool write(const QString& path, const settings::Values& values, QString* error)
{
    const QByteArray bytes = serialize(values);
    // There is no O_TRUNC: the old text stays until the new one is written over it. O_NONBLOCK
    // keeps a pipe without a reader from hanging the open.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Asks the open descriptor, not the path, so the file checked is the one written.
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok)
        *error = QStringLiteral("not a regular file");
    // One write from the start, then the old tail cut: a kill between the
    // two leaves a whole text before the tail, which the check line ends.
    if (ok && (::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0) != bytes.size()
               || ::ftruncate(fd, bytes.size()) != 0)) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ok = false;
    }
    ::close(fd);
    return ok;
}

} // namespace orlix::place
