#include "tags/SongTags.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>
#include <zlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace orlix {
namespace {

// Titles sit among the first frames: the tag is read up to this much, and a
// frame that runs past it (a large picture first) is stepped over in the
// file, a few times at most. A tag may say it is 256 MiB.
constexpr qint64 kTagStart = 1 << 20;
constexpr qint64 kTagStep = 64 << 10;
constexpr int kTagSteps = 16;

// UTF-16 code units as display text: at most kMaxTagField units, never
// half a surrogate pair, controls and stray byte-order marks as blanks, a
// lone surrogate as U+FFFD, blanks trimmed.
template <typename It>
QString clean(It it, It end) {
    QString out;
    for (; it != end && out.size() < kMaxTagField; ++it) {
        const char32_t u = char32_t(*it);
        if (u >= 0xD800 && u <= 0xDBFF && it + 1 != end && char32_t(*(it + 1)) >= 0xDC00 &&
            char32_t(*(it + 1)) <= 0xDFFF) {
            if (out.size() + 2 > kMaxTagField) break;
            out.append(QChar(char16_t(u)));
            out.append(QChar(char16_t(*++it)));
        } else if ((u >= 0xD800 && u <= 0xDFFF) || u > 0xFFFF) {
            out.append(QChar::ReplacementCharacter);
        } else if (u < 0x20 || u == 0x7F || u == 0xFEFF || u == 0xFFFE) {
            out.append(QLatin1Char(' '));   // a byte-order mark inside text is junk too
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out.simplified();
}

QString fileTitle(const QByteArray& path) {
    const QFileInfo info(QFile::decodeName(path));
    const QString name = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const ushort* units = name.utf16();
    return clean(units, units + name.size());
}

bool isRegularFile(const QByteArray& path) {
    if (path.isEmpty() || path.contains('\0')) return false;
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Fields {
    QString title, artist, album;
};

quint32 bigEndian(const char* p, int bytes) {
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | uchar(p[i]);
    return v;
}

bool isSyncsafe(const char* p) { return !((p[0] | p[1] | p[2] | p[3]) & 0x80); }

quint32 syncsafe(const char* p) {
    return quint32(uchar(p[0])) << 21 | quint32(uchar(p[1])) << 14 | quint32(uchar(p[2])) << 7 |
           quint32(uchar(p[3]));
}

// Undoes unsynchronisation: each 0xff 0x00 loses its 0x00.
QByteArray resynchronise(const QByteArray& in) {
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        if (uchar(in[i]) == 0xff && i + 1 < in.size() && in[i + 1] == 0) ++i;
    }
    return out;
}

// Enough source text for a field of kMaxTagField units, whatever the encoding.
constexpr qsizetype kEnoughBytes = qsizetype(kMaxTagField) * 4 + 4;

// One UTF-16 string as code units, lone surrogates and all. A byte-order
// mark picks the byte order and holds for the strings after it that lack
// one; a first string without one is taken in the order its zero bytes
// suggest (text in the Latin range has a zero in each pair).
void appendUtf16(std::u16string& out, const char* p, qsizetype n, int& order) {
    if (n >= 2 && ((uchar(p[0]) == 0xff && uchar(p[1]) == 0xfe) || (uchar(p[0]) == 0xfe && uchar(p[1]) == 0xff))) {
        order = uchar(p[0]) == 0xff ? 1 : 2;
        p += 2;
        n -= 2;
    }
    n = qMin(n, kEnoughBytes);
    if (order == 0) {
        qsizetype evenZeros = 0, oddZeros = 0;
        for (qsizetype i = 0; i + 1 < n; i += 2) {
            evenZeros += p[i] == 0;
            oddZeros += p[i + 1] == 0;
        }
        order = oddZeros > evenZeros ? 1 : 2;
    }
    const bool little = order == 1;
    for (qsizetype i = 0; i + 1 < n; i += 2)
        out.push_back(little ? char16_t(uchar(p[i]) | uchar(p[i + 1]) << 8)
                             : char16_t(uchar(p[i]) << 8 | uchar(p[i + 1])));
}

// A text frame's body: the encoding byte (0 Latin-1, 1 UTF-16, 2 UTF-16BE,
// 3 UTF-8), then one or more strings each ended by a zero. Several values
// are joined with " / ".
QString frameText(const QByteArray& body) {
    if (body.isEmpty()) return {};
    const int encoding = body[0];
    const char* p = body.constData() + 1;
    const qsizetype n = body.size() - 1;
    const bool wide = encoding == 1 || encoding == 2;
    std::u16string units;
    int order = encoding == 2 ? 2 : 0;   // 1 little-endian, 2 big-endian, 0 not known yet
    for (qsizetype at = 0; at < n && units.size() < size_t(kMaxTagField) * 2;) {
        qsizetype end = at;
        if (wide) {
            while (end + 1 < n && (p[end] || p[end + 1])) end += 2;
            if (end + 1 >= n) end = n;
        } else {
            while (end < n && p[end]) ++end;
        }
        if (end > at) {
            if (!units.empty()) units += u" / ";
            if (wide) {
                appendUtf16(units, p + at, end - at, order);
            } else if (encoding == 3) {
                const QString s = QString::fromUtf8(p + at, qMin(end - at, kEnoughBytes));
                units.append(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
            } else {
                for (qsizetype i = at; i < qMin(end, at + kEnoughBytes); ++i) units.push_back(uchar(p[i]));
            }
        }
        at = end + (wide ? 2 : 1);
    }
    return clean(units.begin(), units.end());
}

// The first `limit` bytes of a zlib stream, or what there is of them: a
// frame may say it is small and inflate to gigabytes.
QByteArray inflatedStart(const QByteArray& in, quint32 limit) {
    QByteArray out(qsizetype(qMax<quint32>(limit, 1)), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const qsizetype got = out.size() - qsizetype(z.avail_out);
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return {};
    out.truncate(got);
    return out;
}

// A frame's text after its flags: encrypted frames are left out, extra
// header bytes dropped, unsynchronised and compressed ones restored.
bool frameBody(QByteArray& body, int version, uchar format, bool unsyncAll) {
    qsizetype skip = 0;
    bool compressed = false;
    quint32 wholeSize = kEnoughBytes * 4;
    if (version == 3) {
        if (format & 0x40) return false;   // encrypted
        compressed = format & 0x80;
        if (compressed) {
            if (body.size() < 4) return false;
            wholeSize = bigEndian(body.constData(), 4);
            skip = 4;
        }
        if (format & 0x20) ++skip;   // group
    } else if (version == 4) {
        if (format & 0x04) return false;   // encrypted
        if (format & 0x40) ++skip;        // group
        if (format & 0x01) {              // data length
            if (body.size() < skip + 4) return false;
            wholeSize = syncsafe(body.constData() + skip);
            skip += 4;
        }
        compressed = format & 0x08;
    }
    body = body.mid(skip);
    if (version == 4 && (unsyncAll || (format & 0x02))) body = resynchronise(body);
    if (compressed) body = inflatedStart(body, qMin<quint32>(wholeSize, quint32(kEnoughBytes) * 4));
    return true;
}

// Whether a frame header, padding or the end of the frames lies at `at`.
bool frameFollows(const QByteArray& frames, qsizetype end, qint64 at) {
    if (at == end) return true;
    if (at > end - 4 || at + 4 > frames.size()) return false;
    const char* id = frames.constData() + at;
    if (id[0] == 0) return true;
    for (int i = 0; i < 4; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9'))) return false;
    return true;
}

// The title, artist and album in an ID3v2 tag's frames. `frames` holds what
// was read of them; `claimed` is their size by the tag's header. *resume is
// where the frames go on past what was read, else -1.
Fields parseFrames(const QByteArray& frames, qsizetype claimed, int version, bool unsyncAll, qsizetype* resume) {
    Fields f;
    *resume = -1;
    const int headerSize = version == 2 ? 6 : 10;
    const qsizetype end = qMin(claimed, frames.size());
    qsizetype at = 0;
    while (at + headerSize <= end) {
        const char* h = frames.constData() + at;
        if (h[0] == 0) return f;   // padding
        const QByteArray id(h, version == 2 ? 3 : 4);
        for (char c : id)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return f;
        quint32 size;
        if (version == 2) {
            size = bigEndian(h + 3, 3);
        } else if (version == 3 || !isSyncsafe(h + 4)) {
            size = bigEndian(h + 4, 4);   // v2.3, or a v2.4 writer that did not make it syncsafe
        } else {
            // Some v2.4 writers put plain numbers that happen to pass as
            // syncsafe: the reading after which another frame (or the end)
            // follows is the right one.
            size = syncsafe(h + 4);
            const quint32 plain = bigEndian(h + 4, 4);
            if (plain != size && !frameFollows(frames, end, at + 10 + qint64(size))
                && frameFollows(frames, end, at + 10 + qint64(plain)))
                size = plain;
        }
        if (qint64(size) > claimed - at - headerSize) return f;   // a frame past its tag
        const uchar format = version == 2 ? 0 : uchar(h[9]);
        QByteArray body = frames.mid(at + headerSize, size);
        at += headerSize + qsizetype(size);

        QString* field = id == "TIT2" || id == "TT2"   ? &f.title
                         : id == "TPE1" || id == "TP1" ? &f.artist
                         : id == "TALB" || id == "TAL" ? &f.album
                                                       : nullptr;
        if (!field || !field->isEmpty()) continue;   // the first frame of a kind counts
        if (frameBody(body, version, format, unsyncAll)) *field = frameText(body);
    }
    if (end < claimed) *resume = at;
    return f;
}

bool isTagHeader(const char* h) {
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] >= 2 && h[3] <= 4 && uchar(h[4]) != 0xff &&
           isSyncsafe(h + 6);
}

// Where the ID3v2 tag starts: at the start of the file, or after junk
// before the first MPEG frame. -1 without one.
qint64 findId3v2(QFile& file) {
    constexpr qint64 kLookAhead = 64 << 10;
    if (!file.seek(0)) return -1;
    const QByteArray start = file.read(kLookAhead);
    for (qsizetype i = 0; i + 10 <= start.size(); ++i) {
        const char* p = start.constData() + i;
        if (uchar(p[0]) == 0xff && uchar(p[1]) != 0xff && (uchar(p[1]) & 0xe0) == 0xe0) return -1;   // audio first
        if (p[0] == 'I' && isTagHeader(p)) return i;
    }
    return -1;
}

// The ID3v2 tag of the file, if it has one.
bool readId3v2(QFile& file, Fields& f) {
    const qint64 at = findId3v2(file);
    if (at < 0 || !file.seek(at)) return false;
    const QByteArray head = file.read(10);
    if (head.size() != 10 || !isTagHeader(head.constData())) return false;
    const int version = head[3];
    const uchar flags = uchar(head[5]);
    qsizetype claimed = syncsafe(head.constData() + 6);
    // v2.2's compression flag names no known scheme: writers set it by
    // mistake, and the frames read as usual.
    QByteArray body = file.read(std::min({qint64(claimed), file.size() - at - 10, kTagStart}));
    qint64 base = at + 10;   // where body starts in the file

    // v2.2 and v2.3 unsynchronise the whole tag, sizes counted after undoing
    // it: frames past what was read cannot be found in the file.
    const bool unsynchronised = version < 4 && (flags & 0x80);
    if (unsynchronised) {
        const bool whole = body.size() == claimed;
        body = resynchronise(body);
        claimed = whole ? body.size() : qMax<qsizetype>(claimed, body.size());
    }
    if (version > 2 && (flags & 0x40)) {   // extended header
        if (body.size() < 4) return true;
        const qsizetype ext = version == 3 ? qsizetype(bigEndian(body.constData(), 4)) + 4   // leaves itself out
                                           : qsizetype(syncsafe(body.constData()));          // counts itself
        if (ext > claimed) return true;
        body = body.mid(ext);
        claimed -= ext;
        base += ext;
    }
    const bool unsyncAll = version == 4 && (flags & 0x80);
    qsizetype resume = -1;
    f = parseFrames(body, claimed, version, unsyncAll, &resume);
    for (int step = 0; step < kTagSteps && resume > 0 && !unsynchronised &&
                       (f.title.isEmpty() || f.artist.isEmpty() || f.album.isEmpty());
         ++step) {
        base += resume;
        claimed -= resume;
        if (!file.seek(base)) break;
        body = file.read(std::min<qint64>(claimed, kTagStep));
        const Fields more = parseFrames(body, claimed, version, unsyncAll, &resume);
        for (auto [field, found] : {std::pair{&f.title, &more.title}, {&f.artist, &more.artist}, {&f.album, &more.album}})
            if (field->isEmpty()) *field = *found;
    }
    return true;
}

// The ID3v1 tag in the last 128 bytes: Latin-1 fields of 30 bytes.
bool readId3v1(QFile& file, Fields& f) {
    if (file.size() < 128 || !file.seek(file.size() - 128)) return false;
    const QByteArray tag = file.read(128);
    if (tag.size() != 128 || !tag.startsWith("TAG")) return false;
    auto field = [&](int at) {
        std::u16string units;
        for (qsizetype i = at; i < at + 30 && tag[i]; ++i) units.push_back(uchar(tag[i]));
        return clean(units.begin(), units.end());
    };
    f = {field(3), field(33), field(63)};
    return true;
}

// The song's length by counting its frames: without a Xing or VBRI header,
// libmpg123's estimate counts every byte of the file as audio, a huge tag
// included. The tag is skipped by its size.
qint64 lengthMs(const QByteArray& path) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return 0;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    qint64 ms = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(h, path.constData()) == MPG123_OK && mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK &&
        rate > 0 && mpg123_scan(h) == MPG123_OK) {
        const off_t samples = mpg123_length(h);
        if (samples > 0) ms = qint64(samples) * 1000 / rate;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return ms;
}

}  // namespace

SongTags ReadSongTags(const QByteArray& path, bool withLength) {
    SongTags t;
    t.title = fileTitle(path);
    if (!isRegularFile(path)) return t;
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) return t;

    Fields f, old;
    t.hasId3v2 = readId3v2(file, f);
    t.titleFromId3v2 = !f.title.isEmpty();
    t.hasId3v1 = readId3v1(file, old);
    if (f.title.isEmpty()) f.title = old.title;
    if (f.artist.isEmpty()) f.artist = old.artist;
    if (f.album.isEmpty()) f.album = old.album;
    if (!f.title.isEmpty()) {
        t.title = f.title;
        t.titleFromTag = true;
    }
    t.artist = f.artist;
    t.album = f.album;
    file.close();
    if (withLength) t.lengthMs = lengthMs(path);
    return t;
}

QByteArray Id3v2Caption(const QByteArray& path) {
    return Id3v2Caption(ReadSongTags(path, false));
}

QByteArray Id3v2Caption(const SongTags& t) {
    if (!t.titleFromId3v2) return {};
    const QString caption = t.artist.isEmpty() ? t.title : t.title + QStringLiteral(" - ") + t.artist;
    return caption.toUtf8();
}

}  // namespace orlix
