#pragma once
// For tests: how many times a file is opened, by any thread, through inotify.
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>

// Counts the times a file is opened, by anyone, while it lives.
class OpenCount {
public:
    explicit OpenCount(const QString& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(path).constData(), kEvents) < 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~OpenCount()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool watching() const { return fd_ >= 0; }
    // Opens since the last call.
    int taken()
    {
        int opens = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                opens += (reinterpret_cast<inotify_event*>(p)->mask & IN_OPEN) != 0;
        return opens;
    }

private:
    // The closes too: a run of like events unread is told as one.
    static constexpr uint32_t kEvents = IN_OPEN | IN_CLOSE_NOWRITE;
    int fd_;
};
