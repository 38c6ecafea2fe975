/*
 * Turns the bytes of a text cue sheet into tracks with titles, gains and places in CD frames.
 * Input that is too large, holds NUL bytes or lacks the words every sheet has is refused before
 * libcue sees it; after that the head of the sheet is read, then the tracks, and a last pass works
 * out where each one ends. Whether the bytes are UTF-8 is settled once and handed to each text
 * conversion, so one sheet is never read in two encodings. A refusal of the whole sheet goes into
 * why, a dropped track into notes.
 */
#include "cue/CueSheet.h"

#include "files/Where.h"

#include <libcue.h>

#include <cmath>
#include <mutex>

namespace orlix {

namespace {

// libcue's parser keeps its state in globals: one sheet at a time.
std::mutex& parserMutex()
{
    static std::mutex m;
    return m;
}

// Covers bytes 0x80 to 0x9F only, indexed by the byte less 0x80; text() takes other bytes as the
// code point of the same number.
const char16_t kCp1252[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                              0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Null gives an empty string, so libcue's answers can be passed in unchecked. The trim comes
// before the cut, so leading blanks do not use up the 255 UTF-16 units.
QString text(const char* s, bool utf8)
{
    if (!s)
        return {};
    const QByteArray b(s);
    QString out;
    if (utf8) {
        out = QString::fromUtf8(b);
    } else {
        out.reserve(b.size());
        for (char c : b) {
            // Plain char may be signed: without the cast, bytes from 0x80 up could be negative and
            // miss the range test.
            const auto u = static_cast<unsigned char>(c);
            out += u >= 0x80 && u < 0xA0 ? QChar(kCp1252[u - 0x80]) : QChar(u);
        }
    }
    return out.trimmed().left(255);
}

// Works by round trip: a byte that is not valid UTF-8 decodes to the replacement character, which
// encodes to other bytes than it came from. Plain ASCII passes.
bool isUtf8(const QByteArray& b) { return QString::fromUtf8(b).toUtf8() == b; }

// "-6.50 dB" -> -6.5
bool number(const char* s, double* v)
{
    if (!s)
        return false;
    bool ok = false;
    QByteArray b = QByteArray(s).trimmed();
    // The unit goes first and the blank before it with the second trim: "-6.50 dB" becomes "-6.50
    // ", then -6.5.
    if (b.endsWith("dB") || b.endsWith("db"))
        b.chop(2);
    const double d = b.trimmed().toDouble(&ok);
    // *v is written only on success, so the caller's default stands for a missing, infinite or
    // absurd value.
    if (!ok || !std::isfinite(d) || std::fabs(d) > 100)
        return false;
    *v = d;
    return true;
}

// REM GENRE is not one libcue knows: the first one in the sheet's head.
QString remGenre(const QByteArray& bytes, bool utf8)
{
    for (const QByteArray& raw : bytes.split('\n')) {
        const QByteArray line = raw.trimmed();
        // Stops at the first track, so a genre given inside a track is not taken for the album's.
        if (line.startsWith("TRACK") || line.startsWith("track"))
            break;
        if (line.size() > 10 && line.left(9).toUpper() == "REM GENRE") {
            QByteArray v = line.mid(9).trimmed();
            // A lone quote both starts and ends the value; the size test leaves it as it is.
            if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
                v = v.mid(1, v.size() - 2);
            return text(v.constData(), utf8);
        }
    }
    return {};
}

} // namespace

QString sheetText(const QByteArray& bytes) { return text(bytes.constData(), isUtf8(bytes)); }

CueSheet parseCueSheet(const QByteArray& input)
{
    CueSheet sheet;
    QByteArray bytes = input;
    // The mark has to go before isUtf8() is asked: fromUtf8 drops it, so the round trip would not
    // give the same bytes back.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    if (bytes.size() > kMaxSheetBytes) {
        sheet.why = QStringLiteral("the sheet is too large");
        return sheet;
    }
    // cue_parse_string takes a C string and would silently stop at the first NUL.
    if (bytes.contains('\0')) {
        sheet.why = QStringLiteral("the sheet holds NUL bytes: not a text sheet");
        return sheet;
    }
    const bool utf8 = isUtf8(bytes);
    // libcue says each character it cannot take on the console: what holds
    // no track at all is not handed to it.
    const QByteArray upper = bytes.toUpper();
    if (!upper.contains("FILE") || !upper.contains("TRACK") || !upper.contains("INDEX")) {
        sheet.why = QStringLiteral("not a cue sheet: no FILE, TRACK and INDEX in it");
        return sheet;
    }

    const std::lock_guard<std::mutex> lock(parserMutex());
    Cd* cd = cue_parse_string(bytes.constData());
    if (!cd) {
        sheet.why = QStringLiteral("not a cue sheet libcue can read");
        return sheet;
    }
    if (Cdtext* t = cd_get_cdtext(cd)) {
        sheet.title = text(cdtext_get(PTI_TITLE, t), utf8);
        sheet.performer = text(cdtext_get(PTI_PERFORMER, t), utf8);
    }
    if (Rem* r = cd_get_rem(cd)) {
        sheet.date = text(rem_get(REM_DATE, r), utf8);
        sheet.hasAlbumGain = number(rem_get(REM_REPLAYGAIN_ALBUM_GAIN, r), &sheet.albumGainDb);
        if (sheet.hasAlbumGain)
            number(rem_get(REM_REPLAYGAIN_ALBUM_PEAK, r), &sheet.albumPeak);
    }
    sheet.genre = remGenre(bytes, utf8);

    const int n = cd_get_ntrack(cd);
    QVector<CueTrack> all;
    for (int i = 1; i <= n && i <= kMaxTracks; ++i) {
        Track* tr = cd_get_track(cd, i);
        if (!tr)
            continue;
        CueTrack t;
        // The place in the sheet, not the number written on the TRACK line: a sheet that begins
        // with TRACK 05 has number 1 first.
        t.number = i;
        const char* name = track_get_filename(tr);
        t.fileName = name ? QByteArray(name) : QByteArray();
        t.file = t.fileName;
        // In CD frames: INDEX 01 01:02:10 is (60 + 2) * 75 + 10 = 4660. Without an index 1
        // libcue's own start is used, and the test for a negative place below drops the track if
        // that fails too.
        long at = track_get_index(tr, 1);
        if (at < 0)
            at = track_get_start(tr);
        t.start = at;
        if (Cdtext* ct = track_get_cdtext(tr)) {
            t.title = text(cdtext_get(PTI_TITLE, ct), utf8);
            t.performer = text(cdtext_get(PTI_PERFORMER, ct), utf8);
        }
        if (Rem* r = track_get_rem(tr)) {
            t.hasTrackGain = number(rem_get(REM_REPLAYGAIN_TRACK_GAIN, r), &t.trackGainDb);
            if (t.hasTrackGain)
                number(rem_get(REM_REPLAYGAIN_TRACK_PEAK, r), &t.trackPeak);
        }
        if (t.performer.isEmpty())
            t.performer = sheet.performer;
        // A track left out by these checks never reaches `all`, so it does not end the track
        // before it, which runs on to the next one kept from the same file.
        if (track_get_mode(tr) != MODE_AUDIO) {
            sheet.notes << QStringLiteral("track %1: not an audio track").arg(i);
            continue;
        }
        if (t.fileName.isEmpty()) {
            sheet.notes << QStringLiteral("track %1: no FILE names its audio").arg(i);
            continue;
        }
        if (at < 0) {
            sheet.notes << QStringLiteral("track %1: no INDEX 01").arg(i);
            continue;
        }
        // Past 2^36 CD frames (29 years): damage, and samples of it would overflow.
        if (at >= (long(1) << 36)) {
            sheet.notes << QStringLiteral("track %1: starts past any file's end").arg(i);
            continue;
        }
        all << t;
    }
    if (n > kMaxTracks)
        sheet.notes << QStringLiteral("tracks past %1 left out").arg(kMaxTracks);
    // Frees what the cdtext, rem and track pointers refer to; the strings taken from them are
    // copies by now.
    cd_delete(cd);

    // Each track ends where the next one of the same file starts; one that
    // starts before the track ahead of it in its file is left out.
    for (int i = 0; i < all.size(); ++i) {
        CueTrack& t = all[i];
        bool backwards = false;
        // Looks only at the nearest earlier track of the same file, as tracks of other files may
        // lie between. With starts 0, 500, 300 and 900 in one file, 300 is left out.
        for (int j = i - 1; j >= 0; --j) {
            if (all[j].fileName == t.fileName) {
                backwards = all[j].start > t.start;
                break;
            }
        }
        if (backwards) {
            sheet.notes << QStringLiteral("track %1: starts before the track ahead of it").arg(t.number);
            continue;
        }
        // Skips starts below its own, so in that example 500 ends at 900 and not at the dropped
        // 300. With no later start, end stays -1, the file's end.
        for (int j = i + 1; j < all.size(); ++j) {
            if (all[j].fileName == t.fileName && all[j].start >= t.start) {
                t.end = all[j].start;
                break;
            }
        }
        sheet.tracks << t;
    }
    if (sheet.tracks.isEmpty() && sheet.why.isEmpty())
        sheet.why = QStringLiteral("the sheet has no track to play");
    return sheet;
}

} // namespace orlix
