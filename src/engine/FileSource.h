#pragma once
// A file as the decoding libraries see it through their callbacks: reads
// with pread at our own place, so nothing waits on the descriptor, and the
// stream may start past a leading tag.
#include "engine/AudioFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orlix {

struct FileSource {
    int fd = -1;
    std::int64_t size = 0; // the whole file
    std::int64_t base = 0; // where the stream starts
    std::int64_t pos = 0; // from base

    bool open(const std::string& path, std::string* why)
    {
        close();
        fd = openAudioFile(path, &size, why);
        return fd >= 0;
    }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        size = base = pos = 0;
    }
    std::int64_t length() const { return size - base; }
    long long read(void* buf, std::size_t bytes)
    {
        if (pos >= length())
            return 0;
        bytes = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(bytes), length() - pos));
        const long long got = readAt(fd, buf, bytes, base + pos);
        if (got > 0)
            pos += got;
        return got;
    }
    // Places past the end are allowed (reads there give nothing), as with a
    // file; negative ones are not.
    bool seek(std::int64_t offset, int whence)
    {
        std::int64_t to = offset;
        if (whence == SEEK_CUR)
            to += pos;
        else if (whence == SEEK_END)
            to += length();
        else if (whence != SEEK_SET)
            return false;
        if (to < 0)
            return false;
        pos = to;
        return true;
    }
};

// The bytes of the ID3v2 tags at the start of a file (one may follow
// another), from their headers: 0 when there is none.
std::int64_t id3v2Length(int fd, std::int64_t size);
// The same over bytes in memory; may run past n (the tag is longer than
// what was read).
std::int64_t id3v2Length(const unsigned char* head, std::size_t n);

} // namespace orlix
