/*
 * Serves a regular file by position, within the size it had when opened: bytes added later are not
 * seen. read() is readAt() at the object's own place, moved on by what arrived, while seek() only
 * sets that place. The tag walk uses readAt() alone, so it leaves the place where it was.
 */
#include "engine/FileSource.h"
#include "files/RegularFile.h"
#include "files/Sniff.h"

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
    // A request across the end is cut: at byte 990 of 1000, 64 bytes become 10.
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

// A place past the end is accepted; reads there return 0.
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
constexpr int kMaxTags = 16;
} // namespace

std::int64_t id3v2Length(ByteSource& source)
{
    const std::int64_t size = source.size();
    std::int64_t at = 0;
    for (int i = 0; i < kMaxTags && (size < 0 || at + 10 <= size); ++i) {
        unsigned char h[10];
        if (source.readAt(h, sizeof h, at) != 10)
            break;
        // Tags of 1000 and 500 bytes add up to 1500; the first place without one ends the walk.
        const std::int64_t len = id3v2Length(h, sizeof h);
        if (!len)
            break;
        at += len;
    }
    return at;
}

} // namespace orlix
