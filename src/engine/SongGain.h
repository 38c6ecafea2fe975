#pragma once
#include <cstdint>

namespace orlix {

struct SongTags;

// ReplayGain: how loud each song is played from what its tags say of it.
enum class GainMode { Off, Track, Album };

struct GainSetting {
    GainMode mode = GainMode::Off;
    double preampDb = 0;          // added to the stored gain
    bool preventClipping = true;  // never boost the stored peak past full scale
};

// What a song's tags store of its ReplayGain, as its facts tell it.
struct StoredGain {
    bool hasTrack = false, hasAlbum = false;
    double trackDb = 0, trackPeak = 0, albumDb = 0, albumPeak = 0;   // peaks linear, 0 unknown
    bool operator==(const StoredGain&) const = default;
};
StoredGain storedGain(const SongTags& tags);

// The song's factor in Q16 (65536 unity). Track mode falls back to the
// album's gain and album mode to the track's; a song without either plays
// as it is.
std::int32_t songGainQ16(const GainSetting& setting, const StoredGain& stored);
std::int32_t songGainQ16(const GainSetting& setting, const SongTags& tags);

} // namespace orlix
