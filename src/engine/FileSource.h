#pragma once
// A regular file as a byte source: reads with pread at our own place, so
// nothing waits on the descriptor.
#include "engine/ByteSource.h"
#include "files/Sniff.h" // id3v2Length over bytes in memory

#include <cstdint>
#include <memory>
#include <string>

namespace orlix {

class FileSource final : public ByteSource {
public:
    // Null with a plain reason in *why when path is no regular file that
    // opens (a FIFO or a device could block the decoder thread for good).
    static std::unique_ptr<FileSource> open(const std::string& path, std::string* why);
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    long long read(void* buf, std::size_t bytes) override;
    std::int64_t tell() const override { return pos_; }
    bool seekable() const override { return true; }
    bool seek(std::int64_t to) override;
    std::int64_t size() const override { return size_; }
    long long readAt(void* buf, std::size_t bytes, std::int64_t at) override;

private:
    FileSource(int fd, std::int64_t size);

    int fd_ = -1;
    std::int64_t size_ = 0;
    std::int64_t pos_ = 0;
};

// The bytes of the ID3v2 tags at the start of a source (one may follow
// another), from their headers: 0 when there is none. Reads at the start,
// so the source must seek.
std::int64_t id3v2Length(ByteSource& source);

} // namespace orlix
