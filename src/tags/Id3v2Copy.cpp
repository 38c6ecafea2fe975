#include "tags/Id3v2Copy.h"
#include "tags/CoverArt.h"

#include "tags/TagStream.h"

#include <QString>
#include <zlib.h>

#include <algorithm>
#include <set>

namespace orlix {
namespace {

constexpr qint64 kLookAhead = 64 << 10;   // junk before a tag, at most
constexpr qint64 kWholeTag = 1 << 20;     // an unsynchronised v2.2/v2.3 tag is read up to this
constexpr qint64 kFrameBytes = 64 << 10;  // read of a frame kept, packed or not
constexpr qint64 kTextBytes = 16 << 10;   // kept of it: far more than a field shows
constexpr int kMaxFrames = 4096;          // frame headers looked at
constexpr int kMaxRepeated = 32;          // TXXX and RVA2 frames kept

quint32 bigEndian(const char* p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(p[i]);
    return v;
}

bool isSyncsafe(const char* p) { return !((p[0] | p[1] | p[2] | p[3]) & 0x80); }

quint32 syncsafe(const char* p)
{
    return quint32(uchar(p[0])) << 21 | quint32(uchar(p[1])) << 14 | quint32(uchar(p[2])) << 7 | quint32(uchar(p[3]));
}

QByteArray bigEndianBytes(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

QByteArray syncsafeBytes(quint32 v)
{
    const char bytes[] = {char((v >> 21) & 0x7f), char((v >> 14) & 0x7f), char((v >> 7) & 0x7f), char(v & 0x7f)};
    return QByteArray(bytes, 4);
}

// Undoes unsynchronisation: each 0xff 0x00 loses its 0x00.
QByteArray resynchronise(const QByteArray& in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        if (uchar(in[i]) == 0xff && i + 1 < in.size() && in[i + 1] == 0)
            ++i;
    }
    return out;
}

// The first `limit` bytes a zlib stream inflates to: a frame may say it
// is small and inflate to gigabytes.
QByteArray inflatedStart(const QByteArray& in, qint64 limit)
{
    QByteArray out(qsizetype(limit), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const qsizetype got = out.size() - qsizetype(z.avail_out);
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        return {};
    out.truncate(got);
    return out;
}

bool isTagHeader(const char* h)
{
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] >= 2 && h[3] <= 4 && uchar(h[4]) != 0xff
           && isSyncsafe(h + 6);
}

qint64 findTag(int fd)
{
    constexpr qint64 kStep = 4 << 10;   // most files answer in their first bytes
    QByteArray start;
    for (qint64 i = 0; i <= kLookAhead; ++i) {
        if (i + 10 > start.size()) {
            start += readFileAt(fd, start.size(), kStep);
            if (i + 10 > start.size())
                return -1;   // the end of the file
        }
        const char* p = start.constData() + i;
        if (uchar(p[0]) == 0xff && uchar(p[1]) != 0xff && (uchar(p[1]) & 0xe0) == 0xe0)
            return -1;   // audio first
        if (p[0] == 'I' && isTagHeader(p))
            return i;
    }
    return -1;
}

bool isFrameId(const char* id, int n)
{
    for (int i = 0; i < n; ++i)
        if (!((id[i] >= 'A' && id[i] <= 'Z') || (id[i] >= '0' && id[i] <= '9')))
            return false;
    return true;
}

// The frames, read from the file or from a tag restored in memory.
struct Frames {
    int fd = -1;
    qint64 base = 0;       // in the file, where the frames start
    QByteArray memory;     // or the frames themselves
    bool inMemory = false;
    qint64 end = 0;        // where the tag says they end

    QByteArray read(qint64 at, qint64 n) const
    {
        if (inMemory)
            return memory.mid(qsizetype(std::min<qint64>(at, memory.size())), qsizetype(n));
        return readFileAt(fd, base + at, n);
    }
    // Whether a frame header, padding or the end of the frames lies at `at`.
    bool frameFollows(qint64 at) const
    {
        if (at == end)
            return true;
        if (at > end - 4)
            return false;
        const QByteArray id = read(at, 4);
        return id.size() == 4 && (id[0] == 0 || isFrameId(id.constData(), 4));
    }
};

// A frame's body as plain text: extra header bytes dropped, unsynchronised
// and compressed ones restored. False for an encrypted frame.
bool plainBody(QByteArray& body, int version, uchar format, bool unsyncAll)
{
    qsizetype skip = 0;
    bool compressed = false;
    if (version == 3) {
        if (format & 0x40)
            return false;
        compressed = format & 0x80;
        skip = (compressed ? 4 : 0) + ((format & 0x20) ? 1 : 0);
    } else if (version == 4) {
        if (format & 0x04)
            return false;
        skip = ((format & 0x40) ? 1 : 0) + ((format & 0x01) ? 4 : 0);
        compressed = format & 0x08;
    }
    if (body.size() < skip)
        return false;
    body = body.mid(skip);
    if (version == 4 && (unsyncAll || (format & 0x02)))
        body = resynchronise(body);
    if (compressed)
        body = inflatedStart(body, kTextBytes);
    return true;
}

// TagLib takes UTF-16 without a byte-order mark for no text at all: the
// order its zero bytes suggest (text in the Latin range has a zero in each
// pair) is written in front.
void markUtf16(QByteArray& body)
{
    if (body.size() < 3 || body[0] != 1)
        return;
    const uchar a = uchar(body[1]), b = uchar(body[2]);
    if ((a == 0xff && b == 0xfe) || (a == 0xfe && b == 0xff))
        return;
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 1; i + 1 < body.size(); i += 2) {
        evenZeros += body[i] == 0;
        oddZeros += body[i + 1] == 0;
    }
    body.insert(1, oddZeros > evenZeros ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2));
}

enum class Kind { Skip, Once, Repeated };

// What a copy keeps: the details' frames, or the pictures alone.
enum class What { Details, Pictures };
constexpr int kMaxPictures = 8;                        // APIC frames kept
constexpr qint64 kPictureBytes = kMaxCoverBytes + 4096;  // a larger one is passed over

Kind kindOf(const QByteArray& id, What what)
{
    if (what == What::Pictures)
        return id == "APIC" || id == "PIC" ? Kind::Repeated : Kind::Skip;
    static const std::set<QByteArray> once{"TIT2", "TPE1", "TALB", "TRCK", "TYER", "TDRC",
                                           "TT2", "TP1", "TAL", "TRK", "TYE"};
    if (once.count(id))
        return Kind::Once;
    return id == "TXXX" || id == "TXX" || id == "RVA2" ? Kind::Repeated : Kind::Skip;
}

QByteArray copyFrames(const Frames& frames, int version, bool unsyncAll, What what)
{
    const int headerSize = version == 2 ? 6 : 10;
    QByteArray out;
    std::set<QByteArray> seen;
    int repeated = 0;
    qint64 at = 0;
    for (int n = 0; n < kMaxFrames && at + headerSize <= frames.end; ++n) {
        const QByteArray h = frames.read(at, headerSize);
        if (h.size() < headerSize || h[0] == 0)
            break;   // padding
        const QByteArray id = h.left(version == 2 ? 3 : 4);
        if (!isFrameId(id.constData(), int(id.size())))
            break;
        quint32 size;
        if (version == 2) {
            size = bigEndian(h.constData() + 3, 3);
        } else if (version == 3 || !isSyncsafe(h.constData() + 4)) {
            size = bigEndian(h.constData() + 4, 4);   // v2.3, or a v2.4 writer that did not make it syncsafe
        } else {
            // Some v2.4 writers put plain numbers that happen to pass as
            // syncsafe: the reading after which another frame (or the end)
            // follows is the right one.
            size = syncsafe(h.constData() + 4);
            const quint32 plain = bigEndian(h.constData() + 4, 4);
            if (plain != size && !frames.frameFollows(at + 10 + qint64(size))
                && frames.frameFollows(at + 10 + qint64(plain)))
                size = plain;
        }
        if (qint64(size) > frames.end - at - headerSize)
            break;   // a frame past its tag
        const qint64 bodyAt = at + headerSize;
        at = bodyAt + qint64(size);

        const Kind kind = kindOf(id, what);
        if (kind == Kind::Skip || (kind == Kind::Once && !seen.insert(id).second)
            || (kind == Kind::Repeated && ++repeated > (what == What::Pictures ? kMaxPictures : kMaxRepeated)))
            continue;
        if (what == What::Pictures) {
            // whole or not at all: a picture cut short is no picture
            if (qint64(size) > kPictureBytes)
                continue;
            QByteArray body = frames.read(bodyAt, size);
            if (body.size() != qsizetype(size) || !plainBody(body, version, version == 2 ? 0 : uchar(h[9]), unsyncAll))
                continue;
            out += id;
            if (version == 2)
                out += bigEndianBytes(quint32(body.size()), 3);
            else
                out += (version == 4 ? syncsafeBytes(quint32(body.size())) : bigEndianBytes(quint32(body.size()), 4))
                       + QByteArray(2, '\0');
            out += body;
            continue;
        }
        const qint64 wanted = std::min<qint64>(size, kFrameBytes);
        QByteArray body = frames.read(bodyAt, wanted);
        body.append(QByteArray(qsizetype(wanted - body.size()), '\0'));   // a file cut short
        if (!plainBody(body, version, version == 2 ? 0 : uchar(h[9]), unsyncAll))
            continue;
        if (body.size() > kTextBytes)
            body.truncate(qsizetype(body.size() && (body[0] == 1 || body[0] == 2) ? kTextBytes + 1 : kTextBytes));
        if (id != "RVA2") {
            markUtf16(body);
            // TagLib drops UTF-8 text with one bad byte in it, or cut
            // short above: the bad bytes become U+FFFD instead.
            if (body.startsWith('\3'))
                body = '\3' + QString::fromUtf8(body.constData() + 1, body.size() - 1).toUtf8();
        }
        out += id;
        if (version == 2)
            out += bigEndianBytes(quint32(body.size()), 3);
        else
            out += (version == 4 ? syncsafeBytes(quint32(body.size())) : bigEndianBytes(quint32(body.size()), 4))
                   + QByteArray(2, '\0');
        out += body;
    }
    return out;
}

} // namespace

namespace {
Id3v2Copy copyAt(int fd, qint64 at, qint64 fileSize, What what);
}

Id3v2Copy copyId3v2(int fd, qint64 fileSize)
{
    const qint64 at = findTag(fd);
    return at < 0 ? Id3v2Copy() : copyAt(fd, at, fileSize, What::Details);
}

Id3v2Copy copyId3v2At(int fd, qint64 at, qint64 fileSize) { return copyAt(fd, at, fileSize, What::Details); }

Id3v2Copy copyId3v2Pictures(int fd, qint64 fileSize)
{
    const qint64 at = findTag(fd);
    return at < 0 ? Id3v2Copy() : copyAt(fd, at, fileSize, What::Pictures);
}

Id3v2Copy copyId3v2PicturesAt(int fd, qint64 at, qint64 end) { return copyAt(fd, at, end, What::Pictures); }

namespace {
Id3v2Copy copyAt(int fd, qint64 at, qint64 fileSize, What what)
{
    Id3v2Copy copy;
    const QByteArray head = readFileAt(fd, at, 10);
    if (head.size() != 10 || !isTagHeader(head.constData()))
        return copy;
    const int version = head[3];
    const uchar flags = uchar(head[5]);
    const qint64 claimed = syncsafe(head.constData() + 6);
    const qint64 footer = version == 4 && (flags & 0x10) ? 10 : 0;
    copy.at = at;
    copy.end = std::min(fileSize, at + 10 + claimed + footer);

    Frames frames;
    frames.fd = fd;
    frames.base = at + 10;
    frames.end = claimed;
    // v2.2 and v2.3 unsynchronise the whole tag, its sizes counted after
    // undoing it: it is restored in memory first, up to a bound.
    if (version < 4 && (flags & 0x80)) {
        const QByteArray raw = readFileAt(fd, at + 10, std::min(claimed, kWholeTag));
        frames.memory = resynchronise(raw);
        frames.inMemory = true;
        frames.end = raw.size() == claimed ? frames.memory.size() : std::max<qint64>(claimed, frames.memory.size());
    }
    qint64 skip = 0;
    if (version > 2 && (flags & 0x40)) {   // extended header
        const QByteArray ext = frames.read(0, 4);
        if (ext.size() == 4)
            skip = version == 3 ? qint64(bigEndian(ext.constData(), 4)) + 4   // leaves itself out
                                : qint64(syncsafe(ext.constData()));          // counts itself
        if (ext.size() < 4 || skip > frames.end)
            skip = frames.end;
    }
    frames.base += skip;
    frames.end -= skip;
    if (frames.inMemory)
        frames.memory = frames.memory.mid(qsizetype(std::min<qint64>(skip, frames.memory.size())));
    // v2.2's compression flag names no known scheme: writers set it by
    // mistake, and the frames read as usual.
    const QByteArray body = copyFrames(frames, version, version == 4 && (flags & 0x80), what);
    copy.tag = QByteArray("ID3", 3) + char(version) + '\0' + '\0' + syncsafeBytes(quint32(body.size())) + body;
    return copy;
}
} // namespace

} // namespace orlix
