/*
 * Runs TAudioInfo against byte strings, odd streams and files on disk, and compares the frame
 * offset, header, Xing flag, tag and duration it reports. Small builders make frames, Xing blocks
 * and tags; the data functions combine them into rows with expected results, and the test slots
 * load each row and compare. Two stream buffers stand in for a normal stream to count the bytes
 * read or to cut reads short. File tests share one temporary directory, so their file names must
 * not clash. The last test encodes audio with lame and derives its expectations from the bytes of
 * the resulting file.
 */
#include <QtTest>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <ctime>
#include <sstream>
#include <typeinfo>

#include "Fixtures.h"
#include "fileinfo/AudioInfo.h"

using orlix::TAudioInfo;

namespace {

// Headers used to build byte fixtures, with their frame lengths.
const QByteArray kMpeg1_128("\xFF\xFB\x90\x64", 4);      // 44100 Hz joint stereo, 417 bytes
const QByteArray kMpeg1_128Mono("\xFF\xFB\x90\xC4", 4);  // 44100 Hz mono, 417
const QByteArray kMpeg1_32k("\xFF\xFB\x98\x64", 4);      // 128 kbit/s at 32000 Hz, 576
const QByteArray kMpeg1_32kbps("\xFF\xFB\x10\x00", 4);   // 32 kbit/s 44100 Hz stereo, 104
const QByteArray kMpeg2_80("\xFF\xF3\x90\x44", 4);       // 80 kbit/s 22050 Hz joint, 261
const QByteArray kMpeg2_80Mono("\xFF\xF3\x90\xC4", 4);   // mono, 261
const QByteArray kMpeg25_64("\xFF\xE3\x80\x00", 4);      // 64 kbit/s 32000 Hz stereo, 144
const QByteArray kMpeg25_8kMono("\xFF\xE3\x18\xC0", 4);  // 8 kbit/s 8000 Hz mono, 72
// The upper half of the third byte is the bit-rate index. Index 0 decodes as a valid header, but
// gives neither a frame length nor a bit rate to estimate a duration from.
const QByteArray kFreeFormat("\xFF\xFB\x00\x64", 4);     // free format, frame length 0
// The sync bits are in order, so the search takes this as a candidate, but index 15 is not a
// permitted bit rate and the header decodes as invalid.
const QByteArray kBadNext("\xFF\xFB\xF0\x64", 4);        // bit-rate index 15

// Asks the decoder itself for the length, so the fixtures are laid out with the same frame
// arithmetic that the loader uses to find the next header.
int frameLength(const QByteArray& header)
{
    orlix::TMpegFrameHdr h;
    h.Decode(reinterpret_cast<const std::uint8_t*>(header.constData()), 4);
    return h.FrameLength;
}

// A frame: the header and zero bytes up to its length.
QByteArray frame(const QByteArray& header)
{
    QByteArray f = header;
    // The header already takes 4 bytes, so a 417-byte frame gets 413 zeros. Pass only headers with
    // a real frame length: kFreeFormat has length 0, which is why its row is built with sized
    // instead.
    f.append(QByteArray(frameLength(header) - 4, '\0'));
    return f;
}

// Writes a 12-byte block of magic, flags and frame count over the zeros at offset side, counted
// from the frame's first byte. Offset 36 is the 4-byte header plus 32 bytes of side information;
// 21 and 13 come from 17 and 9 bytes. Overwriting instead of inserting keeps the frame length, so
// the following frame stays where the loader looks for it.
QByteArray xingFrame(const QByteArray& header, int side, const QByteArray& magic, quint32 flags, quint32 frames)
{
    QByteArray f = frame(header);
    QByteArray x = magic;
    // Flags and frame count are stored with the highest byte first, so 1000 frames become 00 00 03
    // E8.
    for (int s = 24; s >= 0; s -= 8)
        x.append(char((flags >> s) & 0xFF));
    for (int s = 24; s >= 0; s -= 8)
        x.append(char((frames >> s) & 0xFF));
    f.replace(side, x.size(), x);
    return f;
}

// Builds a 128-byte ID3v1 tag: the marker at 0, the title from 3 and the genre in the last byte. A
// title over 30 bytes would run into the artist field.
QByteArray tag(const QByteArray& title)
{
    QByteArray t(128, '\0');
    t.replace(0, 3, "TAG");
    t.replace(3, title.size(), title);
    t[127] = char(17);
    return t;
}

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// Pads with zeros to a total size, keeping a tag at the end when given.
QByteArray sized(QByteArray data, int size, const QByteArray& tail = {})
{
    // The size must be at least that of data and tail together. With two frames of 834 bytes, a
    // 128-byte tag and a size of 1000000, the padding is 999038 zeros.
    data.append(zeros(size - data.size() - tail.size()));
    data.append(tail);
    return data;
}

void loadBytes(TAudioInfo& ai, const QByteArray& data)
{
    // The explicit length matters because the fixtures are full of zero bytes; a string built from
    // the pointer alone would end at the first one.
    std::istringstream s(std::string(data.constData(), std::size_t(data.size())));
    ai.LoadFromStream(s, std::int32_t(data.size()));
}

// Counts the bytes the reader pulls out of a stream.
class CountingBuf : public std::stringbuf {
public:
    explicit CountingBuf(const std::string& s) : std::stringbuf(s, std::ios_base::in) {}
    std::int64_t bytesRead = 0;

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        const std::streamsize got = std::stringbuf::xsgetn(s, n);
        bytesRead += got;
        return got;
    }
    // Reaching the end of the stream yields eof and not a byte, so it must not be counted, or the
    // exact totals in bytesRead would be off.
    int_type uflow() override
    {
        const int_type c = std::stringbuf::uflow();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++bytesRead;
        return c;
    }
};

// A stream whose bytes past a cut-off cannot be read, like a file shrinking while read.
class ShrunkBuf : public std::stringbuf {
public:
    ShrunkBuf(const std::string& s, std::streamsize cut) : std::stringbuf(s, std::ios_base::in), m_cut(cut) {}

protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        // gptr() - eback() is the current offset from the start of the data. Past the cut the
        // difference is negative, so it is held at 0 and the read returns nothing. Seeking is left
        // alone, so the stream still reports its full size, and the loss shows only when reading.
        const std::streamsize left = std::max<std::streamsize>(0, m_cut - (gptr() - eback()));
        return std::stringbuf::xsgetn(s, std::min(n, left));
    }

private:
    std::streamsize m_cut;
};

// Packs a date in the DOS layout: years since 1980, month and day in the high 16 bits; hour,
// minute and half seconds in the low 16. For 2020-05-17 13:45:30 the date part is 40, 5, 17 or
// 0x50B1 and the time part 13, 45, 15 or 0x6DAF. Seconds lose their lowest bit, so odd ones come
// back one lower.
std::int32_t expectedDos(int year, int month, int day, int hour, int minute, int second)
{
    const quint32 date = quint32((year - 1980) << 9 | month << 5 | day);
    const quint32 time = quint32(hour << 11 | minute << 5 | second / 2);
    return std::int32_t(date << 16 | time);
}

bool setLocalMtime(const QString& path, int year, int month, int day, int hour, int minute, int second)
{
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // -1 makes mktime work out whether daylight saving applies on that date. A fixed 0 would shift
    // summer dates by an hour wherever the clocks change.
    t.tm_isdst = -1;
    const time_t when = mktime(&t);
    struct timeval tv[2] = {{when, 0}, {when, 0}};
    return utimes(QFile::encodeName(path).constData(), tv) == 0;
}

// True only when every byte was accepted. Empty data also succeeds and leaves an empty file. The
// file is closed when f goes out of scope, so a caller can load it straight away.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

quint32 bigEndian(const QByteArray& b, int at)
{
    // Each byte goes through quint8 first, because a plain char of 0x80 or more may be negative
    // and its sign bits would spill into the higher bytes. The caller must make sure that four
    // bytes exist from at onwards.
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
        | quint32(quint8(b[at + 3]));
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot with a matching _data slot
// runs once for each row of that table, on the same object, so whatever a row leaves in m_dir is
// still there for the next.
class TstAudioInfo : public QObject {
    Q_OBJECT
private slots:
    void newObject();
    void loadStream_data();
    void loadStream();
    void staysFromEarlierLoad();
    void streamRange();
    void searchLimit();
    void bytesRead();
    void shortReadThrows();
    void emptyFile();
    void blankNames_data();
    void blankNames();
    void failedOpen_data();
    void failedOpen();
    void nameNotTrimmedForOpening();
    void fileDateAndAttributes();
    void largeFile();
    void realFiles_data();
    void realFiles();

private:
    QTemporaryDir m_dir;
};

// A new object differs from a cleared one: offset, size and date start at 0 here, while Clear sets
// them to -1.
void TstAudioInfo::newObject()
{
    const TAudioInfo ai;
    QCOMPARE(ai.FrameOffset, 0);
    QVERIFY(!ai.XingPresent);
    QCOMPARE(ai.Duration, 0);
    QCOMPARE(ai.SearchLimit, 10240);
    QCOMPARE(ai.FileSize, 0);
    QCOMPARE(ai.FileDate, 0);
    QCOMPARE(ai.FileAttributes, 0u);
    QVERIFY(!ai.Header.Valid);
    QVERIFY(!ai.Tag.TagPresent);
}

void TstAudioInfo::loadStream_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("frameOffset");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("xing");
    QTest::addColumn<bool>("tagPresent");
    QTest::addColumn<int>("duration");

    const QByteArray two = frame(kMpeg1_128) + frame(kMpeg1_128);

    // Where the search finds a first header: windows of 128 then 124 bytes, four carried over.
    for (int at : {0, 1, 123, 124, 125, 126, 127, 128, 248, 249, 250, 251, 252, 10000, 10292}) {
        // From the header on there are 844 bytes at each offset: two frames of 417 and ten zeros.
        // That is 6752 bits, less than one second at 128 kbit/s, so the expected duration is 0.
        // Offsets 125 to 127 split the header across the first window's end, and 249 to 251 do so
        // for the second.
        const QByteArray d = zeros(at) + two + zeros(10);
        QTest::addRow("header at %d", at) << d << at << true << false << false
                                          << int(qint64(d.size() - at) * 8 / 128000 * 1000);
    }
    // Windows are read while less than the limit of 10240 bytes has been consumed. After 128 + 81
    // * 124 = 10172 bytes one more is due, ending at 10296. A header at 10292 just fits; one at
    // 10293 lacks its last byte.
    QTest::newRow("header at 10293 not found") << zeros(10293) + two + zeros(10) << -1 << false << false << false << 0;
    QTest::newRow("empty") << QByteArray() << -1 << false << false << false << 0;
    QTest::newRow("three bytes") << kMpeg1_128.left(3) << -1 << false << false << false << 0;
    QTest::newRow("lone sync candidates only") << QByteArray(3000, '\xFF') << -1 << false << false << false << 0;

    // Check of the next header.
    QTest::newRow("next header invalid") << frame(kMpeg1_128) + kBadNext + zeros(100) << 0 << false << false << false << 0;
    // The next header only has to be valid in itself. It may differ in version, bit rate and
    // sample rate from the first.
    QTest::newRow("next header other version") << frame(kMpeg1_128) + frame(kMpeg25_64) + zeros(10) << 0 << true << false << false << 0;
    QTest::newRow("frame ends 3 bytes before end") << frame(kMpeg1_128) + "abc" << 0 << true << false << false << 0;
    QTest::newRow("frame ends 4 bytes before end") << frame(kMpeg1_128) + "abcd" << 0 << true << false << false << 0;
    // The next header is looked at only when its 4 bytes end before the range does. The frame ends
    // at 417: with a size of 421 the bytes 417 to 420 touch the end and are not checked, while
    // with 422 they are, and "abcd" makes the first header invalid.
    QTest::newRow("frame ends 5 bytes before end") << frame(kMpeg1_128) + "abcde" << 0 << false << false << false << 0;
    QTest::newRow("invalid first, valid later") << kBadNext + zeros(20) + two + zeros(10) << 24 << true << false << false << 0;
    QTest::newRow("first valid header wins though its next check fails")
        << frame(kMpeg1_128) + "junk" + two << 0 << false << false << false << 0;
    // Invalid next header: no Xing check even with a block in place.
    QTest::newRow("next invalid hides Xing")
        << xingFrame(kMpeg1_128, 36, "Xing", 1, 1000) + kBadNext + zeros(100) << 0 << false << false << false << 0;

    // The tag lies wholly after the first frame, or anywhere when no valid header.
    const QByteArray tg = tag("Tagged");
    {
        // First frame 0 to 103, next header at 104, inside the last 128 bytes.
        QByteArray d = zeros(200);
        // The tag fills bytes 72 to 199 and so starts inside the first frame, which ends at 103.
        // The order of the three replacements matters: the header at 104 has to overwrite tag
        // bytes 32 to 35, behind the title text.
        d.replace(72, 128, tg);
        d.replace(0, 4, kMpeg1_32kbps);
        d.replace(104, 4, kMpeg1_32kbps);
        QTest::newRow("200 bytes, valid next, tag overlaps frame") << d << 0 << true << false << false << 0;
        QByteArray bad = d;
        bad.replace(104, 4, kBadNext);
        // The failed next header leaves no valid frame for the tag to overlap, so the same tag is
        // now accepted.
        QTest::newRow("200 bytes, bad next, tag found") << bad << 0 << false << false << true << 0;
    }
    QTest::newRow("127 bytes never tagged") << tg.left(127) << -1 << false << false << false << 0;
    QTest::newRow("128 bytes of tag alone") << tg << -1 << false << false << true << 0;
    QTest::newRow("tag right after the first frame")
        << frame(kMpeg1_128) + tg << 0 << false << false << true << 0; // "TA" is no header

    // Bit-rate estimate: truncation, the tag's 128 bytes and the frame offset.
    QTest::newRow("1000000 bytes, tag") << sized(two, 1000000, tg) << 0 << true << false << true << 62000;
    QTest::newRow("1600016 bytes, offset 16") << sized(zeros(16) + two, 1600016) << 16 << true << false << false << 100000;
    // Without the tag, 1600000 bytes make exactly 100 seconds. Taking off its 128 bytes gives
    // 99.99, which is cut to 99.
    QTest::newRow("1600016 bytes, offset 16, tag") << sized(zeros(16) + two, 1600016, tg) << 16 << true << false << true << 99000;
    // The estimate needs a bit rate and an offset, not a valid header: (100000 - 10) * 8 / 128000
    // is 6.2, so 6 seconds.
    QTest::newRow("estimate after failed next check")
        << sized(zeros(10) + frame(kMpeg1_128) + kBadNext, 100000) << 10 << false << false << false << 6000;
    QTest::newRow("free format") << sized(kFreeFormat, 100000) << 0 << true << false << false << 0;
    QTest::newRow("invalid candidate bit rate -1") << sized(kBadNext, 100000) << -1 << false << false << false << 0;

    // Xing block: offsets 36/21/21/13, flags bit 0, 1152 samples a frame, halves to even.
    auto xingRow = [](const char* name, const QByteArray& header, int side, const QByteArray& magic,
                      quint32 flags, quint32 frames, bool present, int duration) {
        const QByteArray d = xingFrame(header, side, magic, flags, frames) + frame(header) + zeros(10);
        QTest::newRow(name) << d << 0 << true << present << false << duration;
    };
    // Expected when no Xing block is recognised and the estimate applies. It comes to 0, as 844
    // bytes are less than a second; what tells those rows from a found block is the 26 seconds
    // that 1000 frames would give.
    const int cbr417 = int(qint64(834 + 10) * 8 / 128000 * 1000);
    xingRow("Xing 1 stereo 1000 frames", kMpeg1_128, 36, "Xing", 0x0F, 1000, true, 26000);
    xingRow("Xing 1 mono", kMpeg1_128Mono, 21, "Xing", 0x0F, 1000, true, 26000);
    xingRow("Xing 2 stereo", kMpeg2_80, 21, "Xing", 0x01, 1000, true, 52000);
    xingRow("Xing 2 mono", kMpeg2_80Mono, 13, "Xing", 0x01, 1000, true, 52000);
    xingRow("Xing 2.5 stereo", kMpeg25_64, 21, "Xing", 0x01, 1000, true, 36000);
    xingRow("Xing 2.5 mono", kMpeg25_8kMono, 13, "Xing", 0x01, 100, true, 14000);
    xingRow("Xing 1 stereo at 21 not found", kMpeg1_128, 21, "Xing", 0x0F, 1000, false, cbr417);
    xingRow("Xing 1 mono at 36 not found", kMpeg1_128Mono, 36, "Xing", 0x0F, 1000, false, cbr417);
    xingRow("lower-case xing", kMpeg1_128, 36, "xing", 0x0F, 1000, false, cbr417);
    xingRow("Info block", kMpeg1_128, 36, "Info", 0x0F, 1000, false, cbr417);
    // A block without a frame count is still reported as present, and the duration is 0 because
    // the bit-rate estimate is not used in its place.
    xingRow("flags bit 0 clear", kMpeg1_128, 36, "Xing", 0x0E, 1000, true, 0);
    // 0x01000000 is stored as 01 00 00 00. The frame-count flag is the lowest bit of the last
    // byte, so a reader that took the bytes in the wrong order would find it set here.
    xingRow("bit 0 of the first flags byte only", kMpeg1_128, 36, "Xing", 0x01000000, 1000, true, 0);
    // 125 * 1152 / 32000 is exactly 4.5. A half goes to the even neighbour, so 4.5 gives 4 and
    // 40.5 gives 40, while 13.5 gives 14.
    xingRow("4.5 s rounds to 4", kMpeg1_32k, 36, "Xing", 1, 125, true, 4000);
    xingRow("13.5 s rounds to 14", kMpeg1_32k, 36, "Xing", 1, 375, true, 14000);
    xingRow("40.5 s rounds to 40", kMpeg1_32k, 36, "Xing", 1, 1125, true, 40000);
    xingRow("4.536 s rounds to 5", kMpeg1_32k, 36, "Xing", 1, 126, true, 5000);
    xingRow("zero frames", kMpeg1_128, 36, "Xing", 1, 0, true, 0);
    // 2^32-1 frames at 8000 Hz is far beyond an int32 of milliseconds: the largest whole second that fits.
    xingRow("frame count beyond int32", kMpeg25_8kMono, 13, "Xing", 1, 0xFFFFFFFFu, true, 2147483000);
    {
        // The Xing bytes must end before the range does.
        QByteArray d = xingFrame(kMpeg1_128, 36, "Xing", 1, 1000);
        // The block occupies bytes 36 to 47. A range of 48 bytes ends right behind it and the
        // block is ignored; with 49 it is read. Both ranges are shorter than the 417-byte frame,
        // so no next header is checked.
        QTest::newRow("Xing block ends at the range end") << d.left(48) << 0 << true << false << false << 0;
        QTest::newRow("Xing block one byte short of the end") << d.left(49) << 0 << true << true << false << 26000;
    }
    // With a Xing block the tag is still read and the estimate skipped.
    QTest::newRow("Xing and tag")
        << xingFrame(kMpeg1_128, 36, "Xing", 1, 1000) + frame(kMpeg1_128) + tg << 0 << true << true << true << 26000;
}

void TstAudioInfo::loadStream()
{
    QFETCH(QByteArray, data);
    QFETCH(int, frameOffset);
    QFETCH(bool, valid);
    QFETCH(bool, xing);
    QFETCH(bool, tagPresent);
    QFETCH(int, duration);

    TAudioInfo ai;
    ai.Duration = 123000; // must be replaced, never kept
    loadBytes(ai, data);
    QCOMPARE(ai.FrameOffset, frameOffset);
    QCOMPARE(ai.Header.Valid, valid);
    QCOMPARE(ai.XingPresent, xing);
    QCOMPARE(ai.Tag.TagPresent, tagPresent);
    QCOMPARE(ai.Duration, duration);
    if (tagPresent)
        QCOMPARE(ai.Tag.Title, std::string("Tagged"));
    if (frameOffset >= 0) {
        // The first header's bytes stay in Header even when the next check fails.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(ai.Header.HeaderBytes), 4), data.mid(frameOffset, 4));
    }
    // Stream-only load: the file fields stay as Clear left them.
    QCOMPARE(ai.FileSize, -1);
    QCOMPARE(ai.FileDate, -1);
    QCOMPARE(ai.FileAttributes, 0u);
}

// Loads one object several times to pin down which values survive into the next load. Every step
// relies on what the one before left behind, so the blocks cannot be reordered or split up.
void TstAudioInfo::staysFromEarlierLoad()
{
    TAudioInfo ai;
    const QByteArray first = xingFrame(kMpeg1_128, 36, "Xing", 1, 1000) + frame(kMpeg1_128) + tag("First");
    loadBytes(ai, first);
    QVERIFY(ai.Header.Valid && ai.XingPresent && ai.Tag.TagPresent);
    QCOMPARE(ai.Duration, 26000);

    // No sync anywhere: header bytes, tag texts stay; flags are cleared.
    loadBytes(ai, QByteArray(500, 'a'));
    QVERIFY(!ai.Header.Valid);
    QVERIFY(!ai.XingPresent);
    QVERIFY(!ai.Tag.TagPresent);
    QCOMPARE(ai.FrameOffset, -1);
    QCOMPARE(ai.Header.Bitrate, 128);
    QCOMPARE(ai.Header.VersionText(), std::string("1.0"));
    QCOMPARE(ai.Tag.Title, std::string("First"));
    // The estimate runs with the old bit rate: (500 + 1) * 8 / 128000 truncates to 0.
    QCOMPARE(ai.Duration, 0);

    // Last sync candidate of this file replaces the header's bytes, Valid false.
    loadBytes(ai, QByteArray("\x00\xFF\xF9\x90\x00", 5) + zeros(50));
    QVERIFY(!ai.Header.Valid);
    // 0xF9 is 111 11 00 1 in binary: sync, version, layer and protection. Layer bits 00 are
    // reserved, hence the placeholder text and the bit rate of -1.
    QCOMPARE(ai.Header.LayerText(), std::string("?!!"));
    QCOMPARE(ai.Header.Bitrate, -1);

    // Clear keeps Duration, SearchLimit and the header's and tag's contents.
    ai.Duration = 7000;
    ai.SearchLimit = 500;
    ai.Clear();
    QCOMPARE(ai.Duration, 7000);
    QCOMPARE(ai.SearchLimit, 500);
    QCOMPARE(ai.FrameOffset, -1);
    QCOMPARE(ai.FileSize, -1);
    QCOMPARE(ai.FileDate, -1);
    QCOMPARE(ai.FileAttributes, 0u);
    QCOMPARE(ai.Tag.Title, std::string("First"));
    QCOMPARE(ai.Header.Bitrate, -1);
}

void TstAudioInfo::streamRange()
{
    // Junk full of headers before the start position is not looked at.
    QByteArray junk;
    // These are valid MPEG 2.5 headers, so a search that began at the start of the stream would
    // stop at once. The offset of 7 and the 44100 Hz below show that it began at the stream's
    // current position and that offsets count from there.
    for (int i = 0; i < 13; ++i)
        junk += kMpeg25_64;
    const QByteArray body = zeros(7) + frame(kMpeg1_128) + frame(kMpeg1_128) + zeros(300) + tag("Ranged");
    const QByteArray after("trailing bytes past the range");
    const std::string all = (junk + body + after).toStdString();

    // Count past the end is cut to what the stream holds.
    {
        std::istringstream s(all);
        s.seekg(junk.size());
        TAudioInfo ai;
        ai.LoadFromStream(s, INT32_MAX);
        QCOMPARE(ai.FrameOffset, 7);
        QVERIFY(ai.Header.Valid);
        QCOMPARE(ai.Header.SampleRate, 44100);
        QVERIFY(!ai.Tag.TagPresent); // the range ends in the trailing bytes
        QCOMPARE(ai.Duration, int(qint64(body.size() + after.size() - 7) * 8 / 128000 * 1000));
    }
    // Count ending at the tag: the tag is found at Start + Count - 128.
    {
        std::istringstream s(all);
        s.seekg(junk.size());
        TAudioInfo ai;
        ai.LoadFromStream(s, std::int32_t(body.size()));
        QCOMPARE(ai.FrameOffset, 7);
        QVERIFY(ai.Tag.TagPresent);
        QCOMPARE(ai.Tag.Title, std::string("Ranged"));
    }
    // A negative or zero Count reads nothing.
    for (std::int32_t count : {0, -1, INT32_MIN}) {
        std::istringstream s(all);
        TAudioInfo ai;
        ai.LoadFromStream(s, count);
        QCOMPARE(ai.FrameOffset, -1);
        QVERIFY(!ai.Header.Valid);
        QVERIFY(!ai.Tag.TagPresent);
        QCOMPARE(ai.Duration, 0);
    }
    // A start past the end of the stream: an empty range.
    {
        std::istringstream s(all);
        s.seekg(0, std::ios_base::end);
        TAudioInfo ai;
        ai.LoadFromStream(s, 1000);
        QCOMPARE(ai.FrameOffset, -1);
    }
}

void TstAudioInfo::searchLimit()
{
    const QByteArray two = frame(kMpeg1_128) + frame(kMpeg1_128) + zeros(10);
    struct Case { int limit; int at; int expected; };
    // The limit is tested before each window, and a window is then read whole. A limit of 1 still
    // examines 128 bytes and 252 is exactly two windows, which makes 124 and 248 the last offsets
    // found. A limit of 0 or less reads no window at all.
    const Case cases[] = {
        {128, 124, 124}, {128, 125, -1}, {252, 248, 248}, {252, 249, -1}, {0, 0, -1}, {-5, 0, -1}, {1, 0, 0},
    };
    for (const Case& c : cases) {
        TAudioInfo ai;
        ai.SearchLimit = c.limit;
        loadBytes(ai, zeros(c.at) + two);
        QVERIFY2(ai.FrameOffset == c.expected,
                 qPrintable(QString("limit %1 at %2: got %3").arg(c.limit).arg(c.at).arg(ai.FrameOffset)));
    }
}

void TstAudioInfo::bytesRead()
{
    // Worst case: header at the last examined offset, next check, Xing and tag reads.
    const QByteArray worst = zeros(10292) + xingFrame(kMpeg1_128, 36, "Xing", 1, 10) + frame(kMpeg1_128)
        + zeros(50000) + tag("T");
    // No header at all in a long file: the search gives up after 10296 bytes.
    const QByteArray none = QByteArray(200000, 'x') + tag("T");
    struct Case { const QByteArray* data; qint64 expected; };
    // The header at 10292 takes the whole search of 10296 bytes, then 4 for the next header, 12
    // for the Xing block and 128 for the tag. Without a header only the search and the tag are
    // read.
    const Case cases[] = {{&worst, 10296 + 4 + 12 + 128}, {&none, 10296 + 128}};
    for (const Case& c : cases) {
        // The stream does not own its buffer. Declaring buf first makes it outlive s.
        CountingBuf buf(std::string(c.data->constData(), std::size_t(c.data->size())));
        std::istream s(&buf);
        TAudioInfo ai;
        ai.LoadFromStream(s, std::int32_t(c.data->size()));
        QVERIFY(ai.Tag.TagPresent);
        QCOMPARE(qint64(buf.bytesRead), c.expected);
    }
}

void TstAudioInfo::shortReadThrows()
{
    // Cut during the search, the next-header check and the tag read.
    const QByteArray data = zeros(2000) + xingFrame(kMpeg1_128, 36, "Xing", 1, 10) + frame(kMpeg1_128) + zeros(3000);
    // The first frame starts at 2000, so its next header is at 2417 and finds no byte left with
    // that cut. The data is 5834 bytes long, so the last 128 begin at 5706, past the cut of 5000.
    for (std::streamsize cut : {1000, 2417, 5000}) {
        ShrunkBuf buf(std::string(data.constData(), std::size_t(data.size())), cut);
        std::istream s(&buf);
        TAudioInfo ai;
        bool threw = false;
        try {
            ai.LoadFromStream(s, 100000);
        } catch (const orlix::EReadError&) {
            threw = true;
        }
        QVERIFY2(threw, qPrintable(QString::number(cut)));
    }
    static_assert(std::is_base_of_v<std::runtime_error, orlix::EReadError>);
}

void TstAudioInfo::emptyFile()
{
    const QString path = m_dir.filePath("empty.mp3");
    QVERIFY(writeFile(path, {}));
    TAudioInfo ai;
    // Set to show that an empty file is really loaded: the duration becomes 0, whereas a blank
    // name leaves it alone. The size is 0 here and not the -1 of a cleared object.
    ai.Duration = 5000;
    ai.LoadFromFile(path.toStdString());
    QCOMPARE(ai.FrameOffset, -1);
    QVERIFY(!ai.Header.Valid);
    QVERIFY(!ai.Tag.TagPresent);
    QCOMPARE(ai.Duration, 0);
    QCOMPARE(ai.FileSize, 0);
}

void TstAudioInfo::blankNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("blanks") << QByteArray("    ");
    QTest::newRow("controls") << QByteArray(" \t\r\n\x01\x1f ");
}

void TstAudioInfo::blankNames()
{
    QFETCH(QByteArray, name);
    const QString path = m_dir.filePath("blank.mp3");
    QVERIFY(writeFile(path, xingFrame(kMpeg1_128, 36, "Xing", 1, 1000) + frame(kMpeg1_128) + tag("Kept")));
    TAudioInfo ai;
    ai.LoadFromFile(path.toStdString());
    QCOMPARE(ai.Duration, 26000);
    QVERIFY(ai.FileSize > 0);

    // A name of blanks and control characters is not an error: nothing is thrown and the object is
    // cleared. Clear keeps the duration and the tag texts, so both still hold the values of the
    // earlier load.
    ai.LoadFromFile(name.toStdString());
    QCOMPARE(ai.FileSize, -1);
    QCOMPARE(ai.FileDate, -1);
    QCOMPARE(ai.FileAttributes, 0u);
    QCOMPARE(ai.FrameOffset, -1);
    QVERIFY(!ai.Header.Valid);
    QVERIFY(!ai.XingPresent);
    QVERIFY(!ai.Tag.TagPresent);
    QCOMPARE(ai.Duration, 26000);
    QCOMPARE(ai.Tag.Title, std::string("Kept"));
}

void TstAudioInfo::failedOpen_data()
{
    QTest::addColumn<QByteArray>("name");
    const QByteArray dir = QFile::encodeName(m_dir.path());
    QTest::newRow("missing") << dir + "/missing.mp3";
    QTest::newRow("directory") << dir;
    QTest::newRow("fifo") << dir + "/fifo";
    QTest::newRow("character device") << QByteArray("/dev/null");
    QTest::newRow("dangling link") << dir + "/dangling";
    QTest::newRow("link to directory") << dir + "/dirlink";
    // The 14 bytes are "/real.mp3", a zero and ".txt". System calls would stop at the zero and
    // open real.mp3, which exists by then, so the name has to be refused before it gets that far.
    QTest::newRow("embedded zero byte") << dir + QByteArray("/real.mp3\0.txt", 14);
    // A single byte above the ASCII range must not count as blank, so this is a failed open and
    // not a silent clear.
    QTest::newRow("high byte name") << QByteArray("\xa0");
}

void TstAudioInfo::failedOpen()
{
    QFETCH(QByteArray, name);
    const QByteArray dir = QFile::encodeName(m_dir.path());
    // This runs for every row in the same directory, so each special file is made only once; a
    // second mkfifo or symlink would fail. The links are tested with isSymLink because exists
    // follows a link and would report the dangling one as missing.
    if (!QFile::exists(m_dir.filePath("fifo")))
        QCOMPARE(mkfifo((dir + "/fifo").constData(), 0644), 0);
    if (!QFileInfo(m_dir.filePath("dangling")).isSymLink())
        QCOMPARE(symlink((dir + "/nowhere").constData(), (dir + "/dangling").constData()), 0);
    if (!QFileInfo(m_dir.filePath("dirlink")).isSymLink())
        QCOMPARE(symlink(dir.constData(), (dir + "/dirlink").constData()), 0);
    QVERIFY(writeFile(m_dir.filePath("real.mp3"), frame(kMpeg1_128) + frame(kMpeg1_128) + tag("Earlier")));

    TAudioInfo ai;
    ai.LoadFromFile((dir + "/real.mp3").toStdString());
    QVERIFY(ai.Header.Valid && ai.Tag.TagPresent);
    const int duration = ai.Duration;

    QElapsedTimer timer;
    timer.start();
    bool threw = false;
    try {
        // Catching std::runtime_error and then casting checks two things at once: the type thrown
        // is EFOpenError, and handlers for the standard base class receive it.
        ai.LoadFromFile(name.toStdString());
    } catch (const std::runtime_error& e) {
        threw = dynamic_cast<const orlix::EFOpenError*>(&e) != nullptr;
    }
    QVERIFY(threw);
    QVERIFY(timer.elapsed() < 5000); // never waits on a FIFO or device
    QCOMPARE(ai.FileSize, -1);
    QCOMPARE(ai.FileDate, -1);
    QCOMPARE(ai.FileAttributes, 0u);
    QCOMPARE(ai.FrameOffset, -1);
    QVERIFY(!ai.Header.Valid);
    QVERIFY(!ai.Tag.TagPresent);
    QCOMPARE(ai.Duration, duration);
    QCOMPARE(ai.Tag.Title, std::string("Earlier"));
}

void TstAudioInfo::nameNotTrimmedForOpening()
{
    const QString path = m_dir.filePath("song.mp3");
    QVERIFY(writeFile(path, frame(kMpeg1_128) + frame(kMpeg1_128)));
    const std::string name = path.toStdString();
    TAudioInfo ai;
    // These two must come before the file with the trailing blank is written below, or the first
    // name would exist and open.
    QVERIFY_THROWS_EXCEPTION(orlix::EFOpenError, ai.LoadFromFile(name + " "));
    QVERIFY_THROWS_EXCEPTION(orlix::EFOpenError, ai.LoadFromFile(" " + name));

    // A name that really ends in a blank is opened as given.
    QVERIFY(writeFile(path + " ", frame(kMpeg1_128) + frame(kMpeg1_128) + zeros(1000)));
    ai.LoadFromFile(name + " ");
    QCOMPARE(ai.FileSize, 1834);

    // A link to a regular file is fine.
    const QString link = m_dir.filePath("link.mp3");
    QVERIFY(QFile::link(path, link));
    ai.LoadFromFile(link.toStdString());
    QVERIFY(ai.Header.Valid);
    QCOMPARE(ai.FileSize, 834);
}

void TstAudioInfo::fileDateAndAttributes()
{
    const QString path = m_dir.filePath("dated.mp3");
    QVERIFY(writeFile(path, frame(kMpeg1_128) + frame(kMpeg1_128)));
    const QByteArray native = QFile::encodeName(path);
    // Sets the mode explicitly so that the comparison with S_IFREG | 0640 does not depend on the
    // umask of the process.
    QCOMPARE(chmod(native.constData(), 0640), 0);

    struct Case { int y, mo, d, h, mi, s; std::int32_t expected; };
    const Case cases[] = {
        {2020, 5, 17, 13, 45, 31, expectedDos(2020, 5, 17, 13, 45, 30)},
        {1980, 1, 1, 0, 0, 0, expectedDos(1980, 1, 1, 0, 0, 0)},
        {2099, 12, 31, 23, 59, 59, expectedDos(2099, 12, 31, 23, 59, 58)}, // upper half: negative int32
        {1975, 6, 1, 12, 0, 0, -1},
    };
    for (const Case& c : cases) {
        QVERIFY(setLocalMtime(path, c.y, c.mo, c.d, c.h, c.mi, c.s));
        TAudioInfo ai;
        ai.LoadFromFile(path.toStdString());
        QVERIFY2(ai.FileDate == c.expected, qPrintable(QString("year %1: got %2").arg(c.y).arg(ai.FileDate)));
        QCOMPARE(ai.FileAttributes, quint32(S_IFREG | 0640));
        QCOMPARE(ai.FileSize, 834);
    }
}

void TstAudioInfo::largeFile()
{
    // A sparse file just over 2 GB: the first 2 GB - 1 bytes are the range.
    const QString path = m_dir.filePath("large.mp3");
    // Kept as qint64 because limit + 4096 and the multiplication by 8 further down both exceed an
    // int.
    const qint64 limit = INT32_MAX;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(frame(kMpeg1_128) + frame(kMpeg1_128)) == 834);
        if (!f.resize(limit + 4096))
            QSKIP("no room for a sparse 2 GB file");
        // One tag ends exactly at the 2 GB - 1 limit and the other at the real end of the file.
        // Which title is found shows where the range was taken to end.
        QVERIFY(f.seek(limit - 128));
        QVERIFY(f.write(tag("Inside")) == 128);
        QVERIFY(f.seek(limit + 4096 - 128));
        QVERIFY(f.write(tag("Outside")) == 128);
    }
    TAudioInfo ai;
    ai.LoadFromFile(path.toStdString());
    // Removed before the comparisons, since a failing one leaves the function at once and the file
    // would stay for the tests that follow.
    QFile::remove(path);
    QCOMPARE(ai.FileSize, INT32_MAX);
    QVERIFY(ai.Header.Valid);
    QVERIFY(ai.Tag.TagPresent);
    QCOMPARE(ai.Tag.Title, std::string("Inside"));
    // 2147483519 * 8 / 128000 gives 134217 whole seconds, and 134217000 milliseconds still fit an
    // int32.
    QCOMPARE(ai.Duration, int((limit - 128) * 8 / 128000 * 1000));
}

void TstAudioInfo::realFiles_data()
{
    QTest::addColumn<QStringList>("lameArgs");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("sideOffset"); // 0: no Xing block expected
    QTest::addColumn<bool>("tagged");
    const QStringList tagArgs{"--id3v1-only", "--tt", "A Title", "--ta", "An Artist", "--tl", "Album",
                              "--ty", "1999", "--tc", "Remark", "--tn", "7", "--tg", "Rock"};
    // With a constant bit rate lame labels its first-frame block "Info" and not "Xing", so these
    // rows expect none. The -t option of the last row leaves the block out altogether.
    QTest::newRow("cbr 128") << QStringList{"-b", "128"} << 44100 << 2 << 1 << 1 << 0 << false;
    QTest::newRow("cbr 128 tagged") << (QStringList{"-b", "128"} + tagArgs) << 44100 << 2 << 1 << 1 << 0 << true;
    QTest::newRow("vbr stereo") << QStringList{"-V", "2"} << 44100 << 2 << 1 << 1 << 36 << false;
    QTest::newRow("vbr stereo tagged") << (QStringList{"-V", "2"} + tagArgs) << 44100 << 2 << 1 << 1 << 36 << true;
    QTest::newRow("vbr mono") << QStringList{"-V", "2"} << 44100 << 1 << 1 << 3 << 21 << false;
    QTest::newRow("vbr mpeg 2 stereo") << QStringList{"-V", "2", "-m", "s"} << 22050 << 2 << 2 << 0 << 21 << false;
    QTest::newRow("vbr mpeg 2 mono") << QStringList{"-V", "2"} << 16000 << 1 << 2 << 3 << 13 << false;
    QTest::newRow("vbr mpeg 2.5 mono") << QStringList{"-V", "2"} << 8000 << 1 << 3 << 3 << 13 << false;
    QTest::newRow("vbr without Xing") << QStringList{"-V", "2", "-t"} << 44100 << 2 << 1 << 1 << 0 << false;
}

void TstAudioInfo::realFiles()
{
    QFETCH(QStringList, lameArgs);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, version);
    QFETCH(int, mode);
    QFETCH(int, sideOffset);
    QFETCH(bool, tagged);

    const QString mp3 = orlixtest::makeMp3(m_dir.path(), QTest::currentDataTag(), 2.0, lameArgs, {"sine", "440"},
                                           rate, channels);
    QVERIFY2(!mp3.isEmpty(), "sox or lame failed");
    const QByteArray bytes = orlixtest::readFile(mp3);

    TAudioInfo ai;
    ai.LoadFromFile(QFile::encodeName(mp3).toStdString());
    QCOMPARE(ai.FileSize, int(bytes.size()));
    QCOMPARE(ai.FrameOffset, 0);
    QVERIFY(ai.Header.Valid);
    QCOMPARE(ai.Header.Version, version);
    QCOMPARE(ai.Header.Layer(), 3);
    QCOMPARE(ai.Header.SampleRate, rate);
    QCOMPARE(ai.Header.Mode(), mode);
    QCOMPARE(ai.XingPresent, sideOffset != 0);
    QCOMPARE(ai.Tag.TagPresent, tagged);
    QVERIFY(ai.FileDate != -1);
    QCOMPARE(ai.FileAttributes & S_IFMT, quint32(S_IFREG));

    if (sideOffset) {
        QCOMPARE(bytes.mid(sideOffset, 4), QByteArray("Xing"));
        // The frame count follows 4 bytes of magic and 4 of flags. Reading it from the file keeps
        // the expectation independent of the encoder's exact number of frames.
        const quint32 frames = bigEndian(bytes, sideOffset + 8);
        QCOMPARE(ai.Duration, int(std::nearbyint(1152.0 * frames / rate)) * 1000);
    } else {
        // The frame offset is missing from this formula because it was checked to be 0 above.
        const qint64 audio = bytes.size() - (tagged ? 128 : 0);
        QCOMPARE(ai.Duration, int(audio * 8 / ai.Header.BitrateBps() * 1000));
    }
    // The variable-rate row without a Xing block is left out: its estimate rests on the first
    // frame's bit rate alone, which need not represent the file.
    if (version == 1 && (sideOffset || lameArgs.contains("-b"))) // two seconds of tone
        QVERIFY2(ai.Duration >= 2000 && ai.Duration <= 3000, qPrintable(QString::number(ai.Duration)));

    if (tagged) {
        QCOMPARE(ai.Tag.Title, std::string("A Title"));
        QCOMPARE(ai.Tag.Artist, std::string("An Artist"));
        QCOMPARE(ai.Tag.Album, std::string("Album"));
        QCOMPARE(ai.Tag.Year, std::string("1999"));
        QCOMPARE(ai.Tag.Comment, std::string("Remark"));
        // An ID3v1.1 tag keeps the track number in the last byte of the comment field after a zero
        // byte, so a track of 7 goes together with IsVersion10 being false.
        QCOMPARE(ai.Tag.Track, 7);
        QVERIFY(!ai.Tag.IsVersion10);
        QCOMPARE(ai.Tag.Genre, 17);
        QCOMPARE(ai.Tag.GenreName, std::string("Rock"));
    }

    // An ID3v2 tag in front moves the first frame back by its size. (No title: lame writes it
    // in UTF-16, and the FF FE byte-order mark reads as a Layer I header.)
    if (!tagged && sideOffset == 36) {
        const QString v2 = orlixtest::makeMp3(m_dir.path(), "id3v2", 2.0, lameArgs + QStringList{"--id3v2-only"});
        QVERIFY(!v2.isEmpty());
        const QByteArray b2 = orlixtest::readFile(v2);
        QCOMPARE(b2.left(3), QByteArray("ID3"));
        // The size field holds 7 bits in each byte and does not count the 10-byte tag header.
        // Bytes 00 00 02 01 would mean 2 * 128 + 1 = 257, which puts the first frame at 267.
        const int v2Size = 10 + (quint8(b2[6]) << 21 | quint8(b2[7]) << 14 | quint8(b2[8]) << 7 | quint8(b2[9]));
        TAudioInfo a2;
        a2.LoadFromFile(QFile::encodeName(v2).toStdString());
        QCOMPARE(a2.FrameOffset, v2Size);
        QVERIFY(a2.Header.Valid);
        QVERIFY(a2.XingPresent);
        QVERIFY(!a2.Tag.TagPresent);
    }
}

// Supplies a main that needs no display. The moc output has to be included here because the
// Q_OBJECT class is declared in a source file, and the slots are found through its meta-object.
QTEST_GUILESS_MAIN(TstAudioInfo)
#include "tst_audioinfo.moc"
