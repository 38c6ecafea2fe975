#pragma once
#include <QString>

#include <optional>

namespace TagLib {
class Tag;
namespace ID3v2 { class Tag; }
namespace APE { class Tag; }
namespace Ogg { class XiphComment; }
namespace MP4 { class Tag; }
} // namespace TagLib

namespace orlix {

struct SongTags;

// "-6.50 dB", "+2,1", "0.98": the number at the start, in dB or linear.
// Nothing for text without one, or for a gain past +-64 dB or a peak
// outside 0..64, which no real track has.
std::optional<double> parseGainDb(const QString& text);
std::optional<double> parsePeak(const QString& text);

// ReplayGain from each kind of tag that carries it; a value already found
// is kept.
void gainFromXiph(const TagLib::Ogg::XiphComment& tag, SongTags& out);
void gainFromOpus(const TagLib::Ogg::XiphComment& tag, SongTags& out);   // R128_*_GAIN
void gainFromId3v2(const TagLib::ID3v2::Tag& tag, SongTags& out);        // TXXX, RVA2
void gainFromApe(const TagLib::APE::Tag& tag, SongTags& out);
void gainFromMp4(const TagLib::MP4::Tag& tag, SongTags& out);

} // namespace orlix
