#include "adding/Expand.h"

#include "adding/Files.h"
#include "adding/Locations.h"
#include "adding/MediaKinds.h"
#include "cue/SheetFile.h"
#include "files/Where.h"

#include <QSet>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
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

// The dot must follow at least one character of the last path component: "/a/x.MP3" gives "mp3",
// while "/a/.mp3" and "/a.b/x" give nothing.
QByteArray extension(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const qsizetype dot = name.lastIndexOf('.');
    return dot > slash + 1 ? lowerAscii(name.mid(dot + 1)) : QByteArray();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

QString shown(const QByteArray& path) { return QString::fromLocal8Bit(path); }

bool isSheet(const QByteArray& name) { return extension(name) == "cue"; }
// A FLAC file may hold a sheet of its own.
bool mayHoldSheet(const QByteArray& name) { return extension(name) == "flac"; }

// The entries of a sheet's tracks ("cue:/path#n"), the files they play in
// *images; what is left out is said in *notes.
QVector<QByteArray> trackEntries(const QByteArray& path, QStringList* notes, QSet<QByteArray>* images = nullptr)
{
    const CueSheet sheet = readSheet(path);
    QVector<QByteArray> out;
    // What was left out says why; a FLAC file without a sheet is a song.
    for (const QString& note : sheet.notes.mid(0, 10))
        notes->append(QStringLiteral("%1: %2").arg(shown(path), note));
    if (!sheet.why.isEmpty()) {
        if (isSheet(path) && sheet.notes.isEmpty())
            notes->append(QStringLiteral("%1: %2").arg(shown(path), sheet.why));
        return out;
    }
    for (const CueTrack& t : sheet.tracks) {
        out.append(QByteArray::fromStdString(trackWhere(std::string_view(path.constData(), size_t(path.size())), t.number)));
        if (images)
            images->insert(t.file);
    }
    return out;
}

// Calls take(line) for each line, up to the end or until it returns false.
// A line ends at CR LF, CR or LF; nothing is kept for a line.
template <typename Take>
void forEachLine(const QByteArray& bytes, Take take)
{
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    for (;;) {
        const char* eol = std::find_if(p, end, [](char c) { return c == '\r' || c == '\n'; });
        if (!take(QByteArrayView(p, eol - p)) || eol == end)
            return;
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
}

// A playlist's notes: the first few said one by one, the rest counted, so
// a file of a million bad lines does not make a million notes.
class FileNotes {
public:
    FileNotes(const QByteArray& playlist, QStringList* notes) : playlist_(playlist), notes_(notes) {}
    ~FileNotes()
    {
        if (more_ > 0)
            notes_->append(QStringLiteral("%1: %2 more lines passed over").arg(shown(playlist_)).arg(more_));
    }
    // note(): the text, made only when it is said.
    template <typename Note>
    void add(Note note)
    {
        if (said_ < kSaid) {
            ++said_;
            notes_->append(note());
        } else {
            ++more_;
        }
    }
    const QByteArray& playlist() const { return playlist_; }

private:
    static constexpr int kSaid = 10;
    const QByteArray& playlist_;
    QStringList* notes_;
    int said_ = 0;
    qsizetype more_ = 0;
};

QByteArray realPath(const QByteArray& path)
{
    char* real = ::realpath(path.constData(), nullptr);
    if (!real)
        return {};
    const QByteArray out(real);
    std::free(real);
    return out;
}

bool isWithin(const QByteArray& path, const QByteArray& folder)
{
    return path == folder || folder == "/" || path.startsWith(folder + '/');
}

// A folder below `top` (itself not) that a scan of it reaches without
// links: no hidden folder on the way. Both are real paths.
bool isShownBelow(const QByteArray& real, const QByteArray& top)
{
    if (real.isEmpty() || top.isEmpty() || real == top || !isWithin(real, top))
        return false;
    return !real.sliced(top == "/" ? 0 : top.size()).contains("/.");
}

// A folder of the system's own file systems: no songs there, and /proc
// leads through every process's links to the whole file system again.
bool isSystemFolder(const QByteArray& dir, const QByteArray& real)
{
    struct statfs fs;
    if (::statfs(dir.constData(), &fs) == 0
        && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC || fs.f_type == DEVPTS_SUPER_MAGIC))
        return true;
    for (const QByteArray& top : {QByteArray("/proc"), QByteArray("/sys"), QByteArray("/dev")})
        if (isWithin(real, top))
            return true;
    return false;
}

bool hasRemoteScheme(QByteArrayView s)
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

QByteArray placed(const QByteArray& name, const QByteArray& folder)
{
    return name.startsWith('/') ? files::cleanPath(name) : files::cleanPath(folder + '/' + name);
}

bool isThere(const QByteArray& path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

// Windows-1252 as UTF-8: Latin-1 but for the printable marks at 0x80..0x9F
// (the five it leaves unused are taken as Latin-1).
QByteArray fromCp1252(const QByteArray& name)
{
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text;
    text.reserve(name.size());
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        text += b >= 0x80 && b < 0xA0 ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text.toUtf8();
}

// A list written on Windows may name its files with backslashes, and in
// the Windows code page rather than UTF-8. The name as written wins when
// a file has it (or when neither reading finds one); else the file these
// readings name, when there is one. Only such names cost a look at the
// disk.
QByteArray resolved(const QByteArray& name, const QByteArray& folder)
{
    const bool backslashes = name.contains('\\');
    const bool legacy = !QByteArrayView(name).isValidUtf8();
    const QByteArray written = placed(name, folder);
    if ((!backslashes && !legacy) || isThere(written))
        return written;
    QByteArray slashes = name;
    slashes.replace('\\', '/');
    QVector<QByteArray> readings;
    if (backslashes)
        readings.append(slashes);
    if (legacy)
        readings.append(fromCp1252(name));
    if (backslashes && legacy)
        readings.append(fromCp1252(slashes));
    for (const QByteArray& r : readings) {
        const QByteArray path = placed(r, folder);
        if (isThere(path))
            return path;
    }
    return written;
}

// One line of a playlist as a path; empty when it names none here.
QByteArray entryPath(QByteArrayView line, const QByteArray& folder, FileNotes* notes)
{
    const QByteArray& playlist = notes->playlist();
    line = line.trimmed();
    if (line.isEmpty())
        return {};
    // Nothing is made for a line passed over but the few notes said.
    auto passedOver = [&](const char* why) {
        notes->add([&] { return QStringLiteral("%1: %2 %3, passed over").arg(shown(playlist), shown(line.toByteArray()), why); });
        return QByteArray();
    };
    if (line.contains('\0') || line.size() > 4096) {
        notes->add([&] { return QStringLiteral("%1: a line that cannot be a path, passed over").arg(shown(playlist)); });
        return {};
    }
    if (line.size() >= 7 && qstrnicmp(line.data(), "file://", 7) == 0) {
        const QByteArrayView rest = line.sliced(7);
        const qsizetype slash = rest.indexOf('/');
        const QByteArray host = lowerAscii((slash < 0 ? rest : rest.first(slash)).toByteArray());
        if (slash < 0 || (!host.isEmpty() && host != "localhost"))
            return passedOver("is not a local file");
        // Escapes may hide bytes no file name holds (NUL) or that would
        // split the entry in the list file (line ends).
        const QByteArray decoded = QByteArray::fromPercentEncoding(rest.sliced(slash).toByteArray());
        if (decoded.contains('\0') || decoded.contains('\n') || decoded.contains('\r'))
            return passedOver("cannot name a file");
        return resolved(decoded, folder);
    }
    if (isStream(std::string_view(line.data(), size_t(line.size())))) {
        // A station: kept as written, never looked for on the disk.
        const QByteArray url = line.toByteArray();
        const QString refusal = streamRefusal(url);
        if (refusal.isEmpty())
            return url;
        notes->add([&] { return QStringLiteral("%1: %2 %3, passed over").arg(shown(playlist), shown(url), refusal); });
        return {};
    }
    if (hasRemoteScheme(line))
        return passedOver("is not a local file");
    return resolved(line.toByteArray(), folder);
}

} // namespace

// Walks both names together, comparing runs of digits as numbers and everything else byte by byte.
// Digits are never converted to an integer, so a run of any length compares without overflow.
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
            // With zeros skipped, "007" against "10" leaves lengths 1 and 2, so 007 comes first.
            // Only runs of equal length need their digits compared.
            if (ie - is != je - js)
                return ie - is < je - js;
            const int c = std::memcmp(a.constData() + is, b.constData() + js, size_t(ie - is));
            if (c != 0)
                return c < 0;
            // Equal numbers may be written with different lengths, as in "01" and "1", so each
            // index jumps to the end of its own run.
            i = ie;
            j = je;
            continue;
        }
        char x = a[i], y = b[j];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        // Compared unsigned, so bytes from 0x80 up sort after ASCII whether or not char is signed.
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        ++i;
        ++j;
    }
    // One name has run out here; the one with less left over goes first, so "song" precedes "song
    // 2".
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;   // equal but for case or zeros: a fixed order still
}

namespace {
QList<QByteArray> suffixesOf(bool playlists)
{
    QList<QByteArray> out;
    for (const MediaKind& kind : mediaKinds())
        if (kind.playlist == playlists)
            out += kind.suffixes;
    return out;
}
} // namespace

const QList<QByteArray>& songExtensions()
{
    static const QList<QByteArray> kinds = suffixesOf(false);
    return kinds;
}

const QList<QByteArray>& playlistExtensions()
{
    static const QList<QByteArray> kinds = suffixesOf(true);
    return kinds;
}

bool isPlayableName(const QByteArray& name) { return songExtensions().contains(extension(name)); }

bool isPlaylistName(const QByteArray& name) { return playlistExtensions().contains(extension(name)); }

namespace {

// A folder's songs with its sheets: each sheet's tracks in its place in the
// natural order, and the images they play not again as songs; a FLAC file
// holding a sheet as its tracks. Track entries come whole, songs as names.
QVector<QByteArray> withTracks(const QByteArray& prefix, const QVector<QByteArray>& songs, QVector<QByteArray> sheets,
                               QStringList* notes)
{
    std::sort(sheets.begin(), sheets.end(), naturalLess);
    QSet<QByteArray> images;
    QVector<QVector<QByteArray>> ofSheet;
    for (const QByteArray& s : sheets)
        ofSheet.append(trackEntries(prefix + s, notes, &images));
    QVector<QByteArray> out;
    qsizetype si = 0;
    for (const QByteArray& song : songs) {
        while (si < sheets.size() && naturalLess(sheets[si], song))
            out += ofSheet[si++];
        if (images.contains(prefix + song))
            continue;
        if (mayHoldSheet(song)) {
            const QVector<QByteArray> tracks = trackEntries(prefix + song, notes);
            if (!tracks.isEmpty()) {
                out += tracks;
                continue;
            }
        }
        out.append(song);
    }
    while (si < sheets.size())
        out += ofSheet[si++];
    return out;
}

} // namespace

void scanFolder(const QByteArray& folder, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes,
                Room* room)
{
    // A folder still to read: reached through a link, or on another file
    // system than the one it was found in, it may lead out of the tree.
    struct Pending {
        QByteArray path;
        dev_t from;
        bool link, top;
    };
    QSet<QPair<quint64, quint64>> seen;
    QVector<Pending> todo{{folder.endsWith('/') && folder.size() > 1 ? folder.chopped(1) : folder, 0, false, true}};
    const QByteArray topReal = realPath(todo.first().path);
    while (!todo.isEmpty()) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        const Pending next = todo.takeLast();
        const QByteArray& dir = next.path;
        struct stat st;
        if (::stat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            continue;
        const bool leads = !next.top && (next.link || st.st_dev != next.from);
        const QByteArray real = leads ? realPath(dir) : QByteArray();
        // A link to a folder of the tree: the scan reads that folder where it
        // is, so its songs come once, under their own path (unless it is
        // hidden, when the link is the only way there).
        if (next.link && isShownBelow(real, topReal))
            continue;
        if (seen.contains({quint64(st.st_dev), quint64(st.st_ino)}))
            continue;   // a loop, or a second way to the same folder
        seen.insert({quint64(st.st_dev), quint64(st.st_ino)});
        // Where a link or a mount leads out of the tree: not into the
        // system's folders, nor up to a folder holding the tree (a link to
        // "/" would add every song of the machine).
        if (leads) {
            if (isSystemFolder(dir, real)) {
                notes->append(QStringLiteral("passed over %1: a folder of the system (/proc, /sys, /dev), not of songs")
                                  .arg(shown(dir)));
                continue;
            }
            if (next.link && !real.isEmpty() && !topReal.isEmpty() && isWithin(topReal, real)) {
                notes->append(QStringLiteral("passed over %1: a link to %2, which holds the folder added")
                                  .arg(shown(dir), shown(real)));
                continue;
            }
        }
        DIR* d = ::opendir(dir.constData());
        if (!d) {
            notes->append(QStringLiteral("cannot read the folder %1: %2").arg(shown(dir), QString::fromLocal8Bit(std::strerror(errno))));
            continue;
        }
        QVector<QByteArray> songs, folders, linked, sheets;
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
                else if (isSheet(name))
                    sheets.append(name);
            } else {
                struct stat est;
                if (::fstatat(fd, e->d_name, &est, 0) != 0)
                    continue;   // a dangling link
                if (S_ISDIR(est.st_mode))
                    linked.append(name);
                else if (S_ISREG(est.st_mode) && isPlayableName(name))
                    songs.append(name);
                else if (S_ISREG(est.st_mode) && isSheet(name))
                    sheets.append(name);
            }
            if (cancel && cancel->load(std::memory_order_relaxed))
                break;
        }
        ::closedir(d);
        std::sort(songs.begin(), songs.end(), naturalLess);
        const QByteArray prefix = dir == "/" ? dir : dir + '/';
        if (!sheets.isEmpty() || std::any_of(songs.begin(), songs.end(), mayHoldSheet))
            songs = withTracks(prefix, songs, sheets, notes);
        if (!songs.isEmpty()) {
            qsizetype n = 0;
            for (; n < songs.size(); ++n) {
                if (!songs[n].startsWith("cue:"))
                    songs[n].prepend(prefix);
                if (room && !room->take(songs[n]))
                    break;
            }
            songs.resize(n);
            if (!songs.isEmpty())
                sink(std::move(songs));
            if (room && room->cut)
                return;
        }
        QVector<Pending> below;
        below.reserve(folders.size() + linked.size());
        for (const QByteArray& f : folders)
            below.append({f, st.st_dev, false, false});
        for (const QByteArray& f : linked)
            below.append({f, st.st_dev, true, false});
        std::sort(below.begin(), below.end(), [](const Pending& a, const Pending& b) { return naturalLess(a.path, b.path); });
        for (auto it = below.rbegin(); it != below.rend(); ++it) {
            it->path.prepend(prefix);
            todo.append(std::move(*it));
        }
    }
}

namespace {

// The entries of a playlist file, each handed to take() in order until it
// returns false.
template <typename Take>
void readEntries(const QByteArray& path, QStringList* notes, Take take)
{
    QString why;
    QByteArray bytes = files::readRegularFile(path, kMaxPlaylistFileSize, &why);
    if (!why.isEmpty()) {
        notes->append(QStringLiteral("cannot read the playlist %1: %2").arg(shown(path), why));
        return;
    }
    if (bytes.left(4096).contains('\0')) {
        notes->append(QStringLiteral("%1 is not a playlist").arg(shown(path)));
        return;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QByteArray folder = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    FileNotes said(path, notes);
    if (extension(path) == "pls") {
        // FileN=... in the order of N; each value kept as its place in the
        // file until then.
        struct Value {
            long long n;
            qsizetype at, size;
        };
        QVector<Value> files;
        forEachLine(bytes, [&](QByteArrayView line) {
            const qsizetype eq = line.indexOf('=');
            if (eq < 0)
                return true;
            const QByteArrayView key = line.first(eq).trimmed();
            if (key.size() < 4 || lowerAscii(key.first(4).toByteArray()) != "file")
                return true;
            bool ok = false;
            const long long n = key.sliced(4).toLongLong(&ok);
            if (ok)
                files.append({n, line.data() + eq + 1 - bytes.constData(), line.size() - eq - 1});
            return true;
        });
        std::stable_sort(files.begin(), files.end(), [](const Value& x, const Value& y) { return x.n < y.n; });
        for (const Value& f : files) {
            const QByteArray p = entryPath(QByteArrayView(bytes.constData() + f.at, f.size), folder, &said);
            if (!p.isEmpty() && !take(p))
                return;
        }
    } else {
        forEachLine(bytes, [&](QByteArrayView line) {
            if (line.trimmed().startsWith('#'))
                return true;   // #EXTM3U, #EXTINF and comments
            const QByteArray p = entryPath(line, folder, &said);
            return p.isEmpty() || take(p);
        });
    }
}

} // namespace

bool Room::take(const QByteArray& entry)
{
    const qint64 cost = qint64(entry.size()) + 2;
    if (cut || entries <= 0 || cost > bytes) {
        cut = true;
        return false;
    }
    --entries;
    bytes -= cost;
    return true;
}

QVector<QByteArray> readPlaylistFile(const QByteArray& path, QStringList* notes, Room* room)
{
    QVector<QByteArray> out;
    readEntries(path, notes, [&](const QByteArray& e) {
        if (room && !room->take(e))
            return false;
        out.append(e);
        return true;
    });
    return out;
}

bool needsExpanding(const QByteArray& path)
{
    if (isStream(std::string_view(path.constData(), size_t(path.size()))))
        return false;   // an address, whatever it ends in
    if (isPlaylistName(path) || mayHoldSheet(path))
        return true;
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void expand(const QVector<QByteArray>& paths, const std::atomic<bool>* cancel, const Sink& sink, QStringList* notes,
            Room* room)
{
    QSet<QByteArray> playlistsAdded;
    for (const QByteArray& path : paths) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            return;
        if (room && room->cut)
            return;
        if (isStream(std::string_view(path.constData(), size_t(path.size())))) {
            if (!room || room->take(path))
                sink({path});
            continue;
        }
        struct stat st;
        const bool there = ::stat(path.constData(), &st) == 0;
        if (there && S_ISDIR(st.st_mode)) {
            scanFolder(path, cancel, sink, notes, room);
        } else if (isSheet(path) || (there && S_ISREG(st.st_mode) && mayHoldSheet(path))) {
            QVector<QByteArray> tracks = trackEntries(path, notes);
            if (tracks.isEmpty() && !isSheet(path))
                tracks = {path};   // a FLAC file without a sheet: the song itself
            qsizetype n = 0;
            while (n < tracks.size() && (!room || room->take(tracks[n])))
                ++n;
            tracks.resize(n);
            if (!tracks.isEmpty())
                sink(std::move(tracks));
        } else if (isPlaylistName(path)) {
            // Handed on a part at a time, so a long list is never held twice.
            constexpr qsizetype kPart = 4096;
            QVector<QByteArray> entries;
            readEntries(path, notes, [&](const QByteArray& e) {
                // A playlist inside a playlist (itself too): an entry, once,
                // never read.
                if (isPlaylistName(e)) {
                    if (playlistsAdded.contains(e))
                        return true;
                    playlistsAdded.insert(e);
                }
                if (room && !room->take(e))
                    return false;
                entries.append(e);
                if (entries.size() >= kPart) {
                    sink(std::move(entries));
                    entries = {};
                    if (cancel && cancel->load(std::memory_order_relaxed))
                        return false;
                }
                return true;
            });
            if (!entries.isEmpty())
                sink(std::move(entries));
        } else if (!room || room->take(path)) {
            sink({path});
        }
    }
}

} // namespace orlix::adding
