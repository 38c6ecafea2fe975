/*
 * Turns the ReplayGain values stored in a song's tags into one linear Q16 factor, choosing track
 * or album gain, adding the preamp and capping the result by the stored peak.
 */
#include "engine/SongGain.h"
#include "tags/SongTags.h"

#include <algorithm>
#include <cmath>

namespace orlix {

StoredGain storedGain(const SongTags& tags)
{
    return {tags.hasTrackGain, tags.hasAlbumGain, tags.trackGainDb, tags.trackPeak, tags.albumGainDb, tags.albumPeak};
}

std::int32_t songGainQ16(const GainSetting& setting, const StoredGain& stored)
{
    if (setting.mode == GainMode::Off)
        return 65536;
    const bool album = setting.mode == GainMode::Album ? stored.hasAlbum : !stored.hasTrack;
    if (album ? !stored.hasAlbum : !stored.hasTrack)
        return 65536;
    const double db = (album ? stored.albumDb : stored.trackDb) + setting.preampDb;
    double factor = std::pow(10.0, db / 20.0);
    const double peak = album ? stored.albumPeak : stored.trackPeak;
    // At +6 dB the factor is 1.995, but a peak of 0.8 allows only 1.25, which is 81920 in Q16; an
    // unknown peak of 0 sets no cap.
    if (setting.preventClipping && peak > 0)
        factor = std::min(factor, 1.0 / peak);
    // Beyond +24 dB is no real song's need; the clamp keeps Q16 in range.
    factor = std::clamp(factor, 0.0, 16.0);
    return static_cast<std::int32_t>(std::lround(factor * 65536.0));
}

std::int32_t songGainQ16(const GainSetting& setting, const SongTags& tags)
{
    return songGainQ16(setting, storedGain(tags));
}

} // namespace orlix
