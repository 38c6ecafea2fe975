#include "files/Where.h"

namespace orlix {

namespace {
bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}
} // namespace

WhereKind whereKind(std::string_view where)
{
    if (startsWithNoCase(where, "http://") || startsWithNoCase(where, "https://"))
        return WhereKind::Stream;
    return WhereKind::Path;
}

} // namespace orlix
