#pragma once
// The bytes a decoder reads: a file today, a stream from the network later.
// A source reads on from where it is; one that can also seek says so, and
// one whose length is known says how long it is. Everything is inline, so
// that the MP4 module reads through it without linking the engine.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orlix {

class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Up to `bytes` from the place it is at, moving on by what it gives: 0
    // at the end, -1 on failure (error() says why).
    virtual long long read(void* buf, std::size_t bytes) = 0;
    virtual std::int64_t tell() const = 0;

    // Whether seek() can work at all.
    virtual bool seekable() const { return false; }
    // To a place from the start. Places past the end are allowed (reads
    // there give nothing), as with a file; negative ones are not.
    virtual bool seek(std::int64_t to)
    {
        (void)to;
        error_ = "the source cannot seek";
        return false;
    }
    // The bytes in all; -1 while not known.
    virtual std::int64_t size() const { return -1; }
    // A station's stream, which goes on with no end known: what its first
    // frame says of a length belongs to whatever file the station sent
    // first, not to the stream.
    virtual bool live() const { return false; }

    // Up to `bytes` at a place, leaving the source where it was; -1 where
    // it cannot seek.
    virtual long long readAt(void* buf, std::size_t bytes, std::int64_t at)
    {
        const std::int64_t was = tell();
        if (!seek(at))
            return -1;
        const long long got = read(buf, bytes);
        seek(was);
        return got;
    }

    // A seek as the decoding libraries ask for it (SEEK_SET, SEEK_CUR or
    // SEEK_END); SEEK_END needs the size.
    bool seekFrom(std::int64_t offset, int whence)
    {
        std::int64_t to = offset;
        if (whence == SEEK_CUR)
            to += tell();
        else if (whence == SEEK_END && size() >= 0)
            to += size();
        else if (whence != SEEK_SET) {
            error_ = whence == SEEK_END ? "the source's length is not known" : "no such place";
            return false;
        }
        if (to < 0) {
            error_ = "no such place";
            return false;
        }
        return seek(to);
    }

    // Why the last call failed, in a few plain words.
    const std::string& error() const { return error_; }

protected:
    std::string error_;
};

} // namespace orlix
