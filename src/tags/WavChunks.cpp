#include "tags/WavChunks.h"

#include "tags/Id3v2Copy.h"
#include "tags/TagStream.h"

#include <algorithm>
#include <set>

namespace orlix {
namespace {

quint32 littleEndian(const char* p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16 | quint32(uchar(p[3])) << 24;
}

QByteArray littleEndianBytes(quint32 v)
{
    const char bytes[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(bytes, 4);
}

// As TagLib tells a chunk's name: where it finds none its walk ends.
bool isChunkName(const QByteArray& name)
{
    if (name.size() != 4)
        return false;
    for (const char c : name)
        if (uchar(c) < 32 || uchar(c) > 127)
            return false;
    return true;
}

struct Chunk {
    QByteArray name;
    qint64 body;
    quint32 size;
    QByteArray bytes;   // in place of the body when set
};

// The bytes of an INFO list up to its kMaxInfoFields-th field, stepped
// over as TagLib steps: TagLib would parse millions of empty ones.
quint32 infoFields(int fd, qint64 body, quint32 size)
{
    qint64 at = 4;
    for (int n = 0; n < kMaxInfoFields && at + 8 <= size; ++n) {
        const QByteArray h = readFileAt(fd, body + at, 8);
        if (h.size() < 8)
            break;
        at += 8 + ((qint64(littleEndian(h.constData() + 4)) + 1) & ~qint64(1));
    }
    return quint32(std::min<qint64>(at, size));
}

quint32 bigEndian(const char* p)
{
    return quint32(uchar(p[0])) << 24 | quint32(uchar(p[1])) << 16 | quint32(uchar(p[2])) << 8 | quint32(uchar(p[3]));
}

} // namespace

ChunkSpan id3Chunk(int fd, qint64 fileSize)
{
    const QByteArray head = readFileAt(fd, 0, 12);
    if (head.size() < 12)
        return {};
    const QByteArray outer = head.left(4), form = head.mid(8, 4);
    const bool riff = (outer == "RIFF" || outer == "RF64" || outer == "BW64") && form == "WAVE";
    const bool aiff = outer == "FORM" && (form == "AIFF" || form == "AIFC");
    if (!riff && !aiff)
        return {};
    // RF64's data chunk says all ones; its size is in "ds64" first.
    qint64 dataSize = -1;
    if (outer != "RIFF" && riff) {
        const QByteArray ds64 = readFileAt(fd, 12, 24);
        if (ds64.size() == 24 && ds64.startsWith("ds64"))
            dataSize = qint64(littleEndian(ds64.constData() + 16)) | qint64(littleEndian(ds64.constData() + 20)) << 32;
    }
    qint64 pos = 12;
    for (int n = 0; n < kMaxWavChunks && pos + 8 <= fileSize; ++n) {
        const QByteArray h = readFileAt(fd, pos, 8);
        if (h.size() < 8 || !isChunkName(h.left(4)))
            break;
        const quint32 size = riff ? littleEndian(h.constData() + 4) : bigEndian(h.constData() + 4);
        const qint64 size64 = riff && h.startsWith("data") && size == 0xffffffff && dataSize >= 0 ? dataSize : size;
        const qint64 body = pos + 8;
        if (h.startsWith("id3 ") || h.startsWith("ID3 "))
            return {body, std::min(fileSize, body + size64)};
        // both pad a chunk of odd size to an even one
        pos = body + size64 + (size64 & 1);
    }
    return {};
}

void addWavChunks(TagStream& stream, int fd, qint64 fileSize)
{
    std::vector<Chunk> kept;
    std::set<QByteArray> seen;
    // RF64 (and BW64) keep the data chunk's size in a "ds64" chunk first,
    // its own field all ones; TagLib is given a plain RIFF file.
    const QByteArray riff = readFileAt(fd, 0, 4);
    const bool rf64 = riff == "RF64" || riff == "BW64";
    qint64 dataSize = -1;
    if (rf64) {
        const QByteArray ds64 = readFileAt(fd, 12, 24);
        if (ds64.size() == 24 && ds64.startsWith("ds64"))
            dataSize = qint64(littleEndian(ds64.constData() + 16)) | qint64(littleEndian(ds64.constData() + 20)) << 32;
    }
    qint64 pos = 12;
    for (int n = 0; n < kMaxWavChunks && pos + 8 <= fileSize; ++n) {
        const QByteArray h = readFileAt(fd, pos, 8);
        const QByteArray name = h.left(4);
        if (h.size() < 8 || !isChunkName(name))
            break;
        quint32 size = littleEndian(h.constData() + 4);
        qint64 size64 = size;
        if (name == "data" && size == 0xffffffff && dataSize >= 0) {
            size64 = dataSize;
            // A size TagLib can take; past 4 GiB the length shown falls short.
            size = quint32(qMin<qint64>(dataSize, 0xfffffffe));
        }
        if (pos + 8 + size64 > fileSize)
            break;
        const qint64 body = pos + 8;
        pos = body + size64;
        // An odd chunk is followed by a byte of padding, where it is zero
        // or a chunk name follows it.
        if (pos & 1) {
            const QByteArray pad = readFileAt(fd, pos, 5);
            if (!pad.isEmpty() && (pad[0] == 0 || isChunkName(pad.mid(1, 4))))
                ++pos;
        }

        const bool id3 = name == "ID3 " || name == "id3 ";
        if (name == "LIST" && readFileAt(fd, body, 4) != "INFO")
            continue;
        if (!id3 && name != "fmt " && name != "fact" && name != "data" && name != "LIST")
            continue;
        if (!seen.insert(id3 ? QByteArray("ID3 ") : name).second)
            continue;   // TagLib takes the first of each
        if (name == "LIST") {
            kept.push_back({name, body, infoFields(fd, body, size), {}});
            continue;
        }
        if (!id3) {
            kept.push_back({name, body, size, {}});
            continue;
        }
        const Id3v2Copy copy = copyId3v2At(fd, body, fileSize);
        if (copy.at >= 0)
            kept.push_back({name, body, quint32(copy.tag.size()), copy.tag});
    }

    qint64 riffSize = 4;
    for (const Chunk& c : kept)
        riffSize += 8 + qint64(c.size) + (c.size & 1);
    stream.addBytes("RIFF" + littleEndianBytes(quint32(qMin<qint64>(riffSize, 0xffffffff))) + "WAVE");
    for (const Chunk& c : kept) {
        stream.addBytes(c.name + littleEndianBytes(c.size));
        if (c.bytes.isNull())
            stream.addFile(c.body, c.size);
        else
            stream.addBytes(c.bytes);
        if (c.size & 1)
            stream.addBytes(QByteArray(1, '\0'));
    }
}

} // namespace orlix
