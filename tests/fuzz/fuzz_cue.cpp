// libFuzzer target: cue sheets over arbitrary contents, as text and as the
// metadata of a FLAC file. Every track kept must name a file and end after
// it starts.
#include "cue/SheetFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QByteArray folder = [] {
        char name[] = "/tmp/orlix-fuzz-cue-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return QByteArray(name);
    }();
    // The first byte picks a text sheet or a FLAC file's blocks.
    const bool flac = size && (data[0] & 1);
    const QByteArray path = folder + (flac ? "/image.flac" : "/sheet.cue");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    const std::size_t body = size ? size - 1 : 0;
    if (flac && ::write(fd, "fLaC", 4) != 4)
        std::abort();
    if (::write(fd, data + (size ? 1 : 0), body) != static_cast<ssize_t>(body))
        std::abort();
    ::close(fd);
    const orlix::CueSheet s = orlix::readSheet(path);
    for (const orlix::CueTrack& t : s.tracks)
        if (t.file.isEmpty() || t.start < 0 || (t.end >= 0 && t.end < t.start) || t.number < 1)
            std::abort();
    return 0;
}
