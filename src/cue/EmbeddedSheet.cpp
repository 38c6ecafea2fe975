/*
 * Finds the cue sheet inside an open FLAC file by walking its metadata blocks from the start. The
 * walk only collects: the sample rate, the parsed CUESHEET block and the raw text of a CUESHEET
 * comment. Afterwards the two sources are merged, the comment giving the texts and the block the
 * exact places, or whichever exists is used alone. Reads go by absolute offset, and the descriptor
 * is left open for the caller to close.
 */
#include "cue/EmbeddedSheet.h"

#include "files/RegularFile.h"
#include "files/Where.h"

#include <vector>

namespace orlix {

namespace {

// Big-endian, as FLAC stores its numbers: bytes 00 01 02 give 258. n may be at most 8.
std::uint64_t be(const unsigned char* p, int n)
{
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | p[i];
    return v;
}

// Two places below this limit add up to less than 2^41, so their sum cannot overflow.
constexpr std::int64_t kFar = std::int64_t(1) << 40;

// Vorbis comments store lengths little-endian, unlike the rest of FLAC. The cast keeps a high top
// byte from being shifted into an int's sign bit.
std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The CUESHEET block: tracks with their offsets in samples. The lead-out
// (number 170, or 255 on a non-CD sheet) ends the last track.
CueSheet cuesheetBlock(const std::vector<unsigned char>& b)
{
    CueSheet sheet;
    // 396 bytes of fixed fields; the last one, b[395], is the number of tracks.
    const std::size_t head = 128 + 8 + 1 + 258 + 1;
    if (b.size() < head) {
        sheet.why = QStringLiteral("a damaged CUESHEET block");
        return sheet;
    }
    const int count = b[head - 1];
    std::size_t at = head;
    struct Mark { std::int64_t offset; int number; std::int64_t index1; };
    std::vector<Mark> marks;
    for (int i = 0; i < count; ++i) {
        // Checked before each fixed part of 36 bytes, the last of which says how many 12-byte
        // index entries follow.
        if (at + 36 > b.size()) {
            sheet.why = QStringLiteral("a damaged CUESHEET block");
            return sheet;
        }
        Mark m{std::int64_t(be(&b[at], 8)), b[at + 8], -1};
        const int indexes = b[at + 35];
        at += 36;
        for (int k = 0; k < indexes; ++k) {
            if (at + 12 > b.size()) {
                sheet.why = QStringLiteral("a damaged CUESHEET block");
                return sheet;
            }
            // Places past 2^40 samples (eight years at 192 kHz) are damage.
            const std::uint64_t from = be(&b[at], 8);
            // An index's place counts from its track's offset: 588000 and 1176 give 589176. Only
            // the first index numbered 1 counts; with none, index1 stays -1 and the track's offset
            // serves as its start.
            if (b[at + 8] == 1 && m.index1 < 0 && m.offset < kFar && from < kFar)
                m.index1 = m.offset + std::int64_t(from);
            at += 12;
        }
        marks.push_back(m);
    }
    std::int64_t lastStart = -1;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        // The lead-out is no track. The last one before it keeps end -1, which plays to the file's
        // end.
        if (m.number == 170 || m.number == 255)
            break;
        if (int(sheet.tracks.size()) >= kMaxTracks)
            break;
        CueTrack t;
        // Taken from the position in the block, so a track left out leaves a gap and the later
        // ones keep their numbers.
        t.number = int(i) + 1;
        t.inSamples = true;
        t.start = m.index1 >= 0 ? m.index1 : m.offset;
        if (t.start < 0 || t.start >= kFar) {
            sheet.notes << QStringLiteral("track %1: starts past any file's end").arg(t.number);
            continue;
        }
        if (t.start < lastStart) {
            sheet.notes << QStringLiteral("track %1: starts before the track ahead of it").arg(t.number);
            continue;
        }
        // Only a track that is kept ends the one before: with starts 0, 1000, 500 and 2000, 500 is
        // dropped and 1000 ends at 2000.
        if (!sheet.tracks.isEmpty())
            sheet.tracks.back().end = t.start;
        lastStart = t.start;
        sheet.tracks << t;
    }
    return sheet;
}

} // namespace

CueSheet readFlacSheet(int fd, qint64 size, const QByteArray& path)
{
    CueSheet sheet;
    unsigned char h[4];
    if (readAt(fd, h, 4, 0) != 4 || QByteArray(reinterpret_cast<char*>(h), 4) != "fLaC") {
        sheet.why = QStringLiteral("not a FLAC file");
        return sheet;
    }
    qint64 at = 4;
    bool haveBlock = false;
    QByteArray comment;
    CueSheet fromBlock;
    // The count bounds the walk over a damaged chain of tiny blocks.
    for (int blocks = 0; blocks < 1024 && at + 4 <= size; ++blocks) {
        if (readAt(fd, h, 4, at) != 4)
            break;
        // One byte holds both: 0x84 is the last block, of type 4.
        const bool last = h[0] & 0x80;
        const int type = h[0] & 0x7f;
        const std::uint32_t len = std::uint32_t(be(h + 1, 3));
        at += 4;
        // A length running past the file ends the walk, but what was gathered before it is still
        // used.
        if (len > size - at)
            break;
        // Other blocks, such as pictures and padding, are stepped over unread. A length has 24
        // bits, so the buffer stays below 16 MiB.
        if (type == 0 || type == 4 || type == 5) {
            std::vector<unsigned char> b(len);
            if (readAt(fd, b.data(), len, at) != len)
                break;
            // The rate is the top 20 of these 24 bits: 0A C4 40 shifted right by 4 is 0xAC44, or
            // 44100.
            if (type == 0 && len >= 18)
                sheet.rate = long(be(&b[10], 3) >> 4);
            if (type == 5) {
                fromBlock = cuesheetBlock(b);
                haveBlock = true;
            }
            if (type == 4 && comment.isEmpty() && len >= 8) {
                // Steps over the vendor text, which comes first with its length in front.
                std::size_t p = 4 + le32(&b[0]);
                if (p + 4 <= len) {
                    const std::uint32_t n = le32(&b[p]);
                    p += 4;
                    for (std::uint32_t i = 0; i < n && p + 4 <= len; ++i) {
                        const std::uint32_t l = le32(&b[p]);
                        p += 4;
                        // Compared by subtraction, as p is within len here and a sum with a huge l
                        // could wrap.
                        if (l > len - p)
                            break;
                        const QByteArray c(reinterpret_cast<const char*>(&b[p]), qsizetype(l));
                        if (c.left(9).toUpper() == "CUESHEET=")
                            comment = c.mid(9);
                        p += l;
                    }
                }
            }
        }
        at += len;
        if (last)
            break;
    }
    // Saved because `sheet` is replaced as a whole below.
    const long rate = sheet.rate;
    if (!comment.isEmpty()) {
        // The comment carries the titles; the block, where there is one,
        // the places to the sample.
        sheet = parseCueSheet(comment);
        // Tracks are paired by position, so the counts must match; otherwise the comment's places
        // in CD frames stay.
        if (haveBlock && fromBlock.why.isEmpty() && fromBlock.tracks.size() == sheet.tracks.size()) {
            for (int i = 0; i < sheet.tracks.size(); ++i) {
                sheet.tracks[i].inSamples = true;
                sheet.tracks[i].start = fromBlock.tracks[i].start;
                sheet.tracks[i].end = fromBlock.tracks[i].end;
            }
        }
    } else if (haveBlock) {
        sheet = fromBlock;
    } else {
        sheet.why = QStringLiteral("no sheet inside");
    }
    sheet.rate = rate;
    for (CueTrack& t : sheet.tracks) {
        // Whatever file the comment names, the audio is in this one.
        t.fileName = t.file = path;
        t.fileWhy.clear();
    }
    if (sheet.tracks.isEmpty() && sheet.why.isEmpty())
        sheet.why = QStringLiteral("the sheet has no track to play");
    return sheet;
}

} // namespace orlix
