// libFuzzer target: the FLAC, Ogg Vorbis, Opus and WAV/AIFF decoders (and,
// through the content sniffer, MPEG) over arbitrary file contents. The first
// byte picks the decoder, the rest is the file, in one memory file opened by
// its /proc/self/fd name. Each input is opened, read to its end (bounded),
// sought into and read again: the decoders must hand out no more than the
// length they gave, and never crash or hang. The facts reader reads each
// input too.
#include "engine/Decoder.h"
#include "engine/FlacDecoder.h"
#include "engine/Formats.h"
#include "engine/OpusDecoder.h"
#include "engine/VorbisDecoder.h"
#include "engine/WavDecoder.h"
#include "ReadOn.h"
#include "FactsCheck.h"

#include <QtGlobal>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using fuzzing::readOn;

namespace {
// Enough to cross many frames of every format, few enough for the fuzzer's pace.
constexpr std::int64_t kMaxFrames = 1 << 20;

void discard(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(discard);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("decoders", 0);
    static const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (size < 1)
        return 0;
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data + 1, size - 1, 0) != static_cast<ssize_t>(size - 1))
        std::abort();
    fuzzing::checkFacts(QByteArray::fromStdString(path));
    std::unique_ptr<orlix::Decoder> d;
    const bool ours = data[0] % 5 < 4;
    switch (data[0] % 5) {
    case 0: d = std::make_unique<orlix::FlacDecoder>(); break;
    case 1: d = std::make_unique<orlix::VorbisDecoder>(); break;
    case 2: d = std::make_unique<orlix::OpusDecoder>(); break;
    case 3: d = std::make_unique<orlix::WavDecoder>(); break;
    default: {
        std::string why;
        d = orlix::makeDecoder(orlix::sniffFile(path, &why));
        if (!d)
            return 0;
    }
    }
    if (!d->open(path)) {
        if (d->error().empty() || d->isOpen())
            std::abort();
        return 0;
    }
    const std::int64_t length = d->lengthSamples();
    if (length <= 0 || d->rate() <= 0)
        std::abort();
    const std::int64_t limit = std::min(length, kMaxFrames);
    if (readOn(*d, limit + 1, ours, kMaxFrames) > length)
        std::abort();
    // Past a seek, no more than what is left.
    const std::int64_t at = std::min(length / 2 + (data[0] >> 3), length);
    if (d->seek(at) && readOn(*d, std::min<std::int64_t>(length - at, 65536) + 1, ours, kMaxFrames) > length - at)
        std::abort();
    if (d->seek(0))
        readOn(*d, 4096, ours, kMaxFrames);
    d->close();
    return 0;
}
