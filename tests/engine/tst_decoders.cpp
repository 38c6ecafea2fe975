// The FLAC, Ogg Vorbis, Opus and WAV/AIFF decoders over real files made at
// test time by sox, flac, oggenc and opusenc; their reference decodes by
// flac, oggdec, opusdec and sox; and the same files damaged.
#include "EngineHarness.h"
#include "engine/FlacDecoder.h"
#include "engine/Formats.h"
#include "engine/Mpg123Input.h"
#include "engine/OpusDecoder.h"
#include "engine/VorbisDecoder.h"
#include "engine/WavDecoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <sys/stat.h>

using namespace enginetest;
using orlixtest::run;

namespace {

// Selects the decoder under test, the encoder that makes its files and the tool that gives the
// reference decode. Wav stands for AIFF rows too, as WavDecoder takes both.
enum class Kind { Flac, Vorbis, Opus, Wav };

// The caller owns a fresh, unopened decoder.
std::unique_ptr<orlix::Decoder> decoderFor(Kind k)
{
    switch (k) {
    case Kind::Flac: return std::make_unique<orlix::FlacDecoder>();
    case Kind::Vorbis: return std::make_unique<orlix::VorbisDecoder>();
    case Kind::Opus: return std::make_unique<orlix::OpusDecoder>();
    // Wav leaves the switch for the return below it, so every path returns a decoder and there is
    // no default to hide an enumerator added later.
    case Kind::Wav: break;
    }
    return std::make_unique<orlix::WavDecoder>();
}

// A tone (or whatever `synth` makes) of exactly `frames` frames by sox.
// encoding: "" signed integer, "float" floating point.
QString makeSource(const QString& path, qint64 frames, int rate, int channels, int bits,
                   const QStringList& synth = {"sine", "1000"}, const QString& encoding = {})
{
    // The rate and channels given to the null input too, or sox makes the
    // samples at its own rate and resamples them.
    const QStringList format{"-r", QString::number(rate), "-c", QString::number(channels)};
    // Repeatable mode: sox's random numbers come out the same in each run, so the noise sources do
    // not vary between runs.
    QStringList args{"-R"};
    // sox applies options to the file named after them: the rate and channels before -n describe
    // the null input, the bit depth behind it belongs to the output file.
    args << format << "-n" << format << "-b" << QString::number(bits);
    if (encoding == "float")
        args << "-e"
             << "floating-point";
    // The "s" suffix makes the length a count of samples rather than seconds, which is what lets
    // the tests compare lengths exactly. The gain of -6 dB brings a full-scale tone to about
    // 0.501, the level decodeTone looks for between 0.4 and 0.6.
    args << path << "synth" << QString::number(frames) + "s" << synth << "gain"
         << "-6";
    // An empty name stands for failure, so callers check isEmpty() before they use the path.
    return run("sox", args) ? path : QString();
}

// The source encoded into the format: FLAC and WAV keep its bits.
// Each Ogg stream gets a serial of its own, so that two joined make a chain.
QString encode(Kind k, const QString& wav, const QString& out)
{
    // Lives as long as the process, so serials do not repeat across tests. The first stream gets
    // 1001. Two links of a chain with one serial could not be told apart as separate streams.
    static int serial = 1000;
    const QString s = QString::number(++serial);
    switch (k) {
    case Kind::Flac: return run("flac", {"-s", "-f", "-o", out, wav}) ? out : QString();
    case Kind::Vorbis: return run("oggenc", {"-Q", "-q", "4", "-s", s, "-o", out, wav}) ? out : QString();
    // opusenc takes the input first and the output last; flac and oggenc name the output with -o.
    case Kind::Opus: return run("opusenc", {"--quiet", "--serial", s, wav, out}) ? out : QString();
    case Kind::Wav: break;
    }
    // The source already is the wanted file. Handing sox one path as both input and output would
    // overwrite the samples while they are read.
    if (out == wav)
        return wav;
    // sox picks the container from the suffix, so the same call makes an AIFF file from an output
    // named .aiff.
    return run("sox", {wav, out}) ? out : QString();
}

// Everything the decoder gives, read in uneven chunks; bounded, so that a
// decoder that never ends fails instead of hanging.
Pcm decodeAll(orlix::Decoder& d, bool* rateChanged = nullptr, std::size_t chunk = 1777)
{
    Pcm out;
    // Two floats a frame: the decoders hand out interleaved stereo whatever the file's channel
    // count, and read() counts in frames.
    std::vector<float> buf(chunk * 2);
    // Ten seconds of slack over the promised length, counted at 8000 Hz or more. A stream of 4410
    // frames at 44100 Hz may run to 445410 frames before the loop gives up, which leaves room for
    // a test to see a surplus and report it.
    const std::int64_t bound = d.lengthSamples() + 10 * std::max<long>(d.rate(), 8000);
    int idle = 0;
    for (;;) {
        bool end = false, changed = false;
        const std::size_t got = d.read(buf.data(), chunk, &end, &changed);
        // Appended before the flags are looked at, since the read that reports the end may still
        // carry the last frames.
        orlixtest::appendS16(out, buf.data(), got * 2);
        // Kept once set, so a caller learns of a change in any read. It is only ever raised here:
        // the caller must start it at false.
        if (rateChanged)
            *rateChanged = *rateChanged || changed;
        // A change of rate ends the collection as the end does, because samples of two rates
        // cannot share one buffer.
        if (end || changed || static_cast<std::int64_t>(out.size() / 2) > bound)
            break;
        // Counts empty reads in a row. One read with samples sets it back to 0, so a decoder may
        // pause for a while, but 1001 empty reads without an end stop the loop.
        idle = got ? 0 : idle + 1;
        if (idle > 1000)
            break;
    }
    return out;
}

// Pcm holds interleaved stereo, so a frame is two entries.
std::int64_t frames(const Pcm& p)
{
    return static_cast<std::int64_t>(p.size() / 2);
}

// Upward zero crossings of one channel a second: the pitch.
double pitch(const Pcm& p, int channel, int rate)
{
    // A tone crosses zero upwards once a period. For 1000 Hz over 66187 frames at 44100 Hz that is
    // 1500 crossings, and 1500 * 44100 / 66187 gives 999.4. The error is at most about a period
    // over the whole length, which the callers' margins allow for.
    long crossings = 0;
    // Starts at the channel's second sample, as each is compared with the one two entries before
    // it, its predecessor in the same channel.
    for (std::size_t i = static_cast<std::size_t>(channel) + 2; i < p.size(); i += 2)
        if (p[i - 2] < 0 && p[i] >= 0)
            ++crossings;
    // An empty decode gives pitch 0 and so fails the caller's check instead of dividing by zero.
    return p.empty() ? 0 : crossings * double(rate) / frames(p);
}

// Raw little-endian signed samples of `bits` into S16 stereo, rounded as
// the decoders must: to nearest, clamped; mono doubled.
Pcm rawToStereo16(const QByteArray& raw, int bits, int channels)
{
    const int bytes = bits / 8;
    // Whole samples only; odd bytes at the end are dropped here, and an incomplete last frame by
    // the loop's condition.
    const qsizetype n = raw.size() / bytes;
    Pcm out;
    const auto* p = reinterpret_cast<const unsigned char*>(raw.constData());
    for (qsizetype i = 0; i + channels <= n; i += channels)
        for (int c = 0; c < 2; ++c) {
            // For mono, min(c, 0) takes the one channel twice. With more than two channels this
            // would take the first two and mix nothing, so it is a reference for mono and stereo
            // only.
            const unsigned char* s = p + (i + std::min(c, channels - 1)) * bytes;
            std::int64_t v = 0;
            // From the highest byte down, since the samples are little-endian.
            for (int b = bytes - 1; b >= 0; --b)
                v = (v << 8) | s[b];
            // Sign extension by hand, as v is wider than the sample: 16 bits of 0xFFFF read as
            // 65535, and less 65536 that is -1.
            if (v & (std::int64_t{1} << (bits - 1)))
                v -= std::int64_t{1} << bits;
            // Adds half an output step, then shifts. For 24 bits that is (v + 128) >> 8: 127 gives
            // 0 and 128 gives 1. The largest value, 8388607, rounds up to 32768 and needs the
            // clamp to stay at 32767. Samples of 16 bits or fewer pass unscaled.
            if (bits > 16)
                v = std::clamp<std::int64_t>((v + (std::int64_t{1} << (bits - 17))) >> (bits - 16), -32768, 32767);
            out.push_back(static_cast<std::int16_t>(v));
        }
    return out;
}

// The lowest `bytes` bytes of v, low byte first: 0x1234 in two bytes is 34 12. Higher bits are cut
// off without notice, so the width must fit the field.
QByteArray le(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// A WAV header as written by hand: any field may lie.
QByteArray wavHeader(int channels, quint32 rate, int bits, quint32 dataBytes, int format = 1)
{
    // Bytes in one frame over all channels: 4 for 16-bit stereo, 128 for 64 channels of 16 bits.
    const int align = channels * bits / 8;
    // Always 44 bytes, with the samples left for the caller to append, so dataBytes need not match
    // what follows. The RIFF size counts all behind its own 8 bytes, hence the 36. It is 32-bit
    // arithmetic: a claim of 0xFFFFFFFF wraps to a RIFF size of 35.
    return "RIFF" + le(dataBytes + 36, 4) + "WAVEfmt " + le(16, 4) + le(format, 2) + le(channels, 2) + le(rate, 4)
        + le(rate * align, 4) + le(align, 2) + le(bits, 2) + "data" + le(dataBytes, 4);
}

// True only when every byte was taken. Empty input succeeds too and leaves an empty file, which
// the "empty" rows rely on.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Ogg pages: their places, and the checksum each carries.
struct OggPage {
    // Offset of the page in the file and its full length, header and segment table included. The
    // length comes from the page's own table, so on a cut file it can reach past the end.
    qsizetype at, size;
    bool header; // granule position 0: the codec's headers
};
// Walks from page to page by the sizes they state, without checking checksums. It stops at the
// first place that does not start with "OggS" or has no room for a whole page header.
QList<OggPage> oggPages(const QByteArray& b)
{
    QList<OggPage> pages;
    qsizetype at = 0;
    while (at + 27 <= b.size() && b.mid(at, 4) == "OggS") {
        // Byte 26 counts the segments. Their sizes follow at byte 27, one byte each, and add up to
        // the body.
        const int segments = static_cast<unsigned char>(b[at + 26]);
        if (at + 27 + segments > b.size())
            break;
        qsizetype body = 0;
        for (int i = 0; i < segments; ++i)
            body += static_cast<unsigned char>(b[at + 27 + i]);
        // Bytes 6 to 13 hold the granule position. A first Vorbis page with a single segment of 30
        // bytes has the size 27 + 1 + 30 = 58, so the next page starts at offset 58.
        pages.append({at, 27 + segments + body, b.mid(at + 6, 8) == QByteArray(8, '\0')});
        at += 27 + segments + body;
    }
    return pages;
}
// Writes a matching checksum into an edited page. Without it an Ogg reader drops the page as
// corrupt, and the edit never gets to the codec.
void fixOggCrc(QByteArray& b, const OggPage& page)
{
    // Ogg computes the checksum with its own four bytes taken as zero, so they must be cleared
    // before the loop.
    for (int i = 22; i < 26; ++i)
        b[page.at + i] = 0;
    quint32 crc = 0;
    for (qsizetype i = page.at; i < page.at + page.size && i < b.size(); ++i) {
        // The Ogg CRC takes the high bit first and starts at 0, with no final inversion. The
        // common zlib CRC-32 shares the polynomial but gives other values and cannot stand in for
        // it.
        crc ^= quint32(static_cast<unsigned char>(b[i])) << 24;
        for (int k = 0; k < 8; ++k)
            crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    // Stored low byte first, at bytes 22 to 25 of the page.
    for (int i = 0; i < 4; ++i)
        b[page.at + 22 + i] = char((crc >> (8 * i)) & 0xFF);
}

// Where a FLAC file's frames start: behind its metadata blocks.
qsizetype flacAudioStart(const QByteArray& b)
{
    // Skips the four bytes "fLaC". The data must be a FLAC file that starts with them, with no tag
    // in front; this is not checked.
    qsizetype at = 4;
    for (;;) {
        const auto h = reinterpret_cast<const unsigned char*>(b.constData() + at);
        // A block header is 4 bytes: the top bit of the first marks the last block, and the other
        // three hold the body's length, high byte first. A STREAMINFO of 34 bytes at offset 4 puts
        // the next block at 42.
        const qsizetype len = (qsizetype(h[1]) << 16) | (h[2] << 8) | h[3];
        const bool last = h[0] & 0x80;
        at += 4 + len;
        if (last || at >= b.size())
            return at;
    }
}

// The fixed seed gives the same bytes in each run, so a failure on junk can be repeated.
QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QRandomGenerator g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(g.bounded(256));
    return b;
}

// The largest step from one sample to the next in a range of frames, over
// both channels.
int maxStep(const Pcm& p, std::int64_t from, std::int64_t to)
{
    int m = 0;
    // Begins at frame 1 at the earliest, since each frame is compared with the one before it. `to`
    // is exclusive and may lie past the end.
    for (std::int64_t i = std::max<std::int64_t>(from, 1); i < to && i < frames(p); ++i)
        for (int c = 0; c < 2; ++c)
            m = std::max(
                m, std::abs(p[static_cast<std::size_t>(i * 2 + c)] - p[static_cast<std::size_t>((i - 1) * 2 + c)]));
    return m;
}

} // namespace

// QFETCH and addColumn pass values through QVariant, which needs the type registered. The macro
// has to stand outside the unnamed namespace and ahead of the first use.
Q_DECLARE_METATYPE(Kind)

class TestDecoders : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    // All tests share this one directory, which is removed with the test object. A file stays for
    // later tests and rows, and one written under the same name replaces it.
    QString path(const QString& name) const { return tmp_.filePath(name); }
    // Makes a file name of a row's tag: "flac 16 44.1k stereo" becomes flac_16_44.1k_stereo. The
    // slash has to go or it would name a subfolder. Rows with the same tag in two tests share
    // their files, so each test writes its own before reading.
    QString sourceName(const char* tag) const { return path(QString(tag).replace(' ', '_').replace('/', '_')); }

private slots:
    // Qt Test runs each _data slot to build a table and then calls the slot of the same name once
    // a row. The pairs are tied together by name alone.
    void sniff_data();
    void sniff();
    void sniffFile();
    void refused_data();
    void refused();
    void decodeTone_data();
    void decodeTone();
    void downmix_data();
    void downmix();
    void matchesReference_data();
    void matchesReference();
    void gapless_data();
    void gapless();
    void chains_data();
    void chains();
    void damaged_data();
    void damaged();
    void mpegNeverPastItsLength_data();
    void mpegNeverPastItsLength();
};

// ---- The kind by content ----------------------------------------------

void TestDecoders::sniff_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("format");
    using F = orlix::AudioFormat;
    // An MPEG 1 layer III frame header, 128 kbit/s 44.1 kHz: 417 bytes a frame.
    const QByteArray frame = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(413, '\x55');
    // The size in an ID3v2 header leaves out the header's own 10 bytes: 0x14 is 20 bytes of body,
    // so the audio behind this tag starts at offset 30.
    const QByteArray id3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x14", 10) + QByteArray(20, '\0');
    // The start of an Ogg page: 26 bytes, then one segment, 30 bytes long, so the packet's
    // signature lands at offset 28. The explicit lengths are needed because a plain literal would
    // end at its first zero byte.
    const QByteArray ogg = QByteArray("OggS\0\x02", 6) + QByteArray(20, '\0') + QByteArray("\x01\x1e", 2);
    QTest::newRow("flac") << QByteArray("fLaC\0\0\0\x22", 8) << int(F::Flac);
    QTest::newRow("id3v2 before flac") << id3 + "fLaC\0\0\0\x22" << int(F::Flac);
    // Flag 0x10 announces a footer of 10 bytes that the tag's size does not count. The stream
    // starts at 10 + 4 + 10 = 24; leaving the footer out would look for it at 14, on "3DI".
    QTest::newRow("id3v2.4 with footer before flac") << QByteArray("ID3\x04\x00\x10\x00\x00\x00\x04", 10) + "abcd"
            + QByteArray("3DI\x04\x00\x10\x00\x00\x00\x04", 10)
            + "fLaC" << int(F::Flac);
    QTest::newRow("vorbis") << ogg + "\x01vorbis" << int(F::Vorbis);
    QTest::newRow("opus") << ogg + "OpusHead" << int(F::Opus);
    // The literal is split because a hex escape takes as many hex digits as follow: "\x7FFLAC"
    // would swallow the F. The same goes for "AIFF" and "ftyp" behind \x20 below.
    QTest::newRow("ogg flac is not ours") << ogg
            + "\x7F"
              "FLAC" << int(F::Unknown);
    QTest::newRow("wav") << QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16) << int(F::Wav);
    QTest::newRow("rf64") << QByteArray("RF64\xFF\xFF\xFF\xFFWAVEds64", 16) << int(F::Wav);
    QTest::newRow("bw64") << QByteArray("BW64\xFF\xFF\xFF\xFFWAVEds64", 16) << int(F::Wav);
    QTest::newRow("riff but not wave") << QByteArray("RIFF\x24\0\0\0AVI LIST", 16) << int(F::Unknown);
    QTest::newRow("aiff") << QByteArray("FORM\0\0\0\x20"
                                        "AIFFCOMM",
                                        16)
                          << int(F::Aiff);
    QTest::newRow("aifc") << QByteArray("FORM\0\0\0\x20"
                                        "AIFCFVER",
                                        16)
                          << int(F::Aiff);
    QTest::newRow("mp4") << QByteArray("\0\0\0\x20"
                                       "ftypM4A \0\0\0\0",
                                       16)
                         << int(F::Mp4);
    // Two frames in a row, so that a second header stands exactly where the first frame ends, at
    // byte 417.
    QTest::newRow("mp3") << frame + frame << int(F::Mpeg);
    QTest::newRow("id3v2 before mp3") << id3 + frame + frame << int(F::Mpeg);
    QTest::newRow("mp3 behind 1 KB of zeros") << QByteArray(1000, '\0') + frame + frame << int(F::Mpeg);
    // The header at offset 1000 is valid, but 417 bytes on there are zeros where the next header
    // should be. A single match is not enough to call a file MPEG, as chance bytes can look like
    // one.
    QTest::newRow("a lone sync behind zeros")
        << QByteArray(1000, '\0') + frame + QByteArray(500, '\0') << int(F::Unknown);
    // In 0xEB the two version bits are 01, which the MPEG header reserves; the sync bits in front
    // of them are all set.
    QTest::newRow("reserved MPEG version")
        << QByteArray("\xFF\xEB\x90\x64", 4) + QByteArray(1000, '\0') << int(F::Unknown);
    // 0xF in the upper half of the third byte is the bitrate index that the format forbids.
    QTest::newRow("bad bitrate index") << QByteArray("\xFF\xFB\xF0\x64", 4) + QByteArray(1000, '\0') << int(F::Unknown);
    QTest::newRow("text") << QByteArray("#EXTM3U\nsong.mp3\n") << int(F::Unknown);
    // No 0xFF is left in the junk, so no MPEG sync can turn up in it by chance and make the row
    // fail.
    QTest::newRow("junk") << randomBytes(4096, 7).replace('\xFF', '\x01') << int(F::Unknown);
    QTest::newRow("empty") << QByteArray() << int(F::Unknown);
    QTest::newRow("a tag and nothing") << id3 << int(F::Unknown);
    // The tag claims 127 * 128 + 127 = 16383 bytes, so the "fLaC" at offset 10 is part of the
    // tag's body and must not count as a signature.
    QTest::newRow("a tag longer than the head")
        << QByteArray("ID3\x03\x00\x00\x00\x00\x7F\x7F", 10) + "fLaC" << int(F::Unknown);
}

void TestDecoders::sniff()
{
    QFETCH(QByteArray, head);
    QFETCH(int, format);
    // Compared as int so that a failure prints both values.
    QCOMPARE(int(orlix::sniffFormat(reinterpret_cast<const unsigned char*>(head.constData()),
                                    static_cast<std::size_t>(head.size()))),
             format);
}

void TestDecoders::sniffFile()
{
    using F = orlix::AudioFormat;
    const QString wav = makeSource(path("s.wav"), 4410, 44100, 2, 16);
    QVERIFY(!wav.isEmpty());
    // A FLAC named .mp3 is FLAC; behind an ID3v2 tag larger than the first
    // 64 KiB too.
    QVERIFY(!encode(Kind::Flac, wav, path("flac.mp3")).isEmpty());
    const QByteArray flac = orlixtest::readFile(path("flac.mp3"));
    // An ID3v2 size has seven bits in each byte with the top bit clear: 200000 is written as 0,
    // 12, 26, 64, which is 12 * 16384 + 26 * 128 + 64. The FLAC signature then lies at offset
    // 200010.
    const quint32 body = 200000;
    const QByteArray tag = QByteArray("ID3\x03\0\0", 6) + char((body >> 21) & 0x7F) + char((body >> 14) & 0x7F)
        + char((body >> 7) & 0x7F) + char(body & 0x7F) + QByteArray(body, '\0');
    QVERIFY(writeBytes(path("tagged.flac"), tag + flac));
    QVERIFY(!orlixtest::makeMp3(tmp_.path(), "song", 0.5).isEmpty());
    QVERIFY(writeBytes(path("junk.flac"), randomBytes(10000, 3).replace('\xFF', '\0')));
    QVERIFY(writeBytes(path("empty.wav"), {}));
    QVERIFY(QDir(tmp_.path()).mkpath("folder.ogg"));
    // Nobody writes to this FIFO, so a plain blocking open for reading would hang. The file type
    // has to be checked in a way that does not wait.
    QVERIFY(::mkfifo(path("fifo.flac").toLocal8Bit().constData(), 0600) == 0);

    // The names mislead on purpose in several rows: the answer must come from the content, and
    // `why` stays empty when a format is found.
    const struct {
        const char* name;
        F format;
        const char* why;
    } rows[] = {
        {"flac.mp3", F::Flac, ""},
        {"tagged.flac", F::Flac, ""},
        {"s.wav", F::Wav, ""},
        {"song.mp3", F::Mpeg, ""},
        {"junk.flac", F::Unknown, "not an audio file"},
        {"empty.wav", F::Unknown, "empty file"},
        {"folder.ogg", F::Unknown, "not a regular file"},
        {"fifo.flac", F::Unknown, "not a regular file"},
        {"missing.flac", F::Unknown, "no such file"},
    };
    // `why` is new for each row, so a reason left from the row before cannot pass for this one's.
    for (const auto& r : rows) {
        std::string why;
        const F got = orlix::sniffFile(path(r.name).toStdString(), &why);
        QVERIFY2(got == r.format, r.name);
        QCOMPARE(QString::fromStdString(why), QString(r.why));
    }
    // The decoder for each kind; none yet for MP4.
    QVERIFY(dynamic_cast<orlix::FlacDecoder*>(orlix::makeDecoder(F::Flac).get()));
    // Only the type is looked at: the decoder is a temporary that is destroyed at the end of the
    // statement.
    QVERIFY(dynamic_cast<orlix::VorbisDecoder*>(orlix::makeDecoder(F::Vorbis).get()));
    QVERIFY(dynamic_cast<orlix::OpusDecoder*>(orlix::makeDecoder(F::Opus).get()));
    QVERIFY(dynamic_cast<orlix::WavDecoder*>(orlix::makeDecoder(F::Wav).get()));
    QVERIFY(dynamic_cast<orlix::WavDecoder*>(orlix::makeDecoder(F::Aiff).get()));
    QVERIFY(dynamic_cast<orlix::Mpg123Input*>(orlix::makeDecoder(F::Mpeg).get()));
    // No decoder means a null pointer, so callers of makeDecoder must test for it.
    QVERIFY(!orlix::makeDecoder(F::Mp4));
    QVERIFY(!orlix::makeDecoder(F::Unknown));
    // The tagged FLAC plays from its first sample.
    orlix::FlacDecoder d;
    // Sniffing past a tag is not enough; the decoder has to skip the same 200010 bytes by itself.
    QVERIFY2(d.open(path("tagged.flac").toStdString()), d.error().c_str());
    QCOMPARE(d.lengthSamples(), 4410);
    QCOMPARE(frames(decodeAll(d)), 4410);
}

// ---- What each decoder refuses, and why -------------------------------

void TestDecoders::refused_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("why");
    const struct {
        const char* name;
        Kind kind;
    } kinds[] = {{"flac", Kind::Flac}, {"vorbis", Kind::Vorbis}, {"opus", Kind::Opus}, {"wav", Kind::Wav}};
    // The same five bad inputs for each kind, so that the decoders agree on the wording of the
    // reasons for missing, special and empty files.
    for (const auto& k : kinds) {
        QTest::addRow("%s: missing", k.name) << k.kind << "missing"
                                             << "no such file";
        QTest::addRow("%s: fifo", k.name) << k.kind << "fifo"
                                          << "not a regular file";
        QTest::addRow("%s: folder", k.name) << k.kind << "folder"
                                            << "not a regular file";
        QTest::addRow("%s: empty", k.name) << k.kind << "empty"
                                           << "empty file";
        // An empty `why` asks for some reason without fixing its words.
        QTest::addRow("%s: an mp3", k.name) << k.kind << "song.mp3"
                                            << "";
    }
    QTest::newRow("flac: a wav") << Kind::Flac << "s.wav"
                                 << "not a FLAC stream";
    QTest::newRow("vorbis: an opus") << Kind::Vorbis << "s.opus"
                                     << "not an Ogg Vorbis stream";
    QTest::newRow("opus: a vorbis") << Kind::Opus << "s.ogg"
                                    << "not an Ogg Opus stream";
    QTest::newRow("wav: a flac") << Kind::Wav << "s.flac"
                                 << "not a WAV or AIFF file";
    QTest::newRow("wav: an ogg") << Kind::Wav << "s.ogg"
                                 << "not a WAV or AIFF file";
    // Found by fuzzing: libsndfile's own Ogg reader kept memory of this one.
    QTest::newRow("wav: a broken ogg") << Kind::Wav << "broken.ogg"
                                       << "not a WAV or AIFF file";
    // Millions of empty structures in front of the audio: refused at a
    // bound, quickly, and saying why.
    QTest::newRow("flac: 2 000 000 padding blocks") << Kind::Flac << "padded.flac"
                                                    << "unsupported: more than 100000 metadata blocks";
    QTest::newRow("wav: 2 000 000 JUNK chunks before its data") << Kind::Wav << "junk.wav"
                                                                << "";
}

void TestDecoders::refused()
{
    QFETCH(Kind, kind);
    QFETCH(QString, file);
    QFETCH(QString, why);
    // The first row makes the files and later rows find them. Making them again would fail at
    // mkfifo, which refuses a name that exists.
    if (!QFile::exists(path("s.flac"))) {
        const QString wav = makeSource(path("s.wav"), 48000, 48000, 2, 16);
        QVERIFY(!encode(Kind::Flac, wav, path("s.flac")).isEmpty());
        QVERIFY(!encode(Kind::Vorbis, wav, path("s.ogg")).isEmpty());
        QVERIFY(!encode(Kind::Opus, wav, path("s.opus")).isEmpty());
        QVERIFY(!orlixtest::makeMp3(tmp_.path(), "song", 0.5).isEmpty());
        QVERIFY(writeBytes(path("empty"), {}));
        const QByteArray ogg = orlixtest::readFile(path("s.ogg"));
        // The whole first page, 58 bytes, then only the 27 fixed bytes of the second page's
        // header. Random bytes stand where its segment table should be, so its sizes are junk
        // while "OggS" is still in place.
        QVERIFY(writeBytes(path("broken.ogg"), ogg.left(58) + ogg.mid(58, 27) + randomBytes(300, 5)));
        QVERIFY(QDir(tmp_.path()).mkpath("folder"));
        QVERIFY(::mkfifo(path("fifo").toLocal8Bit().constData(), 0600) == 0);
        const QByteArray flac = orlixtest::readFile(path("s.flac"));
        const qsizetype audio = flacAudioStart(flac);
        QByteArray blocks = flac.left(audio);
        // Clears the last-block flag in every original metadata block, walking by the stated
        // lengths. With the flag left set a decoder would take the padding added behind it for
        // audio.
        for (qsizetype at = 4; at < audio; at += 4 + ((uchar(blocks[at + 1]) << 16) | (uchar(blocks[at + 2]) << 8)
                                                       | uchar(blocks[at + 3])))
            blocks[at] = char(blocks[at] & 0x7F);
        // A padding block of length 0 is four bytes, type 1. The final one carries 0x80 as well,
        // so the metadata ends properly in front of the audio and only the number of blocks is out
        // of the ordinary.
        QVERIFY(writeBytes(path("padded.flac"), blocks + QByteArray("\1\0\0\0", 4).repeated(1999999)
                                                    + QByteArray("\x81\0\0\0", 4) + flac.mid(audio)));
        const QByteArray pcm = QByteArray(4000, '\0');
        const QByteArray header = wavHeader(2, 44100, 16, quint32(pcm.size()));
        // An empty chunk is an 8-byte header with size 0, so two million of them take 16 MB.
        const QByteArray junk = QByteArray("JUNK\0\0\0\0", 8).repeated(2000000);
        // Offset 36 is where the fmt chunk ends and the data chunk begins, so all the junk has to
        // be passed before any samples are found.
        QByteArray junkWav = header.left(36) + junk + header.mid(36) + pcm;
        // The RIFF size must take in the junk, or the data chunk would lie outside the form and
        // the file could be refused for that instead.
        junkWav.replace(4, 4, le(quint32(junkWav.size() - 8), 4));
        QVERIFY(writeBytes(path("junk.wav"), junkWav));
    }
    auto d = decoderFor(kind);
    QElapsedTimer t;
    // Started after the files are made, so only the open is timed.
    t.start();
    QVERIFY(!d->open(path(file).toStdString()));
    QVERIFY(t.elapsed() < 5000); // a FIFO with no writer never holds it
    QVERIFY(!d->isOpen());
    QVERIFY(!d->error().empty());
    if (!why.isEmpty())
        QCOMPARE(QString::fromStdString(d->error()), why);
    // A decoder that refused its file still answers read() with 0 frames and the end set, so a
    // play loop on it stops at once.
    bool end = false, changed = false;
    float buf[64];
    QCOMPARE(d->read(buf, 16, &end, &changed), std::size_t(0));
    QVERIFY(end);
}

// ---- Whole decodes: length, pitch, level, stream info -----------------

void TestDecoders::decodeTone_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("format");
    QTest::newRow("flac 16 44.1k stereo") << Kind::Flac << 44100 << 2 << 16 << ""
                                          << "flac"
                                          << "FLAC";
    QTest::newRow("flac 16 48k mono") << Kind::Flac << 48000 << 1 << 16 << ""
                                      << "flac"
                                      << "FLAC";
    QTest::newRow("flac 24 96k stereo") << Kind::Flac << 96000 << 2 << 24 << ""
                                        << "flac"
                                        << "FLAC";
    QTest::newRow("flac 24 192k stereo") << Kind::Flac << 192000 << 2 << 24 << ""
                                         << "flac"
                                         << "FLAC";
    QTest::newRow("flac 16 44.1k 5.1") << Kind::Flac << 44100 << 6 << 16 << ""
                                       << "flac"
                                       << "FLAC";
    QTest::newRow("flac 8 22.05k mono") << Kind::Flac << 22050 << 1 << 8 << ""
                                        << "flac"
                                        << "FLAC";
    QTest::newRow("vorbis 44.1k stereo") << Kind::Vorbis << 44100 << 2 << 16 << ""
                                         << "ogg"
                                         << "OGG VORBIS";
    QTest::newRow("vorbis 48k mono") << Kind::Vorbis << 48000 << 1 << 16 << ""
                                     << "ogg"
                                     << "OGG VORBIS";
    QTest::newRow("vorbis 44.1k 5.1") << Kind::Vorbis << 44100 << 6 << 16 << ""
                                      << "ogg"
                                      << "OGG VORBIS";
    QTest::newRow("opus stereo") << Kind::Opus << 48000 << 2 << 16 << ""
                                 << "opus"
                                 << "OPUS";
    QTest::newRow("opus mono") << Kind::Opus << 48000 << 1 << 16 << ""
                               << "opus"
                               << "OPUS";
    QTest::newRow("opus 5.1") << Kind::Opus << 48000 << 6 << 16 << ""
                              << "opus"
                              << "OPUS";
    QTest::newRow("wav 8") << Kind::Wav << 44100 << 2 << 8 << ""
                           << "wav"
                           << "WAV";
    QTest::newRow("wav 16 mono") << Kind::Wav << 48000 << 1 << 16 << ""
                                 << "wav"
                                 << "WAV";
    QTest::newRow("wav 24") << Kind::Wav << 96000 << 2 << 24 << ""
                            << "wav"
                            << "WAV";
    QTest::newRow("wav 32") << Kind::Wav << 44100 << 2 << 32 << ""
                            << "wav"
                            << "WAV";
    QTest::newRow("wav float") << Kind::Wav << 44100 << 2 << 32 << "float"
                               << "wav"
                               << "WAV";
    QTest::newRow("wav 16 5.1") << Kind::Wav << 48000 << 6 << 16 << ""
                                << "wav"
                                << "WAV";
    // The same kind as the WAV rows. Its suffix differs from the source's, so encode has sox write
    // a real AIFF file.
    QTest::newRow("aiff 16") << Kind::Wav << 44100 << 2 << 16 << ""
                             << "aiff"
                             << "AIFF";
}

void TestDecoders::decodeTone()
{
    QFETCH(Kind, kind);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(QString, encoding);
    QFETCH(QString, suffix);
    QFETCH(QString, format);
    const qint64 n = rate + rate / 2 + 37; // 1.5 s and a few samples: no frame ends there
    const QString base = sourceName(QTest::currentDataTag());
    const QString wav = makeSource(base + ".wav", n, rate, channels, bits, {"sine", "1000"}, encoding);
    QVERIFY(!wav.isEmpty());
    // For the .wav rows this is the source's own name, which encode returns as it is.
    const QString file = encode(kind, wav, base + "." + suffix);
    QVERIFY(!file.isEmpty());

    auto d = decoderFor(kind);
    QVERIFY2(d->open(file.toStdString()), d->error().c_str());
    QVERIFY(d->error().empty());
    // Opus decodes at 48 kHz whatever rate went into the encoder.
    const int outRate = kind == Kind::Opus ? 48000 : rate;
    QCOMPARE(d->rate(), long(outRate));
    // Exact for the lossy formats too: the padding that an encoder adds at either end must not be
    // counted.
    QCOMPARE(d->lengthSamples(), n);
    const orlix::StreamInfo& info = d->info();
    QCOMPARE(QString::fromStdString(info.format), format);
    QCOMPARE(info.frequency, outRate);
    QCOMPARE(info.channels, channels);
    // Vorbis and Opus store no sample size, so 0 stands for "none".
    if (kind == Kind::Flac || kind == Kind::Wav)
        QCOMPARE(info.bits, bits);
    else
        QCOMPARE(info.bits, 0);
    // The average over the file: its size over its time.
    const double kbps = QFileInfo(file).size() * 8.0 / (double(n) / outRate) / 1000.0;
    // Within 5 per cent, but not tighter than 2 kbit/s. The fixed part takes over below 40 kbit/s,
    // where rounding to whole numbers would weigh more.
    QVERIFY2(std::abs(info.bitrate - kbps) <= std::max(2.0, kbps * 0.05), qPrintable(QString::number(info.bitrate)));

    const Pcm pcm = decodeAll(*d);
    QCOMPARE(frames(pcm), n);
    // Both output channels, for a mono file as well: it must be heard on each side.
    for (int c = 0; c < 2; ++c) {
        QVERIFY2(std::abs(pitch(pcm, c, outRate) - 1000.0) < 10.0, qPrintable(QString::number(pitch(pcm, c, outRate))));
        // A -6 dB tone on every channel in phase comes out at -6 dB, the
        // downmix included.
        const double level = toneLevel(pcm, c, 1000.0, outRate) / 32768.0;
        QVERIFY2(level > 0.4 && level < 0.6, qPrintable(QString::number(level)));
    }
}

// ---- Surround to stereo: the channel order of each format --------------

void TestDecoders::downmix_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("flac") << Kind::Flac << "flac";
    QTest::newRow("vorbis") << Kind::Vorbis << "ogg";
    QTest::newRow("opus") << Kind::Opus << "opus";
    QTest::newRow("wav") << Kind::Wav << "wav";
}

void TestDecoders::downmix()
{
    QFETCH(Kind, kind);
    QFETCH(QString, suffix);
    // 5.1 in WAV order: a 500 Hz tone front left, 1500 Hz centre, 2500 Hz
    // back right, silence elsewhere. Left must hold the first two, right the
    // last two, as the ITU downmix weighs them, and nothing of the others.
    const QString base = sourceName(QTest::currentDataTag());
    const QString wav = base + ".wav";
    // synth makes six channels, and remix passes 1, 3 and 6 on while "v0" sets the volume of the
    // others to zero. In WAV order those are front left, centre and back right. Three different
    // pitches let each be traced through the downmix, even if a format stores its channels in
    // another order.
    QVERIFY(run("sox", {"-R",   "-r",    "48000", "-c",  "6",    "-n",   "-b",   "16", wav,    "synth", "1",
                        "sine", "500",   "sine",  "0",   "sine", "1500", "sine", "0",  "sine", "0",     "sine",
                        "2500", "remix", "1",     "2v0", "3",    "4v0",  "5v0",  "6",  "gain", "-1"}));
    const QString file = encode(kind, wav, base + "." + suffix);
    QVERIFY(!file.isEmpty());
    auto d = decoderFor(kind);
    QVERIFY2(d->open(file.toStdString()), d->error().c_str());
    const Pcm pcm = decodeAll(*d);
    const double l500 = toneLevel(pcm, 0, 500, 48000), r500 = toneLevel(pcm, 1, 500, 48000);
    const double l1500 = toneLevel(pcm, 0, 1500, 48000), r1500 = toneLevel(pcm, 1, 1500, 48000);
    const double l2500 = toneLevel(pcm, 0, 2500, 48000), r2500 = toneLevel(pcm, 1, 2500, 48000);
    const QString levels
        = QString("500: %1/%2 1500: %3/%4 2500: %5/%6").arg(l500).arg(r500).arg(l1500).arg(r1500).arg(l2500).arg(r2500);
    // A thirtieth is about -29.5 dB: front left must be all but absent on the right. A channel
    // order mixed up between formats would show here.
    QVERIFY2(l500 > 1000 && r500 < l500 / 30, qPrintable(levels));
    QVERIFY2(r2500 > 1000 && l2500 < r2500 / 30, qPrintable(levels));
    // The centre goes to both sides equally.
    QVERIFY2(std::abs(db(l1500 / r1500)) < 1.0, qPrintable(levels));
    // Centre and surround at -3 dB against the front.
    QVERIFY2(std::abs(db(l1500 / l500) + 3.0) < 1.5, qPrintable(levels));
    // Measured against front left, as front right is silent; both tones have the same level in the
    // source.
    QVERIFY2(std::abs(db(r2500 / l500) + 3.0) < 1.5, qPrintable(levels));
    // Full scale on all six in phase would not wrap round.
    QVERIFY(peak(pcm, 0) < 32767 && peak(pcm, 1) < 32767);
}

// ---- Sample-exact against the reference decoders; seeks ----------------

void TestDecoders::matchesReference_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("tolerance"); // LSB, for a reference that converts otherwise
    // Opus decodes from a seek with a short pre-roll and a decoder state of
    // its own: the place is exact, the samples only close for a while.
    QTest::addColumn<bool>("seekExact");
    QTest::newRow("flac 16 stereo") << Kind::Flac << 44100 << 2 << 16 << "" << 0 << true;
    QTest::newRow("flac 16 mono") << Kind::Flac << 44100 << 1 << 16 << "" << 0 << true;
    QTest::newRow("flac 24 stereo") << Kind::Flac << 96000 << 2 << 24 << "" << 0 << true;
    // Vorbis comes out in float, which oggdec rounds to 16 bits its own way.
    QTest::newRow("vorbis stereo") << Kind::Vorbis << 44100 << 2 << 16 << "" << 1 << true;
    QTest::newRow("vorbis mono") << Kind::Vorbis << 22050 << 1 << 16 << "" << 1 << true;
    QTest::newRow("opus stereo") << Kind::Opus << 48000 << 2 << 16 << "" << 1 << false;
    QTest::newRow("wav 16") << Kind::Wav << 44100 << 2 << 16 << "" << 0 << true;
    QTest::newRow("wav 24") << Kind::Wav << 48000 << 2 << 24 << "" << 0 << true;
    QTest::newRow("wav 8 mono") << Kind::Wav << 8000 << 1 << 8 << "" << 0 << true;
    // 32-bit integers pass through float's 24 bits.
    QTest::newRow("wav 32") << Kind::Wav << 44100 << 2 << 32 << "" << 1 << true;
    QTest::newRow("wav float") << Kind::Wav << 44100 << 2 << 32 << "float" << 1 << true;
}

void TestDecoders::matchesReference()
{
    QFETCH(Kind, kind);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(int, bits);
    QFETCH(QString, encoding);
    QFETCH(int, tolerance);
    QFETCH(bool, seekExact);
    // A little over three seconds, with an odd remainder so that the last codec frame is only
    // partly filled.
    const qint64 n = rate * 3 + 1234;
    const QString base = sourceName(QTest::currentDataTag());
    // A sweep rather than a steady tone: no stretch repeats another, so a decode or a seek that is
    // shifted in time differs from the reference.
    const QString wav = makeSource(base + ".wav", n, rate, channels, bits, {"sine", "300-3000"}, encoding);
    QVERIFY(!wav.isEmpty());
    const QString suffix = kind == Kind::Flac ? "flac"
        : kind == Kind::Vorbis                ? "ogg"
        : kind == Kind::Opus                  ? "opus"
                                              : "wav";
    // Giving the source as the output makes encode return it untouched, so the WAV rows test the
    // file sox wrote first.
    const QString file = encode(kind, wav, kind == Kind::Wav ? wav : base + "." + suffix);
    QVERIFY(!file.isEmpty());

    QByteArray raw;
    Pcm ref;
    const QString out = base + ".raw";
    switch (kind) {
    case Kind::Flac:
        // Headerless, signed and little-endian, the layout rawToStereo16 reads. The samples keep
        // the file's bit depth, so the rounding of 24 bits to 16 is done there and checked against
        // the decoder's.
        QVERIFY(
            run("flac", {"-d", "-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "-o", out, file}));
        ref = rawToStereo16(orlixtest::readFile(out), bits, channels);
        break;
    case Kind::Vorbis:
        // Raw output in 16 bits, with -e 0 for little-endian and -s 1 for signed samples.
        QVERIFY(run("oggdec", {"-Q", "-R", "-b", "16", "-e", "0", "-s", "1", "-o", out, file}));
        ref = rawToStereo16(orlixtest::readFile(out), 16, channels);
        break;
    case Kind::Opus:
        // Dither would add random noise to the reference and make the comparison with a tolerance
        // of 1 meaningless.
        QVERIFY(run("opusdec", {"--quiet", "--rate", "48000", "--no-dither", file, out}));
        ref = rawToStereo16(orlixtest::readFile(out), 16, 2);
        break;
    case Kind::Wav:
        // sox, without dither: 24 and 32 bits rounded to nearest.
        QVERIFY(run("sox", {file, "-D", "-b", "16", "-e", "signed-integer", "-t", "raw", out}));
        ref = rawToStereo16(orlixtest::readFile(out), 16, channels);
        break;
    }
    // Makes sure the reference itself is whole. A 44-byte header left in a stereo one, for
    // instance, would show as 11 frames too many.
    QCOMPARE(frames(ref), n);

    auto d = decoderFor(kind);
    QVERIFY2(d->open(file.toStdString()), d->error().c_str());
    const Pcm pcm = decodeAll(*d, nullptr, 4096);
    // Also keeps the comparison below within `ref`, which has just been found to hold n frames.
    QCOMPARE(frames(pcm), n);
    int worst = 0;
    std::int64_t worstAt = -1;
    for (std::size_t i = 0; i < pcm.size(); ++i) {
        const int diff = std::abs(pcm[i] - ref[i]);
        if (diff > worst) {
            worst = diff;
            worstAt = static_cast<std::int64_t>(i / 2);
        }
    }
    QVERIFY2(worst <= tolerance, qPrintable(QString("off by %1 at frame %2").arg(worst).arg(worstAt)));

    // Seeks land on the very sample: the start, a frame's edge and not,
    // the middle, the last samples; back and forth.
    for (const std::int64_t at :
         std::initializer_list<std::int64_t>{n / 2 + 123, 4096, 4095, 0, n - 1000, 1, n - 1, n / 3}) {
        QVERIFY2(d->seek(at), d->error().c_str());
        // Shortened near the end: a seek to n - 1000 leaves 1000 frames to read, and one to n - 1
        // a single frame.
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(3000, n - at));
        Pcm got;
        std::vector<float> buf(4096);
        bool end = false, changed = false;
        while (got.size() < want * 2 && !end) {
            const std::size_t k = d->read(buf.data(), 1000, &end, &changed);
            orlixtest::appendS16(got, buf.data(), k * 2);
        }
        // An exact count. A seek to n - 1 that landed one frame early would give 2 frames here
        // instead of 1.
        QCOMPARE(got.size(), want * 2);
        int off = 0;
        // Held against this decoder's own straight read, not the reference, so no tolerance is
        // needed: a seek must not change a sample.
        for (std::size_t i = 0; i < got.size(); ++i)
            off = std::max(off, std::abs(got[i] - pcm[static_cast<std::size_t>(at * 2) + i]));
        if (!seekExact) {
            // Close: the place itself right, no neighbour matching better.
            auto error = [&](long lag) {
                double e = 0;
                // The first third is passed over, as the decoder's state is still settling there.
                // The 8 frames left at the end keep i + lag inside the decoded range, so every lag
                // sums the same number of terms and the errors can be compared. Only the left
                // channel is used.
                for (std::size_t i = want / 3; i + 8 < want; ++i) {
                    const auto j = static_cast<long>(at) + static_cast<long>(i) + lag;
                    if (j >= 0 && j < frames(pcm))
                        e += std::pow(got[i * 2] - pcm[static_cast<std::size_t>(j) * 2], 2);
                }
                return e;
            };
            // If the seek had landed a frame off, the error for lag 1 or -1 would be smaller than
            // for 0. Stretches under 1000 frames, here only the one from n - 1, are too short to
            // judge.
            for (long lag : {-3L, -2L, -1L, 1L, 2L, 3L})
                QVERIFY2(want < 1000 || error(0) < error(lag),
                         qPrintable(QString("seek to %1 lands %2 off").arg(at).arg(lag)));
            // The samples need not be equal for Opus, only the place, so the check below is
            // satisfied on purpose.
            off = 0;
        }
        QVERIFY2(off == 0, qPrintable(QString("seek to %1: off by %2").arg(at).arg(off)));
    }
    // Reads of any size, one frame up, give the same samples.
    QVERIFY(d->seek(0));
    {
        Pcm got;
        std::vector<float> buf(2 * 64);
        bool end = false, changed = false;
        // The sizes run 1, 2, 3 up to 64 and then start again at 1, as 64 % 64 + 1 is 1. The
        // buffer holds exactly 64 frames.
        for (std::size_t size = 1; got.size() < 20000 && !end; size = size % 64 + 1) {
            const std::size_t k = d->read(buf.data(), size, &end, &changed);
            // A read may give fewer frames than asked for, but 0 only together with the end.
            QVERIFY(k <= size && (k > 0 || end));
            orlixtest::appendS16(got, buf.data(), k * 2);
        }
        QVERIFY(std::equal(got.begin(), got.end(), pcm.begin()));
    }
    // Past the end: nothing more, and the end said.
    QVERIFY(d->seek(n + 10));
    bool end = false, changed = false;
    float buf[64];
    QCOMPARE(d->read(buf, 16, &end, &changed), std::size_t(0));
    QVERIFY(end);
    // A negative place is refused, while one past the end was accepted just above.
    QVERIFY(!d->seek(-1));
}

// ---- One recording cut in two joins again -----------------------------

void TestDecoders::gapless_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("rate");
    QTest::newRow("flac") << Kind::Flac << 44100;
    QTest::newRow("vorbis") << Kind::Vorbis << 44100;
    QTest::newRow("opus") << Kind::Opus << 48000;
    QTest::newRow("wav") << Kind::Wav << 44100;
}

void TestDecoders::gapless()
{
    QFETCH(Kind, kind);
    QFETCH(int, rate);
    // At 44100 Hz the cut falls at 89201 and leaves 87199 frames for the second part.
    const qint64 n = rate * 4, cut = rate * 2 + 1001; // no codec frame ends at the cut
    const QString base = sourceName(QTest::currentDataTag());
    const QString whole = makeSource(base + "_whole.wav", n, rate, 2, 16, {"sine", "220-880"});
    QVERIFY(!whole.isEmpty());
    // Both parts are cut from one file by sample count, so together they hold each of its frames
    // once and their join has no gap or overlap of its own.
    QVERIFY(run("sox", {whole, base + "_a.wav", "trim", "0", QString::number(cut) + "s"}));
    QVERIFY(run("sox", {whole, base + "_b.wav", "trim", QString::number(cut) + "s"}));
    // The WAV suffix "_.wav" gives a name other than the source's, so encode has sox write a new
    // file instead of returning the part.
    const QString suffix = kind == Kind::Flac ? ".flac"
        : kind == Kind::Vorbis                ? ".ogg"
        : kind == Kind::Opus                  ? ".opus"
                                              : "_.wav";
    Pcm joined;
    std::int64_t lengths[2] = {};
    int i = 0;
    for (const char* part : {"_a", "_b"}) {
        const QString file = encode(kind, base + part + ".wav", base + part + suffix);
        QVERIFY(!file.isEmpty());
        // A new decoder for each part, so nothing carried over from the first can smooth the seam.
        auto d = decoderFor(kind);
        QVERIFY2(d->open(file.toStdString()), d->error().c_str());
        lengths[i++] = d->lengthSamples();
        const Pcm p = decodeAll(*d);
        QCOMPARE(frames(p), d->lengthSamples());
        joined.insert(joined.end(), p.begin(), p.end());
    }
    QCOMPARE(lengths[0], cut);
    QCOMPARE(lengths[1], n - cut);
    // Lossless formats must give back the source itself, bit for bit, so the seam needs no
    // separate look. The 44 bytes skipped are the header of the 16-bit WAV.
    if (kind == Kind::Flac || kind == Kind::Wav) {
        const Pcm src = rawToStereo16(orlixtest::readFile(whole).mid(44), 16, 2);
        QVERIFY(joined == src);
        return;
    }
    // No click at the seam: no larger a step there than anywhere else.
    // Opus starts each part from a fresh encoder, whose first samples are
    // a little off whoever decodes them (opusdec too): there the step must
    // be no larger than in opusdec's own join.
    const int seam = maxStep(joined, cut - 2, cut + 3);
    // The largest step away from the seam, which is the yardstick for it. Left out are 64 frames
    // on both sides of the cut, so that a click cannot raise its own limit, and 2048 frames at
    // either end, where the recording starts and stops.
    int elsewhere = std::max(maxStep(joined, 2048, cut - 64), maxStep(joined, cut + 64, n - 2048));
    if (kind == Kind::Opus) {
        QByteArray ref;
        for (const char* part : {"_a", "_b"}) {
            QVERIFY(run("opusdec",
                        {"--quiet", "--rate", "48000", "--no-dither", base + part + suffix, base + part + ".raw"}));
            ref += orlixtest::readFile(base + part + ".raw");
        }
        const Pcm refJoined = rawToStereo16(ref, 16, 2);
        QCOMPARE(frames(refJoined), n);
        // The reference's own step at the same five frames, plus 2 for rounding differences
        // between the two decoders.
        elsewhere = std::max(elsewhere, maxStep(refJoined, cut - 2, cut + 3) + 2);
    }
    QVERIFY2(seam <= elsewhere, qPrintable(QString("seam %1, elsewhere %2").arg(seam).arg(elsewhere)));
}

// ---- Chained Ogg streams ----------------------------------------------

void TestDecoders::chains_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("secondRate");
    QTest::addColumn<int>("secondChannels");
    // False when the second link cannot follow in the same output: the decoder then reports a
    // change of rate and stops after the first.
    QTest::addColumn<bool>("playsOn");
    QTest::newRow("vorbis, same rate") << Kind::Vorbis << 44100 << 2 << true;
    QTest::newRow("vorbis, stereo then mono") << Kind::Vorbis << 44100 << 1 << true;
    QTest::newRow("vorbis, another rate") << Kind::Vorbis << 48000 << 2 << false;
    QTest::newRow("opus, same rate") << Kind::Opus << 48000 << 2 << true;
    // A different input rate does not matter here, because each Opus link is decoded at 48 kHz.
    QTest::newRow("opus, stereo then mono, another input rate") << Kind::Opus << 44100 << 1 << true;
}

void TestDecoders::chains()
{
    QFETCH(Kind, kind);
    QFETCH(int, secondRate);
    QFETCH(int, secondChannels);
    QFETCH(bool, playsOn);
    const int firstRate = kind == Kind::Opus ? 48000 : 44100;
    const QString base = sourceName(QTest::currentDataTag());
    const QString suffix = kind == Kind::Opus ? ".opus" : ".ogg";
    const qint64 n1 = firstRate + 333, n2 = secondRate / 2 + 77;
    QVERIFY(!makeSource(base + "_1.wav", n1, firstRate, 2, 16, {"sine", "500"}).isEmpty());
    QVERIFY(!makeSource(base + "_2.wav", n2, secondRate, secondChannels, 16, {"sine", "700"}).isEmpty());
    // Ogg allows streams to follow each other in one file, so a chain is simply the bytes of the
    // two files in order. encode has given each its own serial.
    QByteArray chain;
    for (const char* part : {"_1", "_2"}) {
        const QString file = encode(kind, base + part + ".wav", base + part + suffix);
        QVERIFY(!file.isEmpty());
        chain += orlixtest::readFile(file);
    }
    QVERIFY(writeBytes(base + suffix, chain));
    auto d = decoderFor(kind);
    QVERIFY2(d->open((base + suffix).toStdString()), d->error().c_str());
    // The first link sets the rate for the whole file.
    QCOMPARE(d->rate(), long(firstRate));
    // Opus plays every link at 48 kHz: its second link lasts as long, in
    // 48 kHz samples.
    const qint64 second = kind == Kind::Opus ? -1 : n2;
    bool changed = false;
    const Pcm pcm = decodeAll(*d, &changed);
    QCOMPARE(changed, !playsOn);
    // The length told at the start must already count each link that will be played.
    QCOMPARE(frames(pcm), d->lengthSamples());
    if (!playsOn) {
        QCOMPARE(d->lengthSamples(), n1);
        return;
    }
    // For a 44100 Hz second link, n2 is 22127 frames, and 22127 * 48000 / 44100 gives 24083 in
    // whole numbers. Two frames either way are allowed for the rounding done in resampling.
    if (second >= 0)
        QCOMPARE(d->lengthSamples(), n1 + second);
    else
        QVERIFY(std::abs(d->lengthSamples() - (n1 + n2 * 48000 / secondRate)) <= 2);
    // Both links heard: the second's tone in its own stretch, on both sides.
    const Pcm tail(pcm.begin() + (n1 + 1000) * 2, pcm.end());
    // Measured 1000 frames into the second link, clear of the seam. Samples played at the wrong
    // rate would show as pitch: 44.1 kHz audio run at 48 kHz puts 700 Hz at 762. Checking both
    // sides covers a mono link doubled to stereo.
    QVERIFY(std::abs(pitch(tail, 0, firstRate) - 700) < 15);
    QVERIFY(std::abs(pitch(tail, 1, firstRate) - 700) < 15);
}

// ---- Damaged files: played as far as they go, or refused with a reason -

struct Damage {
    Kind kind;
    QByteArray bytes;
    int expectOpen; // 1 opens, 0 refused, -1 either
    qint64 expectLength; // when it opens; -1 any
    int expectWarnings; // damage lines logged; -1 any
};
Q_DECLARE_METATYPE(Damage)

void TestDecoders::damaged_data()
{
    QTest::addColumn<Damage>("damage");
    // Six seconds and 11 frames, so the total is no multiple of a codec's frame size and the true
    // length is easily told from a rounded one.
    const qint64 n = 44100 * 6 + 11, n48 = 48000 * 6 + 11;
    const QString base = path("dmg");
    // Noise, so that the Ogg files hold many pages, as music does.
    const QString wav = makeSource(base + ".wav", n, 44100, 2, 16, {"pinknoise"});
    const QString opusWav = makeSource(base + "48.wav", n48, 48000, 2, 16, {"pinknoise"});
    QVERIFY(!wav.isEmpty() && !opusWav.isEmpty());
    const QByteArray flac = orlixtest::readFile(encode(Kind::Flac, wav, base + ".flac"));
    const QByteArray ogg = orlixtest::readFile(encode(Kind::Vorbis, wav, base + ".ogg"));
    const QByteArray opus = orlixtest::readFile(encode(Kind::Opus, opusWav, base + ".opus"));
    const QByteArray pcm = orlixtest::readFile(wav).mid(44);
    // The size check also proves that the header was 44 bytes; a longer one would leave extra
    // bytes in front of the samples.
    QVERIFY(!flac.isEmpty() && !ogg.isEmpty() && !opus.isEmpty() && pcm.size() == n * 4);
    const QByteArray junk = randomBytes(100000, 99);

    // FLAC: STREAMINFO at bytes 8..41 (sample rate in 18..20, total in 21..25).
    const qsizetype audio = flacAudioStart(flac);
    // Each edit works on a copy, so the rows do not add up their damage.
    auto flacWith = [&](auto edit) {
        QByteArray b = flac;
        edit(b);
        return b;
    };
    // The total has 36 bits, of which the upper four share byte 21 with part of the sample size;
    // that half of the byte is kept. A total of 1 << 35 sets only bit 3 there and leaves bytes 22
    // to 25 at zero.
    auto setTotal = [](QByteArray& b, quint64 total) {
        b[21] = char((b[21] & 0xF0) | ((total >> 32) & 0x0F));
        for (int i = 0; i < 4; ++i)
            b[22 + i] = char((total >> (24 - 8 * i)) & 0xFF);
    };
    // The rate has 20 bits, high byte first, and ends in the upper half of byte 20; the lower half
    // belongs to the channels and sample size. 44100 is 0x0AC44, stored as 0A, C4 and 4 in the
    // upper half.
    auto setRate = [](QByteArray& b, quint32 rate) {
        b[18] = char(rate >> 12);
        b[19] = char(rate >> 4);
        b[20] = char(((rate & 0x0F) << 4) | (b[20] & 0x0F));
    };
    QTest::newRow("flac truncated half-way") << Damage{Kind::Flac, flac.left(flac.size() / 2), 1, -1, -1};
    QTest::newRow("flac header only") << Damage{Kind::Flac, flac.left(audio), 0, -1, -1};
    // 30 bytes end inside STREAMINFO, which runs to byte 41.
    QTest::newRow("flac cut in its header") << Damage{Kind::Flac, flac.left(30), 0, -1, -1};
    // The length has to be what the file really holds, n, not the figure in its header. The same
    // is asked where the header claims none or too few.
    QTest::newRow("flac claims 2^35 samples")
        << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setTotal(b, 1ull << 35); }), 1, n, -1};
    QTest::newRow("flac claims none") << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setTotal(b, 0); }), 1, n, 0};
    QTest::newRow("flac claims fewer") << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setTotal(b, 1000); }), 1, n,
                                                 -1};
    QTest::newRow("flac claims 2 G samples, holds 1 kB")
        << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setTotal(b, 1ull << 31); }).left(audio + 1024), -1, -1, -1};
    QTest::newRow("flac rate 0") << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setRate(b, 0); }), 0, -1, -1};
    QTest::newRow("flac rate 1 MHz") << Damage{Kind::Flac, flacWith([&](QByteArray& b) { setRate(b, 1000000); }), 0, -1,
                                               -1};
    // Eight bytes inverted in the middle of the audio break a frame or two. The stream must keep
    // its full length, so that what follows stays in its place, and the damage is logged in one
    // line, not one for each frame.
    QTest::newRow("flac bad crc mid-stream")
        << Damage{Kind::Flac, flacWith([&](QByteArray& b) {
                      for (qsizetype i = 0; i < 8; ++i)
                          b[audio + (b.size() - audio) / 2 + i] = char(~b[audio + (b.size() - audio) / 2 + i]);
                  }),
                  1, n, 1};
    QTest::newRow("flac junk after its header") << Damage{Kind::Flac, flac.left(audio) + junk, -1, -1, -1};
    QTest::newRow("flac junk after its end") << Damage{Kind::Flac, flac + junk, 1, n, -1};
    // The tag claims 0x0FFFFFFF bytes, some 268 million, so the stream behind its header counts as
    // part of it.
    QTest::newRow("flac an id3v2 tag that runs past the end")
        << Damage{Kind::Flac, QByteArray("ID3\x03\0\0\x7F\x7F\x7F\x7F", 10) + flac, 0, -1, -1};

    // Ogg: pages with their checksums made right again after each edit, so
    // the damage reaches the decoder.
    const QList<OggPage> pages = oggPages(ogg), opages = oggPages(opus);
    // The row that drops or spoils a page takes one from the middle, which is only a fair test
    // when enough audio pages lie around it.
    QVERIFY2(pages.size() > 10 && opages.size() > 6, qPrintable(QString("%1 %2").arg(pages.size()).arg(opages.size())));
    // End of the last header page, which is where the audio starts. A file cut there has complete
    // codec headers and no samples.
    auto headerEnd = [](const QList<OggPage>& ps) {
        qsizetype end = 0;
        for (const OggPage& p : ps)
            if (p.header)
                end = p.at + p.size;
        return end;
    };
    // Index of the first page behind the headers, or the number of pages when there are no others.
    auto firstAudio = [](const QList<OggPage>& ps) {
        int i = 0;
        while (i < ps.size() && ps[i].header)
            ++i;
        return i;
    };
    // Changes one byte at an offset counted from the start of the page's body, behind the 27 fixed
    // bytes and the segment table. The file comes by value, so the original stays as it was.
    auto oggWith = [](QByteArray b, const OggPage& page, qsizetype offset, char value) {
        b[page.at + 27 + static_cast<unsigned char>(b[page.at + 26]) + offset] = value;
        fixOggCrc(b, page);
        return b;
    };
    // No checksum needs mending, as the other pages are unchanged. The loss shows only as a gap in
    // their sequence numbers.
    auto withoutPage
        = [](const QByteArray& b, const OggPage& page) { return b.left(page.at) + b.mid(page.at + page.size); };
    // As oggWith, for a 32-bit field, low byte first as both codecs' headers store it.
    auto setU32 = [](QByteArray b, const OggPage& page, qsizetype offset, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[page.at + 27 + static_cast<unsigned char>(b[page.at + 26]) + offset + i] = char((v >> (8 * i)) & 0xFF);
        fixOggCrc(b, page);
        return b;
    };
    // Vorbis identification header: channels at 11, rate at 12..15.
    const int mid = static_cast<int>((firstAudio(pages) + pages.size()) / 2);
    // Half-way between the first audio page and the last, so there is audio on both sides of the
    // damage.
    const int omid = static_cast<int>((firstAudio(opages) + opages.size()) / 2);
    const qsizetype headers = headerEnd(pages), oheaders = headerEnd(opages);
    QTest::newRow("vorbis truncated half-way") << Damage{Kind::Vorbis, ogg.left(ogg.size() / 2), 1, -1, -1};
    QTest::newRow("vorbis header only") << Damage{Kind::Vorbis, ogg.left(headers), -1, -1, -1};
    // 100 bytes reach into the second page, so the identification header is whole and the ones
    // behind it are not.
    QTest::newRow("vorbis cut in its header") << Damage{Kind::Vorbis, ogg.left(100), 0, -1, -1};
    QTest::newRow("vorbis zero channels") << Damage{Kind::Vorbis, oggWith(ogg, pages[0], 11, 0), 0, -1, -1};
    QTest::newRow("vorbis 64 channels") << Damage{Kind::Vorbis, oggWith(ogg, pages[0], 11, 64), -1, -1, -1};
    QTest::newRow("vorbis rate 0") << Damage{Kind::Vorbis, setU32(ogg, pages[0], 12, 0), 0, -1, -1};
    QTest::newRow("vorbis rate 10 MHz") << Damage{Kind::Vorbis, setU32(ogg, pages[0], 12, 10000000), 0, -1, -1};
    // The length stays n, as the last page still carries the final position, and the decode must
    // fill it in spite of the lost audio. The gap is logged once.
    QTest::newRow("vorbis a page missing") << Damage{Kind::Vorbis, withoutPage(ogg, pages[mid]), 1, n, 1};
    // Found by fuzzing: libvorbisfile keeps a few bytes of a chain whose
    // later link is no Vorbis (tools/sanitizers.supp).
    QTest::newRow("vorbis chained to an opus link") << Damage{Kind::Vorbis, ogg + opus, -1, -1, -1};
    QTest::newRow("vorbis junk after its headers") << Damage{Kind::Vorbis, ogg.left(headers) + junk, -1, -1, -1};
    QTest::newRow("vorbis junk in a page") << Damage{
        Kind::Vorbis,
        [&] {
            QByteArray b = ogg;
            const OggPage& p = pages[mid];
            // The page header, segment table and first 10 bytes of the body are left alone. With
            // the checksum mended the Ogg layer accepts the page, and the codec itself gets the
            // junk packets.
            for (qsizetype i = p.at + 27 + static_cast<unsigned char>(b[p.at + 26]) + 10; i < p.at + p.size; ++i)
                b[i] = junk[i % junk.size()];
            fixOggCrc(b, p);
            return b;
        }(),
        1, n, -1};

    // OpusHead: channels at 9, pre-skip at 10..11, input rate at 12..15.
    QTest::newRow("opus truncated half-way") << Damage{Kind::Opus, opus.left(opus.size() / 2), 1, -1, -1};
    QTest::newRow("opus header only") << Damage{Kind::Opus, opus.left(oheaders), -1, -1, -1};
    // A first page with a 19-byte OpusHead is 47 bytes long, so 40 bytes end inside it.
    QTest::newRow("opus cut in its header") << Damage{Kind::Opus, opus.left(40), 0, -1, -1};
    QTest::newRow("opus zero channels") << Damage{Kind::Opus, oggWith(opus, opages[0], 9, 0), 0, -1, -1};
    QTest::newRow("opus 64 channels") << Damage{Kind::Opus, oggWith(opus, opages[0], 9, 64), 0, -1, -1};
    // The input rate in OpusHead only tells what the encoder was given. Decoding does not depend
    // on it, so even a senseless value must change neither the length nor the log.
    QTest::newRow("opus input rate 10 MHz") << Damage{Kind::Opus, setU32(opus, opages[0], 12, 10000000), 1, n48, 0};
    QTest::newRow("opus a page missing") << Damage{Kind::Opus, withoutPage(opus, opages[omid]), 1, n48, 1};
    QTest::newRow("opus junk after its headers") << Damage{Kind::Opus, opus.left(oheaders) + junk, -1, -1, -1};

    // WAV headers written by hand.
    const QByteArray body = pcm.left(4000);
    // Half of the samples is 529222 bytes, or 132305 frames and two bytes over. The incomplete
    // frame is not counted, which matches n / 2 in whole numbers.
    QTest::newRow("wav truncated half-way") << Damage{
        Kind::Wav, (wavHeader(2, 44100, 16, quint32(pcm.size())) + pcm).left(44 + pcm.size() / 2), 1, n / 2, -1};
    // 4001 bytes hold 1000 frames of 4 bytes; the odd byte is dropped.
    QTest::newRow("wav truncated mid-frame")
        << Damage{Kind::Wav, wavHeader(2, 44100, 16, quint32(pcm.size())) + pcm.left(4001), 1, 1000, -1};
    QTest::newRow("wav header only") << Damage{Kind::Wav, wavHeader(2, 44100, 16, 0), 0, -1, -1};
    // The length follows the bytes that are there: 1024 / 4 is 256 frames.
    QTest::newRow("wav claims 2 GB, holds 1 kB")
        << Damage{Kind::Wav, wavHeader(2, 44100, 16, 0x7FFFFFF0u) + pcm.left(1024), 1, 256, -1};
    QTest::newRow("wav claims 4 GB") << Damage{Kind::Wav, wavHeader(2, 44100, 16, 0xFFFFFFFFu) + body, 1, 1000, -1};
    QTest::newRow("wav zero channels") << Damage{Kind::Wav, wavHeader(0, 44100, 16, 4000) + body, 0, -1, -1};
    QTest::newRow("wav rate 0") << Damage{Kind::Wav, wavHeader(2, 0, 16, 4000) + body, 0, -1, -1};
    QTest::newRow("wav rate 10 MHz") << Damage{Kind::Wav, wavHeader(2, 10000000, 16, 4000) + body, 0, -1, -1};
    // 64 channels of 16 bits make 128 bytes a frame, and 4096 / 128 is 32 frames. With the next
    // row this pins the limit: 64 channels open and 65 are refused, though that file is just as
    // consistent.
    QTest::newRow("wav 64 channels") << Damage{Kind::Wav, wavHeader(64, 44100, 16, 4096) + pcm.left(4096), 1, 32, -1};
    QTest::newRow("wav 65 channels") << Damage{Kind::Wav, wavHeader(65, 44100, 16, 4160) + pcm.left(4160), 0, -1, -1};
    QTest::newRow("wav 12 bits a sample") << Damage{Kind::Wav, wavHeader(2, 44100, 12, 4000) + body, -1, -1, -1};
    QTest::newRow("wav an unknown codec") << Damage{Kind::Wav, wavHeader(2, 44100, 16, 4000, 0x1234) + body, 0, -1, -1};
    // Any bytes are valid PCM, so junk plays as noise: 100000 / 4 is 25000 frames.
    QTest::newRow("wav junk after its header")
        << Damage{Kind::Wav, wavHeader(2, 44100, 16, 100000) + junk, 1, 25000, -1};
    QTest::newRow("wav junk for a header") << Damage{Kind::Wav, "RIFF" + junk, 0, -1, -1};
}

void TestDecoders::damaged()
{
    QFETCH(Damage, damage);
    const QString file = sourceName(QTest::currentDataTag()) + ".bin";
    QVERIFY(writeBytes(file, damage.bytes));
    // Set up before the open, so that lines logged during it are counted too.
    EngineLog log;
    auto d = decoderFor(damage.kind);
    const bool opened = d->open(file.toStdString());
    // With -1 both outcomes are accepted, but the checks that follow still apply: a refusal needs
    // a reason, and an opened file a length that it keeps to.
    if (damage.expectOpen >= 0)
        QVERIFY2(opened == bool(damage.expectOpen), opened ? "opened" : d->error().c_str());
    if (!opened) {
        QVERIFY(!d->error().empty());
        return;
    }
    QVERIFY(d->lengthSamples() > 0);
    if (damage.expectLength >= 0)
        QCOMPARE(d->lengthSamples(), damage.expectLength);
    // Read to the end: finite, and never more than the length said.
    const Pcm pcm = decodeAll(*d);
    QVERIFY2(frames(pcm) <= d->lengthSamples(),
             qPrintable(QString("%1 of %2").arg(frames(pcm)).arg(d->lengthSamples())));
    // Where the length is known the decode must fill it exactly, neither short nor long.
    if (damage.expectLength >= 0)
        QCOMPARE(frames(pcm), damage.expectLength);
    // Counted after one straight read and before the seek, since reading the damage a second time
    // could log it again.
    if (damage.expectWarnings >= 0)
        QVERIFY2(log.lines.size() == damage.expectWarnings, qPrintable(log.lines.join(" | ")));
    // And a seek somewhere, then on to the end again.
    if (d->seek(d->lengthSamples() / 3))
        QVERIFY(frames(decodeAll(*d)) <= d->lengthSamples() - d->lengthSamples() / 3);
}

// libmpg123 counts a damaged stream's length from its frame headers, and
// its decode can disagree: the song still ends at the length it was given,
// read through or after a seek.
void TestDecoders::mpegNeverPastItsLength_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Found by fuzzing: two frame headers' worth of bytes.
    QTest::newRow("two headers, no audio")
        << QByteArray::fromHex("ffff0200afffff0000fff40000");
    const QString wav = makeSource(path("mpeg.wav"), 44100 * 2, 44100, 2, 16, {"pinknoise"});
    QVERIFY(!wav.isEmpty() && run("lame", {"--quiet", "-b", "128", wav, path("mpeg.mp3")}));
    QByteArray mp3 = orlixtest::readFile(path("mpeg.mp3"));
    QVERIFY(mp3.size() > 20000);
    QTest::newRow("whole") << mp3;
    const QByteArray junk = randomBytes(3000, 11);
    // The junk replaces as many bytes as it has, so the file keeps its size. The check for more
    // than 20000 bytes above makes sure that 3000 of them fit behind the middle.
    QTest::newRow("junk over its middle") << mp3.left(mp3.size() / 2) + junk + mp3.mid(mp3.size() / 2 + junk.size());
}

void TestDecoders::mpegNeverPastItsLength()
{
    QFETCH(QByteArray, bytes);
    const QString file = sourceName(QTest::currentDataTag()) + ".mp3";
    QVERIFY(writeBytes(file, bytes));
    EngineLog log;
    // Used directly, as Kind has no entry for MPEG.
    orlix::Mpg123Input d;
    if (!d.open(file.toStdString()))
        return;   // refused is fine; handing out more than the length is not
    // Taken once, before any read or seek, and held as the promise that every decode below is
    // measured against.
    const qint64 length = d.lengthSamples();
    QVERIFY(length > 0);
    QVERIFY2(frames(decodeAll(d)) <= length, qPrintable(QString::number(length)));
    // From the middle, from the last frame and from the very end. Seeking to the length itself
    // must succeed and then give nothing, as length - at is 0 there.
    for (const qint64 at : {length / 2, length - 1, length}) {
        QVERIFY(d.seek(at));
        const qint64 got = frames(decodeAll(d));
        QVERIFY2(got <= length - at, qPrintable(QString("%1 after %2 of %3").arg(got).arg(at).arg(length)));
    }
}

// Runs without a GUI application, so no display is needed. The .moc include behind it is required
// because the class with Q_OBJECT is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
