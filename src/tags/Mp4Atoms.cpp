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
    struct Open {
        qint64 end;
        bool items;   // an item list: its children are the tag's items
    };
    std::vector<Open> open;   // the containers around `pos`, innermost last
    qint64 pos = 0;
    for (int atoms = 0;; ++atoms) {
        while (!open.empty() && pos >= open.back().end)
            open.pop_back();
        if (open.empty() && pos + 8 > fileSize)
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
            // An item of the tag: TagLib reads each value atom in it (12
            // bytes at least).
            for (qint64 at = pos + 8; !open.empty() && open.back().items && at + 12 <= pos + length; ++atoms) {
                const QByteArray v = readFileAt(fd, at, 4);
                const qint64 size = v.size() == 4 ? qint64(bigEndian(v.constData(), 4)) : 0;
                if (size < 12)
                    break;
                if (atoms == kMaxMp4Atoms)
                    return false;
                at += size;
            }
            pos += length;
            continue;
        }
        if (int(open.size()) == kMaxMp4Depth)
            return false;
        open.push_back({pos + length, std::memcmp(h.constData() + 4, "ilst", 4) == 0});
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
