/*
 * Opens a path read-only if it is a regular file, and turns failures into an errno value or a few
 * words. openRegularFile checks the path, opens it and checks the descriptor again; openAudioFile
 * wraps it for callers that want text. A descriptor handed back is the caller's to close, and
 * readAt reads from one by offset without moving its position.
 */
#include "files/RegularFile.h"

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

OpenedFile openRegularFile(const char* path, std::size_t length)
{
    OpenedFile f;
    auto refuse = [&](const struct stat& st) {
        f.notRegular = true;
        f.isFolder = S_ISDIR(st.st_mode);
        f.error = f.isFolder ? EISDIR : EINVAL;
        return f;
    };
    // stat and open stop at the first NUL, so a path with one inside would reach a different,
    // shorter name.
    if (length == 0 || std::memchr(path, '\0', length)) {
        f.error = ENOENT;
        return f;
    }
    struct stat st { };
    if (::stat(path, &st) != 0) {
        f.error = errno;
        return f;
    }
    if (!S_ISREG(st.st_mode))
        return refuse(st);
    // Non-blocking, so that a FIFO put in the file's place between the
    // check and the open cannot hold us; the check is made again on what
    // opened.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        f.error = errno;
        return f;
    }
    if (::fstat(fd, &st) != 0) {
        f.error = errno;
        ::close(fd);
        return f;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(st);
    }
    // Set only after both checks, so a negative fd marks a failure.
    f.fd = fd;
    f.size = st.st_size;
    f.mode = static_cast<unsigned>(st.st_mode) & 07777;
    return f;
}

int openAudioFile(const std::string& path, std::int64_t* size, std::string* why)
{
    const OpenedFile f = openRegularFile(path.data(), path.size());
    if (f.fd < 0) {
        *why = f.notRegular ? "not a regular file" : systemError(f.error);
        return -1;
    }
    *size = f.size;
    return f.fd;
}

long long readAt(int fd, void* buf, std::size_t bytes, std::int64_t offset)
{
    ssize_t got;
    do
        got = ::pread(fd, buf, bytes, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    // May be fewer bytes than asked for, and is 0 at the end of the file.
    return got;
}

} // namespace orlix
