/*
 * Pulls ReplayGain gains and peaks out of five kinds of tag and stores them in the caller's
 * SongTags. Text tags hand each key and value to one funnel, which picks the field, parses the
 * text and stores the result; Opus's whole numbers and ID3v2's binary volume frames are decoded
 * apart but end in the same setters. Those setters keep the first usable value of each field, so
 * the order in which a caller asks several tags decides which one wins. A value that cannot be
 * read or lies out of range counts as absent and leaves the field open for a later tag.
 */
#include "tags/ReplayGain.h"

#include "tags/SongTags.h"

#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4tag.h>
#include <taglib/relativevolumeframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

#include <cmath>

namespace orlix {
namespace {

// Bounds for every source, text or binary; a value exactly on the bound is still taken.
constexpr double kMaxGainDb = 64, kMaxPeak = 64;

QString text(const TagLib::String& s) { return QString::fromStdWString(s.toWString()); }

// Copies the number into plain ASCII, then converts that, so whatever follows it is ignored: "+2,1
// dB" becomes "+2.1" and gives 2.1. A second point or comma ends the number.
std::optional<double> leadingNumber(const QString& in)
{
    const QString s = in.trimmed();
    qsizetype i = 0;
    QByteArray number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number += char(s[i++].unicode());
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c >= '0' && c <= '9') {
            number += char(c.unicode());
            digits = true;
        } else if ((c == '.' || c == ',') && !point) {
            number += '.';   // a decimal comma from a writer in another locale
            point = true;
        } else {
            break;
        }
    }
    // An exponent, as a peak may be written: "1.5e-05".
    if (digits && i + 1 < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        // The exponent is gathered apart and joined only once it has a digit, so a stray "e" after
        // a number does not spoil the conversion.
        qsizetype j = i + 1;
        QByteArray exponent = "e";
        if (s[j] == '+' || s[j] == '-')
            exponent += char(s[j++].unicode());
        const qsizetype first = j;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9' && j - first < 4; ++j)
            exponent += char(s[j].unicode());
        if (j > first)
            number += exponent;
    }
    bool ok = false;
    const double v = number.toDouble(&ok);
    // A lone sign or point has no digits, and an exponent too large for a double fails to convert;
    // both give nothing.
    if (!digits || !ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

enum class Field { None, TrackGain, TrackPeak, AlbumGain, AlbumPeak };

// Case and outer blanks do not matter, as writers differ in both. Ordinary fields such as the
// title come through here too and give None.
Field fieldOf(const QString& key)
{
    const QString k = key.trimmed().toUpper();
    return k == QLatin1String("REPLAYGAIN_TRACK_GAIN")   ? Field::TrackGain
           : k == QLatin1String("REPLAYGAIN_TRACK_PEAK") ? Field::TrackPeak
           : k == QLatin1String("REPLAYGAIN_ALBUM_GAIN") ? Field::AlbumGain
           : k == QLatin1String("REPLAYGAIN_ALBUM_PEAK") ? Field::AlbumPeak
                                                         : Field::None;
}

// A flag tells whether the gain was found, since 0 dB is a real gain and could not stand for "none
// yet".
void setGain(bool album, std::optional<double> db, SongTags& out)
{
    bool& has = album ? out.hasAlbumGain : out.hasTrackGain;
    if (has || !db)
        return;
    has = true;
    (album ? out.albumGainDb : out.trackGainDb) = *db;
}

// Here 0 itself means "none yet", so a peak stored as 0 does not keep a later tag from filling it.
void setPeak(bool album, std::optional<double> peak, SongTags& out)
{
    double& p = album ? out.albumPeak : out.trackPeak;
    if (p == 0 && peak)
        p = *peak;
}

void offer(const QString& key, const QString& value, SongTags& out)
{
    switch (fieldOf(key)) {
    case Field::TrackGain: setGain(false, parseGainDb(value), out); break;
    case Field::AlbumGain: setGain(true, parseGainDb(value), out); break;
    case Field::TrackPeak: setPeak(false, parsePeak(value), out); break;
    case Field::AlbumPeak: setPeak(true, parsePeak(value), out); break;
    case Field::None: break;
    }
}

// RVA2's peak: an unsigned number of `bits` bits, full scale at half its range.
std::optional<double> rva2Peak(const TagLib::ID3v2::RelativeVolumeFrame::PeakVolume& p)
{
    const int bits = p.bitsRepresentingPeak;
    // Bits are rounded up to whole bytes, but never past the data the frame holds.
    const unsigned bytes = std::min<unsigned>((unsigned(bits) + 7) / 8, p.peakVolume.size());
    if (bits == 0 || bytes == 0 || bytes > 8)
        return std::nullopt;
    double v = 0;
    for (unsigned i = 0; i < bytes; ++i)
        v = v * 256 + uchar(p.peakVolume[i]);
    // With 16 bits, the bytes 80 00 make 32768, and 32768 / 2^15 is a peak of 1.0.
    const double peak = v / std::ldexp(1.0, bits - 1);
    return peak <= kMaxPeak ? std::optional<double>(peak) : std::nullopt;
}

} // namespace

std::optional<double> parseGainDb(const QString& text)
{
    const std::optional<double> v = leadingNumber(text);
    return v && std::fabs(*v) <= kMaxGainDb ? v : std::nullopt;
}

std::optional<double> parsePeak(const QString& text)
{
    const std::optional<double> v = leadingNumber(text);
    return v && *v >= 0 && *v <= kMaxPeak ? v : std::nullopt;
}

void gainFromXiph(const TagLib::Ogg::XiphComment& tag, SongTags& out)
{
    for (const auto& [key, values] : tag.fieldListMap())
        if (!values.isEmpty())
            offer(text(key), text(values.front()), out);
}

// Opus keeps its gains as R128_*_GAIN: a whole number of 1/256 dB towards
// -23 LUFS, which is 5 dB below ReplayGain's reference.
void gainFromOpus(const TagLib::Ogg::XiphComment& tag, SongTags& out)
{
    const TagLib::Ogg::FieldListMap& fields = tag.fieldListMap();
    for (const auto& [key, album] : {std::pair{"R128_TRACK_GAIN", false}, {"R128_ALBUM_GAIN", true}}) {
        const auto it = fields.find(key);
        if (it == fields.end() || it->second.isEmpty())
            continue;
        bool ok = false;
        const int q78 = text(it->second.front()).trimmed().toInt(&ok);
        if (ok && q78 >= -32768 && q78 <= 32767) {
            // A stored -2048 is -8 dB, and becomes -3 dB here. The 16-bit range reaches past -120
            // dB, so the gain bound is still needed.
            const double db = q78 / 256.0 + 5.0;
            setGain(album, std::fabs(db) <= kMaxGainDb ? std::optional<double>(db) : std::nullopt, out);
        }
    }
}

// TXXX goes before RVA2, so its values win where a tag has both. Gain and peak are kept
// separately: RVA2 may still add a peak that TXXX lacks.
void gainFromId3v2(const TagLib::ID3v2::Tag& tag, SongTags& out)
{
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* txxx = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (!txxx)
            continue;
        TagLib::StringList values = txxx->fieldList();
        if (!values.isEmpty() && values.front() == txxx->description())
            values.erase(values.begin());   // the list leads with the description
        if (!values.isEmpty())
            offer(text(txxx->description()), text(values.front()), out);
    }
    using Rva2 = TagLib::ID3v2::RelativeVolumeFrame;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("RVA2")) {
        const auto* rva2 = dynamic_cast<const Rva2*>(frame);
        // channels() hands back whatever byte a file put there as an enum,
        // which is not to be looked at: a master channel shows by what it holds.
        if (!rva2
            || (rva2->volumeAdjustmentIndex(Rva2::MasterVolume) == 0
                && rva2->peakVolume(Rva2::MasterVolume).bitsRepresentingPeak == 0))
            continue;
        // The identification is free text; only these two words tell which gain the frame means,
        // so others are passed over.
        const QString id = text(rva2->identification()).trimmed().toLower();
        if (id != QLatin1String("track") && id != QLatin1String("album"))
            continue;
        const bool album = id == QLatin1String("album");
        const double db = rva2->volumeAdjustment(Rva2::MasterVolume);
        setGain(album, std::fabs(db) <= kMaxGainDb ? std::optional<double>(db) : std::nullopt, out);
        setPeak(album, rva2Peak(rva2->peakVolume(Rva2::MasterVolume)), out);
    }
}

void gainFromApe(const TagLib::APE::Tag& tag, SongTags& out)
{
    // An empty item needs no check, as text without a number sets nothing.
    for (const auto& [key, item] : tag.itemListMap())
        offer(text(key), text(item.toString()), out);
}

// iTunes-style free-form items: "----:com.apple.iTunes:replaygain_track_gain".
void gainFromMp4(const TagLib::MP4::Tag& tag, SongTags& out)
{
    for (const auto& [key, item] : tag.itemMap()) {
        const QString k = text(key);
        const TagLib::StringList values = item.toStringList();
        // The name after the last colon is the key, here "replaygain_track_gain", which fieldOf
        // matches in upper case.
        if (k.startsWith(QLatin1String("----:")) && !values.isEmpty())
            offer(k.mid(k.lastIndexOf(':') + 1), text(values.front()), out);
    }
}

} // namespace orlix
