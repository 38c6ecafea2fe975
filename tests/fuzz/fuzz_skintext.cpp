// libFuzzer target: a skin's skin.txt over arbitrary contents. What it
// takes is bounded: names and fonts short and printable, every colour one
// that was written as #rrggbb.
#include "skinfiles/SkinText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const skintext::Read r = skintext::parse(bytes);
    if (!r.ok && r.why.isEmpty())
        std::abort();
    for (const QString& s : {r.title, r.author, r.colors.listFont})
        if (s.size() > skintext::kMaxText)
            std::abort();
    for (const QColor& c : {r.colors.listText, r.colors.listBackground, r.colors.lcd, r.colors.level3})
        if (!c.isValid() || c.alpha() != 255)
            std::abort();
    if (r.complaints.size() > bytes.count('\n') + 1)
        std::abort();
    return 0;
}
