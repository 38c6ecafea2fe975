/*
 * Loads the wanted files of a skin into a hash keyed by their names inside the skin, from a folder
 * or from a .zip. Both readers open files through openRegular(), so the checks are made on the
 * very descriptor that is then read. The folder reader checks and reads name by name; the archive
 * reader first walks all entries, then picks the wanted ones, adds up their claimed sizes and only
 * then unpacks. Sizes stated beforehand are tested first and the bytes really read are tested
 * again. After a false return the hash may hold some files already read, so callers must go by the
 * result.
 */
#include "skinfiles/SkinSource.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace skinsource {

namespace {

// Opens a regular file that is no link, without waiting on a FIFO or a
// device; -1 with *why otherwise (*missing when it is simply not there).
int openRegular(const QByteArray& path, QString* why, bool* missing, struct stat* st)
{
    *missing = false;
    // O_NOFOLLOW refuses a link only in the last part of the path (open then fails with ELOOP);
    // links in the folders before it are for the caller to look for.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *missing = errno == ENOENT;
        *why = errno == ELOOP ? QStringLiteral("is a link") : QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // Asked of the open descriptor, not of the path, so what is checked is what gets read even if
    // the path is renamed or replaced meanwhile.
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        *why = QStringLiteral("is not a regular file");
        return -1;
    }
    return fd;
}

// Reads to the end of the file, counting the bytes that really arrive, since a file may grow after
// its size was asked. Exactly `limit` bytes still pass; one more gives false, with *out left
// holding the part read so far.
bool readBounded(int fd, qint64 limit, QByteArray* out)
{
    out->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (out->size() + n > limit)
            return false;
        out->append(buf, n);
    }
}

// A member name that stays inside the skin: relative, no "..", no
// backslash, no empty part.
bool insideName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = name.split(QLatin1Char('/'));
    // An empty part is allowed only at the end, because folder entries end in a slash: "player/"
    // splits into "player" and "" and passes, while "player//face.png" is refused.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& p = parts[i];
        if (p == QLatin1String("..") || p == QLatin1String(".") || (p.isEmpty() && i + 1 < parts.size()))
            return false;
    }
    return true;
}

}  // namespace

bool readFolder(const QString& path, const QStringList& wanted, Files* files, QString* why)
{
    files->clear();
    struct stat st;
    const QByteArray root = QFile::encodeName(path);
    if (::lstat(root.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *why = QStringLiteral("is not a folder");
        return false;
    }
    qint64 total = 0;
    for (const QString& name : wanted) {
        // Each part of the path must be no link either: "player" could be
        // one that leads out of the skin.
        const QStringList parts = name.split(QLatin1Char('/'));
        QByteArray at = root;
        bool ok = true;
        // Walks the folders above the file only: for "player/face.png" just "player" is looked at,
        // and "skin.txt" skips the loop. The second lstat tells the two failures apart: a folder
        // that is not there skips this picture, but a link or a file in its place refuses the
        // skin.
        for (qsizetype i = 0; i + 1 < parts.size() && ok; ++i) {
            at += '/' + QFile::encodeName(parts[i]);
            ok = ::lstat(at.constData(), &st) == 0 && S_ISDIR(st.st_mode);
            if (!ok && ::lstat(at.constData(), &st) == 0) {
                *why = QStringLiteral("%1 is not a folder").arg(parts.mid(0, i + 1).join(QLatin1Char('/')));
                return false;
            }
        }
        if (!ok)
            continue;   // a missing picture: the built-in one shows
        bool missing = false;
        QString fileWhy;
        const int fd = openRegular(root + '/' + QFile::encodeName(name), &fileWhy, &missing, &st);
        if (fd < 0) {
            if (missing)
                continue;
            *why = QStringLiteral("%1 %2").arg(name, fileWhy);
            return false;
        }
        QByteArray bytes;
        // The stated size is held against both bounds before a byte is read, so a huge file costs
        // nothing; readBounded() then holds the real size to the bound for one file.
        const bool read = st.st_size <= kMaxFile && total + st.st_size <= kMaxSkin && readBounded(fd, kMaxFile, &bytes);
        ::close(fd);
        if (!read) {
            *why = QStringLiteral("%1 is larger than %2 MiB or cannot be read").arg(name).arg(kMaxFile >> 20);
            return false;
        }
        // Counted again from the bytes read, as the file may have grown since fstat.
        total += bytes.size();
        if (total > kMaxSkin) {
            *why = QStringLiteral("its files are larger than %1 MiB together").arg(kMaxSkin >> 20);
            return false;
        }
        files->insert(name, bytes);
    }
    return true;
}

bool readArchive(const QString& path, const QStringList& wanted, Files* files, QString* why)
{
    files->clear();
    bool missing = false;
    struct stat st;
    QString openWhy;
    const int fd = openRegular(QFile::encodeName(path), &openWhy, &missing, &st);
    if (fd < 0) {
        *why = openWhy;
        return false;
    }
    if (st.st_size > kMaxArchive) {
        ::close(fd);
        *why = QStringLiteral("the archive is larger than %1 MiB").arg(kMaxArchive >> 20);
        return false;
    }
    int error = 0;
    zip_t* zip = zip_fdopen(fd, ZIP_RDONLY, &error);   // takes the descriptor
    // The archive owns the descriptor only if the open worked; on failure it is still ours to
    // close. The error text is copied into *why before zip_error_fini() frees it.
    if (!zip) {
        ::close(fd);
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        *why = QStringLiteral("not a readable .zip (%1)").arg(QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return false;
    }
    // Frees the archive, and the descriptor with it, on each return below. Discarding rather than
    // closing means nothing is ever written back.
    struct Closer {
        zip_t* z;
        ~Closer() { zip_discard(z); }
    } closer{zip};

    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count < 0 || count > kMaxMembers) {
        *why = QStringLiteral("the archive has more than %1 members").arg(kMaxMembers);
        return false;
    }
    // Every member is looked at before any is read: one that leads out of
    // the skin, or a link, refuses the whole archive.
    struct Member {
        zip_uint64_t index;
        zip_uint64_t size;
    };
    QHash<QString, Member> members;
    QString prefix;   // one folder the whole skin may sit in
    qint64 claimed = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        const QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!insideName(name)) {
            *why = QStringLiteral("member \"%1\" is not a plain name inside the skin").arg(name.left(80));
            return false;
        }
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the attributes are the file mode:
        // 0xA1FF0000 gives 0xA1FF, whose type bits 0xA000 are S_IFLNK. Entries of other systems
        // carry no such mode and are not tested.
        if (zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
            *why = QStringLiteral("member \"%1\" is a link").arg(name.left(80));
            return false;
        }
        if (name.endsWith(QLatin1Char('/')))
            continue;   // a folder
        zip_stat_t s;
        zip_stat_init(&s);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &s) != 0 || !(s.valid & ZIP_STAT_SIZE)) {
            *why = QStringLiteral("member \"%1\" cannot be read").arg(name.left(80));
            return false;
        }
        // Should a name come twice, the later entry replaces the earlier.
        members.insert(name, {zip_uint64_t(i), s.size});
    }
    // The skin at the top of the archive, or in the one folder there that
    // holds its skin.txt.
    if (!members.contains(QStringLiteral("skin.txt"))) {
        // Chopping 8 characters takes off "skin.txt" but leaves the slash: "ember/skin.txt" gives
        // the prefix "ember/", and "player/face.png" is then looked up as "ember/player/face.png".
        // With no such folder, or more than one, the prefix stays empty and the result has no
        // skin.txt, which the caller must check for.
        QStringList folders;
        for (auto it = members.cbegin(); it != members.cend(); ++it)
            if (it.key().count(QLatin1Char('/')) == 1 && it.key().endsWith(QLatin1String("/skin.txt")))
                folders << it.key().chopped(8);
        if (folders.size() == 1)
            prefix = folders.first();
    }
    QList<QPair<QString, Member>> chosen;
    for (const QString& name : wanted) {
        const auto it = members.constFind(prefix + name);
        if (it == members.constEnd())
            continue;
        // Compared while still unsigned, so a huge claim cannot turn negative in the cast below;
        // with each term at most kMaxFile the sum cannot overflow either.
        if (it->size > zip_uint64_t(kMaxFile)) {
            *why = QStringLiteral("member \"%1\" claims %2 bytes, more than %3 MiB").arg(name).arg(it->size).arg(kMaxFile >> 20);
            return false;
        }
        claimed += qint64(it->size);
        chosen.append({name, *it});
    }
    if (claimed > kMaxSkin) {
        *why = QStringLiteral("its members claim more than %1 MiB together").arg(kMaxSkin >> 20);
        return false;
    }
    for (const auto& [name, m] : chosen) {
        zip_file_t* f = zip_fopen_index(zip, m.index, 0);
        if (!f) {
            *why = QStringLiteral("member \"%1\" cannot be read (%2)").arg(name, QString::fromLocal8Bit(zip_strerror(zip)));
            return false;
        }
        // Read no more than was claimed, and check that the data ends there:
        // a member that holds more than its header says is no skin's.
        QByteArray bytes(qsizetype(m.size) + 1, Qt::Uninitialized);
        // The buffer has one byte more than claimed, to catch a surplus. For a claim of 100, a
        // member that ends there leaves got at 100 and passes; a longer one fills all 101 bytes
        // and is refused, as is a shorter one or a read error (-1).
        qint64 got = 0;
        for (;;) {
            const zip_int64_t n = zip_fread(f, bytes.data() + got, zip_uint64_t(bytes.size() - got));
            if (n <= 0) {
                got = n < 0 ? -1 : got;
                break;
            }
            got += n;
            if (got == bytes.size())
                break;
        }
        zip_fclose(f);
        if (got != qint64(m.size)) {
            *why = QStringLiteral("member \"%1\" does not hold what it claims").arg(name);
            return false;
        }
        bytes.truncate(qsizetype(got));
        // Stored without the prefix, so the keys are the same as readFolder() gives.
        files->insert(name, bytes);
    }
    return true;
}

}  // namespace skinsource
