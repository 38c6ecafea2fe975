#include "engine/AudioFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orlix {

std::string systemError(int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    default: return std::strerror(err);
    }
}

int openAudioFile(const std::string& path, std::int64_t* size, std::string* why)
{
    // Non-blocking, so that a FIFO put in the file's place between the
    // check and the open cannot hold us; the check is made on what opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        *why = systemError(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        ::close(fd);
        return -1;
    }
    *size = st.st_size;
    return fd;
}

long long readAt(int fd, void* buf, std::size_t bytes, std::int64_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, buf, bytes, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    return got;
}

} // namespace orlix
