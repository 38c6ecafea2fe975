#include "engine/FileSource.h"
#include "engine/AudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orlix {

std::unique_ptr<FileSource> FileSource::open(const std::string& path, std::string* why)
{
    std::int64_t size = 0;
    const int fd = openAudioFile(path, &size, why);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<FileSource>(new FileSource(fd, size));
}

FileSource::FileSource(int fd, std::int64_t size)
    : fd_(fd)
    , size_(size)
{
}

FileSource::~FileSource()
{
    ::close(fd_);
}

long long FileSource::readAt(void* buf, std::size_t bytes, std::int64_t at)
{
    if (at < 0) {
        error_ = "no such place";
        return -1;
    }
    if (at >= size_)
        return 0;
    bytes = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(bytes), size_ - at));
    const long long got = orlix::readAt(fd_, buf, bytes, at);
    if (got < 0)
        error_ = systemError(errno);
    return got;
}

long long FileSource::read(void* buf, std::size_t bytes)
{
    const long long got = readAt(buf, bytes, pos_);
    if (got > 0)
        pos_ += got;
    return got;
}

bool FileSource::seek(std::int64_t to)
{
    if (to < 0) {
        error_ = "no such place";
        return false;
    }
    pos_ = to;
    return true;
}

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

namespace {
template <typename ReadAt>
std::int64_t tagsLength(std::int64_t size, ReadAt readAt)
{
    std::int64_t at = 0;
    for (int i = 0; i < kMaxTags && (size < 0 || at + 10 <= size); ++i) {
        unsigned char h[10];
        if (readAt(h, at) != 10)
            break;
        const std::int64_t len = tagAt(h);
        if (!len)
            break;
        at += len;
    }
    return at;
}
} // namespace

std::int64_t id3v2Length(ByteSource& source)
{
    return tagsLength(source.size(), [&](unsigned char* h, std::int64_t at) { return source.readAt(h, 10, at); });
}

std::int64_t id3v2Length(int fd, std::int64_t size)
{
    return tagsLength(size, [&](unsigned char* h, std::int64_t at) { return orlix::readAt(fd, h, 10, at); });
}

} // namespace orlix
