// libFuzzer target: the MP4 (AAC, ALAC) decoder of the FFmpeg module over
// arbitrary file contents, in one memory file opened by its /proc/self/fd
// name. Opened, read to its end (bounded), sought into and read again: no
// crash, no hang, no sanitizer report, and a read that gives nothing says
// that the stream has ended.
#include "engine/Decoder.h"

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

void readOn(orlix::Decoder& d, std::int64_t limit)
{
    static std::vector<std::int16_t> buf(2 * 4096);
    std::int64_t total = 0;
    while (total < limit) {
        bool end = false, changed = false;
        const std::size_t want = 1 + static_cast<std::size_t>(total % 4096);
        const std::size_t got = d.read(buf.data(), want, &end, &changed);
        if (got > want)
            std::abort();
        total += static_cast<std::int64_t>(got);
        if (end || changed)
            return;
        if (got == 0)
            std::abort();   // nothing, and no end: the engine would spin
    }
}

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
    readOn(*d, std::min(length, kMaxFrames) + 4096);
    if (d->seek(length / 2))
        readOn(*d, 65536);
    if (d->seek(0))
        readOn(*d, 4096);
    d->close();
    return 0;
}
