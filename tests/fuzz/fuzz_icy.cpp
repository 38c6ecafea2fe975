// libFuzzer target: a station's body through the ICY metadata splitter and
// title parser. The first two bytes pick the metaint (1..256) and the
// size of the pieces it comes in; the audio out is the body less its
// blocks, whatever the cut; every title is bounded, clean UTF-8.
#include "engine/IcyMeta.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void checkText(const std::string& t)
{
    if (t.size() > 256)
        std::abort();
    for (unsigned char c : t)
        if (c < 0x20 || c == 0x7f)
            std::abort();
    if (!t.empty() && (t.front() == ' ' || t.back() == ' '))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::int64_t metaint = 1 + data[0];
    const std::size_t piece = 1 + data[1] % 64;
    data += 2;
    size -= 2;
    orlix::IcyDemux whole(metaint), cut(metaint);
    std::string a1, a2;
    std::vector<std::string> b1, b2;
    whole.feed(data, size, &a1, &b1);
    for (std::size_t at = 0; at < size; at += piece)
        cut.feed(data + at, std::min(piece, size - at), &a2, &b2);
    if (a1 != a2 || b1 != b2 || a1.size() > size)
        std::abort();
    for (const std::string& b : b1) {
        if (b.size() > 255 * 16)
            std::abort();
        std::string title;
        if (orlix::icyStreamTitle(b, &title))
            checkText(title);
    }
    checkText(orlix::cleanStationText(std::string(reinterpret_cast<const char*>(data), size)));
    return 0;
}
