// Arbitrary bytes through TAudioInfo::LoadFromStream, plus the header and tag
// parsers on the raw input. Any crash, sanitizer report or escaping exception
// is a finding: a string stream holds every byte, so no read may fail.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "fileinfo/AudioInfo.h"

using namespace orlix;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto len = static_cast<std::int32_t>(size);

    // One reader for all inputs, as the program keeps one for its whole run.
    static TAudioInfo reader;
    {
        std::istringstream in(bytes);
        reader.LoadFromStream(in, len);
    }

    // A start position, Count and search limit taken from the first bytes.
    if (size >= 9) {
        std::int32_t count;
        std::memcpy(&count, data + 1, sizeof count);
        std::int32_t limit;
        std::memcpy(&limit, data + 5, sizeof limit);
        TAudioInfo other;
        other.SearchLimit = limit % 20000;
        std::istringstream in(bytes);
        in.seekg(data[0] % 200 < static_cast<int>(size) ? data[0] % 200 : 0);
        other.LoadFromStream(in, count);
        // Every text must be callable whatever the header holds.
        volatile std::size_t n = other.Header.VersionText().size() + other.Header.LayerText().size()
            + other.Header.ModeText().size() + other.Header.ModeExtensionText().size();
        (void)n;
    }

    // The parsers on the raw bytes, with the whole length and with a length from
    // the input that may be short or negative (never past the data).
    std::int32_t some = len;
    if (size >= 4)
        std::memcpy(&some, data, sizeof some);
    for (std::int32_t n : {len, some < len ? some : len}) {
        TMpegFrameHdr h;
        h.FindFrame(data, n);
        h.Decode(data, n);
        TID3v1Tag t;
        t.Parse(data, n);
    }
    return 0;
}
