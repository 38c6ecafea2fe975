#pragma once
#include <string>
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

// A track of a cue sheet is written "cue:" + the absolute path of the sheet
// (or of the audio file that holds one) + "#" + the track's place in the
// sheet, counted from 1: "cue:/music/Album.cue#3". A file path in the list
// is absolute, so none starts with "cue:"; an older build reads the form as
// a file that is not there.
std::string trackWhere(std::string_view file, int track);
// The file and the track of a track's form; false for every other form.
bool splitTrackWhere(std::string_view where, std::string* file, int* track);

// Tracks a sheet may hold at most (a CD holds 99).
constexpr int kMaxTracks = 999;

} // namespace orlix
