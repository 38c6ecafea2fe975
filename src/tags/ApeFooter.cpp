/*
 * Queues an MP3's bytes from an offset to the end on a TagStream, swapping in an edited APE footer
 * when its item count is too high.
 */
#include "tags/ApeFooter.h"

#include "tags/TagStream.h"

namespace orlix {

void addMpegRest(TagStream& stream, int fd, qint64 from, qint64 fileSize)
{
    // Where TagLib looks for the footer: the last 32 bytes, or the 32
    // before an ID3v1 tag.
    const qint64 end = fileSize >= 128 && readFileAt(fd, fileSize - 128, 3) == "TAG" ? fileSize - 128 : fileSize;
    const qint64 at = end - 32;
    QByteArray footer = at >= from ? readFileAt(fd, at, 32) : QByteArray();
    const auto count = [&] {
        quint32 n = 0;
        // Little-endian: 00 01 00 00 gives 256, still within the limit.
        for (int i = 3; i >= 0; --i)
            n = n << 8 | uchar(footer[16 + i]);
        return n;
    };
    if (footer.size() != 32 || !footer.startsWith("APETAGEX") || count() <= kMaxApeItems) {
        stream.addFile(from, fileSize - from);
        return;
    }
    for (int i = 0; i < 4; ++i)
        footer[16 + i] = char(kMaxApeItems >> (8 * i));
    // The three pieces add up to fileSize - from, so later offsets hold.
    stream.addFile(from, at - from);
    stream.addBytes(footer);
    stream.addFile(at + 32, fileSize - at - 32);
}

} // namespace orlix
