#include "adding/Expand.h"

#include "adding/Files.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix::adding {

namespace {

QByteArray lowerAscii(QByteArray s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

QByteArray extension(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype dot = name.lastIndexOf('.');
    return dot > slash + 1 ? lowerAscii(name.mid(dot + 1)) : QByteArray();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

QString shown(const QByteArray& path) { return QString::fromLocal8Bit(path); }

QList<QByteArray> lines(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i <= n; ++i) {
        if (i == n || bytes[i] == '\r' || bytes[i] == '\n') {
            out.append(bytes.mid(start, i - start));
            if (i < n && bytes[i] == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    return out;
}

bool hasRemoteScheme(const QByteArray& s)
{
    const qsizetype colon = s.indexOf("://");
    if (colon <= 0)
        return false;
    if (!((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z')))
        return false;
    for (qsizetype i = 1; i < colon; ++i) {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '+' || c == '-' || c == '.'))
            return false;
    }
    return true;
}

// One line of a playlist as a path; empty when it names none here.
QByteArray entryPath(QByteArray text, const QByteArray& folder, const QByteArray& playlist, QStringList* notes)
{
    text = text.trimmed();
    if (text.isEmpty())
        return {};
    if (text.contains('\0') || text.size() > 4096) {
        notes->append(QStringLiteral("%1: a line that cannot be a path, passed over").arg(shown(playlist)));
        return {};
    }
    if (text.left(7).compare("file://", Qt::CaseInsensitive) == 0) {
        QByteArray rest = text.mid(7);
        const qsizetype slash = rest.indexOf('/');
        const QByteArray host = slash < 0 ? rest : rest.left(slash);
        if (slash < 0 || (!host.isEmpty() && lowerAscii(host) != "localhost")) {
            notes->append(QStringLiteral("%1: %2 is not a local file, passed over").arg(shown(playlist), shown(text)));
            return {};
        }
        // Escapes may hide bytes no file name holds (NUL) or that would
        // split the entry in the list file (line ends).
        const QByteArray decoded = QByteArray::fromPercentEncoding(rest.mid(slash));
        if (decoded.contains('\0') || decoded.contains('\n') || decoded.contains('\r')) {
            notes->append(QStringLiteral("%1: %2 cannot name a file, passed over").arg(shown(playlist), shown(text)));
            return {};
        }
        return files::cleanPath(decoded);
    }
    if (hasRemoteScheme(text)) {
        notes->append(QStringLiteral("%1: %2 is not a local file, passed over").arg(shown(playlist), shown(text)));
        return {};
    }
    return text.startsWith('/') ? files::cleanPath(text) : files::cleanPath(folder + '/' + text);
}

} // namespace

bool naturalLess(const QByteArray& a, const QByteArray& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie]))
                ++ie;
            while (je < b.size() && isDigit(b[je]))
                ++je;
            // Leading zeros aside, the longer number is the larger.
            qsizetype is = i, js = j;
            while (is + 1 < ie && a[is] == '0')
                ++is;
            while (js + 1 < je && b[js] == '0')
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js;
            const int c = std::memcmp(a.constData() + is, b.constData() + js, size_t(ie - is));
            if (c != 0)
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        char x = a[i], y = b[j];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;   // equal but for case or zeros: a fixed order still
}

const QList<QByteArray>& songExtensions()
{
    static const QList<QByteArray> kinds{"mp3", "mp2", "mp1", "mpga", "flac", "ogg", "oga", "opus",
                                         "wav", "aif", "aiff", "m4a", "mp4", "aac"};
    return kinds;
}

const QList<QByteArray>& playlistExtensions()
{
    static const QList<QByteArray> kinds{"m3u", "m3u8", "pls"};
    return kinds;
}

bool isPlayableName(const QByteArray& name) { return songExtensions().contains(extension(name)); }

bool isPlaylistName(const QByteArray& name) { return playlistExtensions().contains(extension(name)); }

void scanFolder(const QByteArray& folder, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes)
{
    QSet<QPair<quint64, quint64>> seen;
    QVector<QByteArray> todo{folder.endsWith('/') && folder.size() > 1 ? folder.chopped(1) : folder};
    while (!todo.isEmpty()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        const QByteArray dir = todo.takeLast();
        struct stat st;
        if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            continue;   // a loop, or a second way to the same folder
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
        DIR* d = ::opendir(dir.constData());
        if (!d) {
            notes->append(QStringLiteral("cannot read the folder %1: %2").arg(shown(dir), QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        QVector<QByteArray> songs, folders;
        const int fd = ::dirfd(d);
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.')
                continue;   // hidden, and . and ..
            const QByteArray name(e->d_name);
            // The entry's own kind, where the file system tells it, spares a
            // stat a file; links and unknown kinds are followed by one.
            if (e->d_type == DT_DIR) {
                folders.append(name);
            } else if (e->d_type == DT_REG) {
                if (isPlayableName(name))
                    songs.append(name);
            } else {
                struct stat est;
                if (::fstatat(fd, e->d_name, &est, 0) != 0)
                    continue;   // a dangling link
                if (S_ISDIR(est.st_mode))
                    folders.append(name);
                else if (S_ISREG(est.st_mode) && isPlayableName(name))
                    songs.append(name);
            }
            if (cancel && cancel->load(std::memory_order_relaxed))
                break;
        }
        ::closedir(d);
        std::sort(songs.begin(), songs.end(), naturalLess);
        std::sort(folders.begin(), folders.end(), naturalLess);
        const QByteArray prefix = dir == "/" ? dir : dir + '/';
        if (!songs.isEmpty()) {
            for (QByteArray& s : songs)
                s.prepend(prefix);
            sink(std::move(songs));
        }
        for (auto it = folders.crbegin(); it != folders.crend(); ++it)
            todo.append(prefix + *it);
    }
}

QVector<QByteArray> readPlaylistFile(const QByteArray& path, QStringList* notes)
{
    QString why;
    QByteArray bytes = files::readRegularFile(path, kMaxPlaylistFileSize, &why);
    if (!why.isEmpty()) {
        notes->append(QStringLiteral("cannot read the playlist %1: %2").arg(shown(path), why));
        return {};
    }
    if (bytes.left(4096).contains('\0')) {
        notes->append(QStringLiteral("%1 is not a playlist").arg(shown(path)));
        return {};
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QByteArray folder = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    QVector<QByteArray> out;
    if (extension(path) == "pls") {
        // FileN=... in the order of N.
        QVector<QPair<long long, QByteArray>> files;
        for (const QByteArray& line : lines(bytes)) {
            const qsizetype eq = line.indexOf('=');
            const QByteArray key = lowerAscii(line.left(eq).trimmed());
            if (eq < 0 || !key.startsWith("file"))
                continue;
            bool ok = false;
            const long long n = key.mid(4).toLongLong(&ok);
            if (ok)
                files.append({n, line.mid(eq + 1)});
        }
        std::stable_sort(files.begin(), files.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (const auto& f : files) {
            const QByteArray p = entryPath(f.second, folder, path, notes);
            if (!p.isEmpty())
                out.append(p);
        }
    } else {
        for (const QByteArray& line : lines(bytes)) {
            if (line.trimmed().startsWith('#'))
                continue;   // #EXTM3U, #EXTINF and comments
            const QByteArray p = entryPath(line, folder, path, notes);
            if (!p.isEmpty())
                out.append(p);
        }
    }
    return out;
}

bool needsExpanding(const QByteArray& path)
{
    if (isPlaylistName(path))
        return true;
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void expand(const QVector<QByteArray>& paths, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes)
{
    QSet<QByteArray> playlistsAdded;
    for (const QByteArray& path : paths) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        struct stat st;
        const bool there = ::stat(path.constData(), &st) == 0;
        if (there && S_ISDIR(st.st_mode)) {
            scanFolder(path, cancel, sink, notes);
        } else if (isPlaylistName(path)) {
            QVector<QByteArray> entries;
            for (QByteArray& e : readPlaylistFile(path, notes)) {
                // A playlist inside a playlist (itself too): an entry, once,
                // never read.
                if (isPlaylistName(e)) {
                    if (playlistsAdded.contains(e))
                        continue;
                    playlistsAdded.insert(e);
                }
                entries.append(std::move(e));
            }
            if (!entries.isEmpty())
                sink(std::move(entries));
        } else {
            sink({path});
        }
    }
}

} // namespace orlix::adding
