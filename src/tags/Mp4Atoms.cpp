#include "tags/Mp4Atoms.h"

#include "tags/TagStream.h"

#include <climits>
#include <cstring>
#include <vector>

namespace orlix {
namespace {

quint64 bigEndian(const char* p, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uchar(p[i]);
    return v;
}

// The atoms TagLib 1.13 reads the children of.
bool isContainer(const char* name)
{
    static const char* const containers[] = {"moov", "udta", "mdia", "meta", "ilst", "stbl",
                                             "minf", "moof", "traf", "trak", "stsd"};
    for (const char* c : containers)
        if (std::memcmp(name, c, 4) == 0)
            return true;
    return false;
}

bool isAtomName(const char* name)
{
    for (int i = 0; i < 4; ++i)
        if ((name[i] < ' ' || name[i] > '~') && name[i] != '\251')
            return false;
    return true;
}

} // namespace

bool mp4FitsTagLib(int fd, qint64 fileSize)
{
    std::vector<qint64> ends;   // of the containers around `pos`, innermost last
    qint64 pos = 0;
    for (int atoms = 0;; ++atoms) {
        while (!ends.empty() && pos >= ends.back())
            ends.pop_back();
        if (ends.empty() && pos + 8 > fileSize)
            return true;
        if (atoms == kMaxMp4Atoms)
            return false;
        // Where TagLib finds no atom it stops reading the tree altogether.
        const QByteArray h = readFileAt(fd, pos, 8);
        if (h.size() < 8)
            return true;
        qint64 length = qint64(bigEndian(h.constData(), 4));
        qint64 header = 8;
        if (length == 0) {
            length = fileSize - pos;   // up to the end of the file
        } else if (length == 1) {
            const QByteArray wide = readFileAt(fd, pos + 8, 8);
            if (wide.size() < 8 || bigEndian(wide.constData(), 8) > quint64(LONG_MAX))
                return true;
            length = qint64(bigEndian(wide.constData(), 8));
            header = 16;
        }
        if (length < 8 || length > fileSize - pos || !isAtomName(h.constData() + 4))
            return true;
        if (!isContainer(h.constData() + 4)) {
            pos += length;
            continue;
        }
        if (int(ends.size()) == kMaxMp4Depth)
            return false;
        ends.push_back(pos + length);
        pos += header;
        if (std::memcmp(h.constData() + 4, "meta", 4) == 0) {
            // A full atom (version and flags first) unless a child follows at once.
            const QByteArray next = readFileAt(fd, pos + 4, 4);
            bool full = true;
            for (const char* child : {"hdlr", "ilst", "mhdr", "ctry", "lang"})
                full = full && next != child;
            pos += full ? 4 : 0;
        } else if (std::memcmp(h.constData() + 4, "stsd", 4) == 0) {
            pos += 8;
        }
    }
}

} // namespace orlix
