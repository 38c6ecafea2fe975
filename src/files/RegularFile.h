#pragma once
// Opening a file that is meant to be a regular one (a song, a playlist, the
// list file) without ever waiting on it: a FIFO or a device named like a
// song could block the thread that opens it for good.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orlix {

struct OpenedFile {
    int fd = -1; // close it with ::close
    std::int64_t size = 0;
    int error = 0; // errno of the failure
    bool notRegular = false; // there, but a folder, FIFO, device or socket
    bool isFolder = false;
    unsigned mode = 0; // the file's permission bits
};

// The most bytes a path can have and still name a file (the system's limit,
// less the closing NUL). A longer entry (a damaged list) names none: what
// shows or tells of it need not copy it whole.
inline constexpr std::size_t kLongestPath = PATH_MAX - 1;

// Read-only. A path that is not a regular file is refused before it is
// opened (by its stat) and again on the descriptor, in case the path was
// changed in between; a link is followed. A path holding a NUL names no
// file (ENOENT).
OpenedFile openRegularFile(const char* path, std::size_t length);

// As openRegularFile, the reason in a few plain words in *why: "no such
// file", "permission denied", "not a regular file", or the system's.
int openAudioFile(const std::string& path, std::int64_t* size, std::string* why);

// A system error number in a few plain words.
std::string systemError(int err);

// Reads up to `bytes` at `offset`, retrying on EINTR. Returns what it read,
// or -1.
long long readAt(int fd, void* buf, std::size_t bytes, std::int64_t offset);

} // namespace orlix
