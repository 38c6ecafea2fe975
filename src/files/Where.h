#pragma once
#include <string_view>

namespace orlix {

// What the bytes of a list entry name. A plain path stays exactly as it is
// in list.txt; the other kinds have forms no file path an older build wrote
// can be taken for.
enum class WhereKind {
    Path,   // a file on this machine
    Stream, // an internet stream: http:// or https:// (the scheme in any case)
    Track,  // one track of a cue sheet (external or embedded)
};

WhereKind whereKind(std::string_view where);

inline bool isStream(std::string_view where) { return whereKind(where) == WhereKind::Stream; }

} // namespace orlix
