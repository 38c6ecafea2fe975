/*
 * Sorts list entries into streams, cue tracks and plain paths, and writes and reads the track
 * form. whereKind tries the stream schemes, then splitTrackWhere with null outputs as a pure test;
 * what neither accepts is a path.
 */
#include "files/Where.h"

namespace orlix {

namespace {
// Only s is folded, and only its ASCII letters, so prefix has to be given in lower case.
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
    if (splitTrackWhere(where, nullptr, nullptr))
        return WhereKind::Track;
    return WhereKind::Path;
}

std::string trackWhere(std::string_view file, int track)
{
    return "cue:" + std::string(file) + "#" + std::to_string(track);
}

bool splitTrackWhere(std::string_view where, std::string* file, int* track)
{
    if (!where.starts_with("cue:/"))
        return false;
    // The last # divides, since the path may hold others.
    const size_t hash = where.rfind('#');
    if (hash == std::string_view::npos || hash <= 5)
        return false;
    const std::string_view digits = where.substr(hash + 1);
    // One to three digits without a leading zero keep the track within 1 to 999.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0')
        return false;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    const std::string_view path = where.substr(4, hash - 4);
    if (path.find('\0') != std::string_view::npos || path.find('\n') != std::string_view::npos
        || path.find('\r') != std::string_view::npos)
        return false;
    // Outputs are written only after the last check, so a refused entry leaves them alone.
    if (file)
        *file = std::string(path);
    if (track)
        *track = n;
    return true;
}

} // namespace orlix
