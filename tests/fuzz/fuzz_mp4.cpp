// libFuzzer target: the MP4 (AAC, ALAC) decoder of the FFmpeg module over
// arbitrary file contents, in one memory file opened by its /proc/self/fd
// name. Opened, read to its end (bounded), sought into and read again: no
// crash, no hang, no sanitizer report, and a read that gives nothing says
// that the stream has ended.
#include "engine/Decoder.h"
#include "ReadOn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

extern "C" orlix::Decoder* orlix_ffmpeg_decoder(void (*log)(const char*));

namespace {
constexpr std::int64_t kMaxFrames = 1 << 20;

void quiet(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("mp4", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    static const std::unique_ptr<orlix::Decoder> d(orlix_ffmpeg_decoder(&quiet));
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    if (!d->open(path)) {
        if (d->error().empty() || d->isOpen())
            std::abort();
        return 0;
    }
    const std::int64_t length = d->lengthSamples();
    if (length <= 0 || d->rate() <= 0)
        std::abort();
    fuzzing::readOn(*d, std::min(length, kMaxFrames) + 4096, true);
    if (d->seek(length / 2))
        fuzzing::readOn(*d, 65536, true);
    if (d->seek(0))
        fuzzing::readOn(*d, 4096, true);
    d->close();
    return 0;
}
