#include "engine/FileSource.h"

namespace orlix {

namespace {
// An ID3v2 header: "ID3", version below 0xFF, synchsafe size.
std::int64_t tagAt(const unsigned char* h)
{
    if (h[0] != 'I' || h[1] != 'D' || h[2] != '3' || h[3] == 0xFF || h[4] == 0xFF)
        return 0;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    const std::int64_t body = (std::int64_t{h[6]} << 21) | (h[7] << 14) | (h[8] << 7) | h[9];
    return 10 + body + ((h[5] & 0x10) ? 10 : 0); // a footer follows
}
constexpr int kMaxTags = 16;
} // namespace

std::int64_t id3v2Length(const unsigned char* head, std::size_t n)
{
    std::int64_t at = 0;
    for (int i = 0; i < kMaxTags && at >= 0 && static_cast<std::size_t>(at) + 10 <= n; ++i) {
        const std::int64_t len = tagAt(head + at);
        if (!len)
            break;
        at += len;
    }
    return at;
}

std::int64_t id3v2Length(int fd, std::int64_t size)
{
    std::int64_t at = 0;
    for (int i = 0; i < kMaxTags && at + 10 <= size; ++i) {
        unsigned char h[10];
        if (readAt(fd, h, sizeof h, at) != 10)
            break;
        const std::int64_t len = tagAt(h);
        if (!len)
            break;
        at += len;
    }
    return at;
}

} // namespace orlix
