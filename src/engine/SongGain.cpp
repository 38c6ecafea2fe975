#include "engine/SongGain.h"
#include "tags/SongTags.h"

#include <algorithm>
#include <cmath>

namespace orlix {

std::int32_t songGainQ16(const GainSetting& setting, const SongTags& tags)
{
    if (setting.mode == GainMode::Off)
        return 65536;
    const bool album = setting.mode == GainMode::Album ? tags.hasAlbumGain : !tags.hasTrackGain;
    if (album ? !tags.hasAlbumGain : !tags.hasTrackGain)
        return 65536;
    const double db = (album ? tags.albumGainDb : tags.trackGainDb) + setting.preampDb;
    double factor = std::pow(10.0, db / 20.0);
    const double peak = album ? tags.albumPeak : tags.trackPeak;
    if (setting.preventClipping && peak > 0)
        factor = std::min(factor, 1.0 / peak);
    // Beyond +24 dB is no real song's need; the clamp keeps Q16 in range.
    factor = std::clamp(factor, 0.0, 16.0);
    return static_cast<std::int32_t>(std::lround(factor * 65536.0));
}

} // namespace orlix
