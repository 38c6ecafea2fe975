/*
 * Separates a station's metadata from its audio and makes its texts fit to show. IcyDemux::feed
 * takes body bytes in pieces of any size, as its counters and partial block live on between calls.
 * A collected block can go to icyStreamTitle, which cuts out the title and passes it through
 * cleanStationText. That function decides once for the whole text between UTF-8 and Latin-1, then
 * builds the result character by character.
 */
#include "engine/IcyMeta.h"

#include <algorithm>

namespace orlix {

namespace {
// The length of the UTF-8 sequence at s[i], 0 when it is not a valid one.
std::size_t utf8Length(std::string_view s, std::size_t i)
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    std::uint32_t cp = 0;
    if (c < 0x80)
        return 1;
    // Leads 0xC0 and 0xC1 could only begin overlong forms, and those above 0xF4 only code points
    // past 0x10FFFF, so both fall to the final else.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid; this also keeps the loop below
    // inside the view.
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (d & 0x3F);
    }
    // The lead byte alone does not rule out overlong forms or surrogates: E0 80 80 decodes to 0,
    // below 0x800, and ED A0 80 to 0xD800. Two-byte forms need no overlong check, since their
    // leads start at 0xC2.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Writes one or two bytes, which is enough below 0x800; the caller passes single Latin-1 bytes.
// 0xE9 becomes C3 A9.
void appendCodePoint(std::string* out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else {
        out->push_back(static_cast<char>(0xC0 | cp >> 6));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}
} // namespace

std::string cleanStationText(std::string_view raw, std::size_t maxBytes)
{
    // Only so much is looked at: a station may send megabytes.
    raw = raw.substr(0, std::min<std::size_t>(raw.size(), maxBytes * 4 + 16));
    const bool utf8 = validUtf8(raw);
    std::string out;
    out.reserve(std::min(raw.size(), maxBytes));
    bool space = false;
    for (std::size_t i = 0; i < raw.size();) {
        std::string piece;
        const auto c = static_cast<unsigned char>(raw[i]);
        if (utf8) {
            const std::size_t n = std::max<std::size_t>(1, utf8Length(raw, i));
            piece.assign(raw.substr(i, n));
            i += n;
            // C1 controls, as UTF-8
            if (n == 2 && c == 0xC2 && static_cast<unsigned char>(piece[1]) < 0xA0)
                piece.clear();
        } else {
            ++i;
            // 0x80 to 0x9F are control characters in Latin-1, dropped without parting words.
            if (c >= 0x80 && c < 0xA0)
                continue;
            appendCodePoint(&piece, c);
        }
        if (piece.empty())
            continue;
        const auto p = static_cast<unsigned char>(piece[0]);
        if (piece.size() == 1 && (p < 0x20 || p == 0x7F)) {
            // Tabs and line ends part words; other controls go.
            if (p == '\t' || p == '\n' || p == '\r')
                space = true;
            continue;
        }
        if (piece == " ") {
            space = true;
            continue;
        }
        // A space is held back until a character follows it, so leading and trailing ones never
        // reach the output. It is counted together with that character: with maxBytes 4, "ab  cd"
        // gives "ab c", and the d no longer fits.
        const std::size_t need = piece.size() + (space && !out.empty() ? 1 : 0);
        if (out.size() + need > maxBytes)
            break;
        if (space && !out.empty())
            out.push_back(' ');
        space = false;
        out += piece;
    }
    return out;
}

bool icyStreamTitle(std::string_view block, std::string* title)
{
    // NUL pads the block.
    const std::size_t nul = block.find('\0');
    if (nul != std::string_view::npos)
        block = block.substr(0, nul);
    static constexpr std::string_view kKey = "StreamTitle='";
    const std::size_t at = block.find(kKey);
    if (at == std::string_view::npos)
        return false;
    std::string_view rest = block.substr(at + kKey.size());
    // The next field starts with "';Name='": the title ends at the last
    // "';" before it, or at the last "';" of all.
    std::size_t end = std::string_view::npos;
    const std::size_t next = rest.find("';Stream");
    if (next != std::string_view::npos)
        end = next;
    else
        end = rest.rfind("';");
    // With no closing "';" at all, the last quote ends the title; failing that too, the rest of
    // the block is taken.
    if (end == std::string_view::npos)
        end = rest.rfind('\'');
    if (end != std::string_view::npos)
        rest = rest.substr(0, end);
    *title = cleanStationText(rest);
    return true;
}

// Appends to both outputs and clears neither. Each pass of the loop is in one of three states:
// inside a block, inside audio, or, with untilMeta_ at 0, on a length byte.
void IcyDemux::feed(const unsigned char* data, std::size_t n, std::string* audio, std::vector<std::string>* blocks)
{
    if (metaint_ == 0) {
        audio->append(reinterpret_cast<const char*>(data), n);
        return;
    }
    // The first count is set here once; later calls must go on with the count left over, or the
    // split would drift from the station's.
    if (!started_) {
        untilMeta_ = metaint_;
        started_ = true;
    }
    std::size_t i = 0;
    while (i < n) {
        if (inMeta_) {
            const std::size_t take = std::min(metaLeft_, n - i);
            block_.append(reinterpret_cast<const char*>(data + i), take);
            i += take;
            metaLeft_ -= take;
            // Only a complete block is handed on; a partial one waits in block_ for the next call.
            // The audio count then starts afresh, as neither the length byte nor the block counts
            // as audio.
            if (metaLeft_ == 0) {
                inMeta_ = false;
                blocks->push_back(std::move(block_));
                block_.clear();
                untilMeta_ = metaint_;
            }
        } else if (untilMeta_ > 0) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::int64_t>(untilMeta_, static_cast<std::int64_t>(n - i)));
            audio->append(reinterpret_cast<const char*>(data + i), take);
            i += take;
            untilMeta_ -= static_cast<std::int64_t>(take);
        } else {
            // The length byte, in 16-byte units; 0 is no news.
            metaLeft_ = static_cast<std::size_t>(data[i++]) * 16;
            if (metaLeft_ == 0)
                untilMeta_ = metaint_;
            else
                inMeta_ = true;
        }
    }
}

} // namespace orlix
