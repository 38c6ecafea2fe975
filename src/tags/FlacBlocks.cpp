#include "tags/FlacBlocks.h"

#include "tags/TagStream.h"

#include <vector>

namespace orlix {

qint64 addFlacBlocks(TagStream& stream, int fd, qint64 at, qint64 fileSize)
{
    constexpr int kPadding = 1, kPicture = 6;
    if (readFileAt(fd, at, 4) != "fLaC")
        return at;
    struct Block {
        uchar type;
        qint64 body, length;
    };
    std::vector<Block> kept;
    qint64 pos = at + 4;
    // TagLib would walk every block there is, millions of empty ones in a
    // file of megabytes: past kMaxFlacBlocks the metadata ends for it.
    for (int n = 0; n < kMaxFlacBlocks; ++n) {
        const QByteArray h = readFileAt(fd, pos, 4);
        if (h.size() < 4)
            return at;
        const uchar type = uchar(h[0]) & 0x7f;
        const qint64 length = qint64(uchar(h[1])) << 16 | qint64(uchar(h[2])) << 8 | uchar(h[3]);
        if (pos + 4 + length > fileSize)
            return at;   // TagLib stops at the same block, short of it
        if ((type != kPadding && type != kPicture) || n == 0)
            kept.push_back({type, pos + 4, length});
        pos += 4 + length;
        if (h[0] & 0x80)
            break;   // the last block
    }
    stream.addBytes("fLaC");
    for (size_t i = 0; i < kept.size(); ++i) {
        const Block& b = kept[i];
        const char header[] = {char(b.type | (i + 1 == kept.size() ? 0x80 : 0)), char(b.length >> 16),
                               char(b.length >> 8), char(b.length)};
        stream.addBytes(QByteArray(header, 4));
        stream.addFile(b.body, b.length);
    }
    return pos;
}

} // namespace orlix
