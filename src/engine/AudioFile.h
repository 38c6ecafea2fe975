#pragma once
#include <cstdint>
#include <string>

namespace orlix {

// Opens path for reading only when it is a regular file: a FIFO or a device
// could block the decoder thread for good. Returns the descriptor (close it
// with ::close) and the file's size, or -1 with a plain reason in *why.
int openAudioFile(const std::string& path, std::int64_t* size, std::string* why);

// A system error number in a few plain words.
std::string systemError(int err);

// Reads up to `bytes` at `offset`, retrying on EINTR. Returns what it read,
// or -1.
long long readAt(int fd, void* buf, std::size_t bytes, std::int64_t offset);

} // namespace orlix
