/*
 * Checks the decoding of four-byte MPEG audio frame headers and the search for the first valid one
 * in a buffer. Decode is fed table rows whose expected numbers and texts cover valid, free-format
 * and invalid headers, and FindFrame is run on small buffers built around its boundary offsets.
 * Both report through a return value and also leave state in the object: Valid, the stored bytes
 * and the derived numbers. Several tests reuse one object on purpose, because input that is too
 * short or has no sync must leave that state alone, so the order of calls inside them matters.
 */
#include <QtTest>

#include <array>
#include <climits>
#include <vector>

#include "fileinfo/MpegFrameHdr.h"

using orlix::TMpegFrameHdr;
using Bytes = std::array<std::uint8_t, 4>;
// Qt Test stores row values by meta type, so the array has to be declared before it can be a
// column. The alias is needed because the comma in the array type would split the macro's
// argument.
Q_DECLARE_METATYPE(Bytes)

namespace {
QByteArray hex(const std::uint8_t* p, int n)
{
    // Comparing text makes a mismatch print readable bytes. The digits come out in lower case, so
    // expected strings must be written that way too.
    return QByteArray(reinterpret_cast<const char*>(p), n).toHex(' ');
}
} // namespace

class TstMpegFrameHdr : public QObject {
    Q_OBJECT
private slots:
    void newObject();
    void decode_data();
    void decode();
    void modeExtensionText_data();
    void modeExtensionText();
    void decodeTooShortKeepsState();
    void findFrame();
};

void TstMpegFrameHdr::newObject()
{
    const TMpegFrameHdr h;
    QCOMPARE(hex(h.HeaderBytes, 4), QByteArray("00 00 00 00"));
    QVERIFY(!h.Valid);
    // Version 0 is a starting value, not a decoding of the zero bytes: version bits 00 decode to
    // 3, as the 2.5 rows below show.
    QCOMPARE(h.Version, 0);
    QCOMPARE(h.Bitrate, 0);
    QCOMPARE(h.SampleRate, 0);
    QCOMPARE(h.FrameLength, 0);
    QCOMPARE(h.VersionText(), std::string("?!!"));
    QCOMPARE(h.LayerText(), std::string("?!!"));
    QCOMPARE(h.ModeText(), std::string("Stereo"));
    QCOMPARE(h.ModeExtensionText(), std::string());
}

void TstMpegFrameHdr::decode_data()
{
    // Each row must stream its values in the order in which the columns are added here.
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("layer");
    QTest::addColumn<int>("bitrate");
    QTest::addColumn<int>("sampleRate");
    QTest::addColumn<int>("frameLength");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("texts"); // version|layer|mode|mode extension

    // MPEG 1
    QTest::newRow("1 III 128k 44.1k") << Bytes{0xFF, 0xFB, 0x90, 0x64} << true << 1 << 3 << 128 << 44100 << 417 << 1 << "1.0|III|Joint Stereo|MS";
    QTest::newRow("1 III 128k padded") << Bytes{0xFF, 0xFB, 0x92, 0x64} << true << 1 << 3 << 128 << 44100 << 418 << 1 << "1.0|III|Joint Stereo|MS";
    QTest::newRow("1 III 320k 48k mono") << Bytes{0xFF, 0xFB, 0xE4, 0xC0} << true << 1 << 3 << 320 << 48000 << 960 << 3 << "1.0|III|Mono|";
    QTest::newRow("1 III 32k 32k dual") << Bytes{0xFF, 0xFA, 0x18, 0x80} << true << 1 << 3 << 32 << 32000 << 144 << 2 << "1.0|III|Dual|";
    QTest::newRow("1 I 448k 48k") << Bytes{0xFF, 0xFF, 0xE4, 0x00} << true << 1 << 1 << 448 << 48000 << 448 << 0 << "1.0|I|Stereo|";
    QTest::newRow("1 I 448k 48k padded") << Bytes{0xFF, 0xFF, 0xE6, 0x00} << true << 1 << 1 << 448 << 48000 << 452 << 0 << "1.0|I|Stereo|";
    QTest::newRow("1 II 384k 32k") << Bytes{0xFF, 0xFD, 0xE8, 0x00} << true << 1 << 2 << 384 << 32000 << 1728 << 0 << "1.0|II|Stereo|";
    QTest::newRow("1 II 32k 44.1k padded") << Bytes{0xFF, 0xFD, 0x12, 0x00} << true << 1 << 2 << 32 << 44100 << 105 << 0 << "1.0|II|Stereo|";
    // MPEG 2: Layer I has its own row, II and III share one; coefficients 24 and 72
    QTest::newRow("2 I 32k 22.05k") << Bytes{0xFF, 0xF7, 0x10, 0x00} << true << 2 << 1 << 32 << 22050 << 34 << 0 << "2.0|I|Stereo|";
    QTest::newRow("2 I 256k 22.05k padded") << Bytes{0xFF, 0xF7, 0xE2, 0x00} << true << 2 << 1 << 256 << 22050 << 282 << 0 << "2.0|I|Stereo|";
    QTest::newRow("2 II 160k 24k") << Bytes{0xFF, 0xF5, 0xE4, 0x00} << true << 2 << 2 << 160 << 24000 << 480 << 0 << "2.0|II|Stereo|";
    // 72 * 8000 / 16000 = 36, plus one padding byte.
    QTest::newRow("2 III 8k 16k padded") << Bytes{0xFF, 0xF3, 0x1A, 0xC0} << true << 2 << 3 << 8 << 16000 << 37 << 3 << "2.0|III|Mono|";
    // MPEG 2.5 uses the MPEG 2 rows and rates 32000, 16000, 8000
    QTest::newRow("2.5 III 64k 32k") << Bytes{0xFF, 0xE3, 0x80, 0x00} << true << 3 << 3 << 64 << 32000 << 144 << 0 << "2.5|III|Stereo|";
    QTest::newRow("2.5 III 160k 16k") << Bytes{0xFF, 0xE3, 0xE4, 0x00} << true << 3 << 3 << 160 << 16000 << 720 << 0 << "2.5|III|Stereo|";
    QTest::newRow("2.5 II 8k 8k") << Bytes{0xFF, 0xE5, 0x18, 0x00} << true << 3 << 2 << 8 << 8000 << 72 << 0 << "2.5|II|Stereo|";
    QTest::newRow("2.5 I 144k 8k") << Bytes{0xFF, 0xE7, 0x98, 0x00} << true << 3 << 1 << 144 << 8000 << 432 << 0 << "2.5|I|Stereo|";
    // free format passes; its frame length is the padding size
    QTest::newRow("free format") << Bytes{0xFF, 0xFB, 0x00, 0x00} << true << 1 << 3 << 0 << 44100 << 0 << 0 << "1.0|III|Stereo|";
    QTest::newRow("free format padded III") << Bytes{0xFF, 0xFB, 0x02, 0x00} << true << 1 << 3 << 0 << 44100 << 1 << 0 << "1.0|III|Stereo|";
    QTest::newRow("free format padded I") << Bytes{0xFF, 0xFF, 0x02, 0x00} << true << 1 << 1 << 0 << 44100 << 4 << 0 << "1.0|I|Stereo|";
    // invalid headers still decode what they can
    QTest::newRow("reserved version") << Bytes{0xFF, 0xEB, 0x90, 0x64} << false << 0 << 3 << -1 << -1 << 0 << 1 << "?!!|III|Joint Stereo|MS";
    // The -1 bit rate still goes through the formula: 144 * -1000 / 44100 = -3.27, cut towards
    // zero to -3. FrameLength therefore means nothing unless Valid is true.
    QTest::newRow("reserved layer") << Bytes{0xFF, 0xF9, 0x90, 0x00} << false << 1 << 0 << -1 << 44100 << -3 << 0 << "1.0|?!!|Stereo|";
    QTest::newRow("bit-rate index 15") << Bytes{0xFF, 0xFB, 0xF0, 0x00} << false << 1 << 3 << -1 << 44100 << -3 << 0 << "1.0|III|Stereo|";
    QTest::newRow("sampling index 3") << Bytes{0xFF, 0xFB, 0x9C, 0x00} << false << 1 << 3 << 128 << -1 << 0 << 0 << "1.0|III|Stereo|";
    QTest::newRow("no sync b0") << Bytes{0xFE, 0xFB, 0x90, 0x00} << false << 1 << 3 << 128 << 44100 << 417 << 0 << "1.0|III|Stereo|";
    // 0xDB differs from 0xFB only in the lowest of the three sync bits in this byte, so version
    // and layer decode as usual and the sync test alone rejects the header.
    QTest::newRow("no sync b1") << Bytes{0xFF, 0xDB, 0x90, 0x00} << false << 1 << 3 << 128 << 44100 << 417 << 0 << "1.0|III|Stereo|";
    // protection, private, copyright, original and emphasis bits are ignored
    QTest::newRow("flag bits ignored") << Bytes{0xFF, 0xFA, 0x91, 0x0F} << true << 1 << 3 << 128 << 44100 << 417 << 0 << "1.0|III|Stereo|";
}

void TstMpegFrameHdr::decode()
{
    QFETCH(Bytes, bytes);
    QFETCH(bool, valid);
    QFETCH(int, version);
    QFETCH(int, layer);
    QFETCH(int, bitrate);
    QFETCH(int, sampleRate);
    QFETCH(int, frameLength);
    QFETCH(int, mode);
    QFETCH(QString, texts);

    TMpegFrameHdr h;
    QCOMPARE(h.Decode(bytes.data(), 4), valid);
    QCOMPARE(h.Valid, valid);
    // The bytes are stored for rejected headers as well, which the mode and padding checks below
    // depend on.
    QCOMPARE(hex(h.HeaderBytes, 4), hex(bytes.data(), 4));
    QCOMPARE(h.Version, version);
    QCOMPARE(h.Layer(), layer);
    QCOMPARE(h.Bitrate, bitrate);
    // An unknown bit rate is scaled like any other, so -1 gives -1000.
    QCOMPARE(h.BitrateBps(), bitrate * 1000);
    QCOMPARE(h.SampleRate, sampleRate);
    QCOMPARE(h.FrameLength, frameLength);
    QCOMPARE(h.Mode(), mode);
    QCOMPARE(h.Padding(), (bytes[2] & 2) != 0);
    // The size follows the layer: four bytes for Layer I, one for the others, including the
    // reserved layer, and zero without the padding bit.
    QCOMPARE(h.PaddingSize(), (bytes[2] & 2) ? (layer == 1 ? 4 : 1) : 0);
    // The bars keep the four texts apart, so an empty mode extension shows as a trailing bar.
    const QString got = QString::fromStdString(h.VersionText() + "|" + h.LayerText() + "|" + h.ModeText()
                                               + "|" + h.ModeExtensionText());
    QCOMPARE(got, texts);

    // Longer input: only the first four bytes count.
    const std::uint8_t longer[6] = {bytes[0], bytes[1], bytes[2], bytes[3], 0xFF, 0xFF};
    TMpegFrameHdr again;
    QCOMPARE(again.Decode(longer, 6), valid);
    QCOMPARE(again.FrameLength, frameLength);
}

void TstMpegFrameHdr::modeExtensionText_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<int>("modeExtension");
    QTest::addColumn<QString>("text");
    // In the fourth byte the top two bits are the mode and the next two the extension. 0x20 is
    // mode 0 with extension 2, and outside joint stereo the extension has no text.
    QTest::newRow("III stereo ext 2") << Bytes{0xFF, 0xFB, 0x90, 0x20} << 2 << "";
    QTest::newRow("III dual ext 3") << Bytes{0xFF, 0xFB, 0x90, 0xB0} << 3 << "";
    QTest::newRow("III mono ext 1") << Bytes{0xFF, 0xFB, 0x90, 0xD0} << 1 << "";
    QTest::newRow("III joint ext 0") << Bytes{0xFF, 0xFB, 0x90, 0x40} << 0 << "";
    // For Layer III the two bits are separate switches: 1 is intensity, 2 is MS, and 3 is both.
    QTest::newRow("III joint ext 1") << Bytes{0xFF, 0xFB, 0x90, 0x50} << 1 << "Intensity";
    QTest::newRow("III joint ext 2") << Bytes{0xFF, 0xFB, 0x90, 0x60} << 2 << "MS";
    QTest::newRow("III joint ext 3") << Bytes{0xFF, 0xFB, 0x90, 0x70} << 3 << "MS/Intensity";
    // For the other layers the extension gives the first joint band as 4 * (extension + 1), so 3
    // gives 16 and 0 gives 4.
    QTest::newRow("II joint ext 3") << Bytes{0xFF, 0xFD, 0x90, 0x70} << 3 << "Bands 16-31";
    QTest::newRow("II joint ext 2") << Bytes{0xFF, 0xFD, 0x90, 0x60} << 2 << "Bands 12-31";
    QTest::newRow("I joint ext 0") << Bytes{0xFF, 0xFF, 0x90, 0x40} << 0 << "Bands 4-31";
    QTest::newRow("I joint ext 1") << Bytes{0xFF, 0xFF, 0x90, 0x50} << 1 << "Bands 8-31";
    QTest::newRow("reserved layer joint ext 1") << Bytes{0xFF, 0xF9, 0x90, 0x50} << 1 << "Bands 8-31";
    QTest::newRow("2.5 III joint ext 3") << Bytes{0xFF, 0xE3, 0x80, 0x70} << 3 << "MS/Intensity";
}

void TstMpegFrameHdr::modeExtensionText()
{
    QFETCH(Bytes, bytes);
    QFETCH(int, modeExtension);
    QFETCH(QString, text);
    TMpegFrameHdr h;
    // The result is ignored because the reserved-layer row is an invalid header and its text is
    // still expected.
    h.Decode(bytes.data(), 4);
    QCOMPARE(h.ModeExtension(), modeExtension);
    QCOMPARE(QString::fromStdString(h.ModeExtensionText()), text);
}

void TstMpegFrameHdr::decodeTooShortKeepsState()
{
    TMpegFrameHdr h;
    const std::uint8_t good[4] = {0xFF, 0xFB, 0x90, 0x64};
    QVERIFY(h.Decode(good, 4));
    const std::uint8_t other[3] = {0xFF, 0xE3, 0x80};
    QVERIFY(!h.Decode(other, 3));
    // The return value speaks for this call, while Valid still describes the last header that was
    // decoded. After a short input the two can disagree.
    QVERIFY(h.Valid);
    QCOMPARE(hex(h.HeaderBytes, 4), QByteArray("ff fb 90 64"));
    QCOMPARE(h.FrameLength, 417);
    QVERIFY(!h.Decode(other, 0));
    // A null pointer with a negative length must be refused on the length alone, before any byte
    // is read.
    QVERIFY(!h.Decode(nullptr, -5));
    QVERIFY(h.Valid);

    // Clearing Valid by hand leaves bytes and numbers alone.
    h.Valid = false;
    QCOMPARE(h.Bitrate, 128);
    // The text comes from the stored header, where 0x64 holds joint stereo with extension 2, and
    // does not depend on Valid.
    QCOMPARE(h.ModeExtensionText(), std::string("MS"));
}

void TstMpegFrameHdr::findFrame()
{
    // An FF Ex pair that fails the validity test comes before the first valid header.
    std::vector<std::uint8_t> buf = {0x00, 0xFF, 0xEB, 0x90, 0x64, 0x12, 0xFF, 0xFB, 0x90, 0x64, 0x00};
    TMpegFrameHdr h;
    QCOMPARE(h.FindFrame(buf.data(), std::int32_t(buf.size())), 6);
    QVERIFY(h.Valid);
    QCOMPARE(hex(h.HeaderBytes, 4), QByteArray("ff fb 90 64"));

    // A header whose last byte lies beyond Count is not examined.
    TMpegFrameHdr cut;
    // With nine bytes the last possible start is 9 - 4 = 5, so the header at 6 is out of reach.
    // The rejected candidate at 1 has been decoded into the object and stays there.
    QCOMPARE(cut.FindFrame(buf.data(), 9), -1);
    QCOMPARE(hex(cut.HeaderBytes, 4), QByteArray("ff eb 90 64")); // last candidate examined
    QVERIFY(!cut.Valid);
    QCOMPARE(cut.Version, 0);

    // Exactly four bytes: offset 0 only.
    const std::uint8_t four[4] = {0xFF, 0xFB, 0x90, 0x64};
    TMpegFrameHdr h4;
    QCOMPARE(h4.FindFrame(four, 4), 0);
    const std::uint8_t shifted[5] = {0x00, 0xFF, 0xFB, 0x90, 0x64};
    // Valid is still true from the call before, so only the return value tells whether this search
    // found anything.
    QCOMPARE(h4.FindFrame(shifted, 4), -1);
    QVERIFY(h4.Valid); // no sync candidate: the object is unchanged
    QCOMPARE(h4.FindFrame(shifted, 5), 1);

    // Fewer than four bytes: nothing is touched, not even a sync pair.
    TMpegFrameHdr h3;
    QVERIFY(h3.Decode(four, 4));
    const std::uint8_t three[3] = {0xFF, 0xE3, 0x80};
    QCOMPARE(h3.FindFrame(three, 3), -1);
    QCOMPARE(h3.FindFrame(three, 0), -1);
    QCOMPARE(h3.FindFrame(three, -1), -1);
    // Subtracting 4 from the smallest 32-bit value would overflow, so the size check has to come
    // before any such arithmetic.
    QCOMPARE(h3.FindFrame(three, INT32_MIN), -1);
    QVERIFY(h3.Valid);
    QCOMPARE(hex(h3.HeaderBytes, 4), QByteArray("ff fb 90 64"));

    // No sync at all: a valid header from before stays as it was.
    const std::vector<std::uint8_t> junk(300, 0x55);
    QCOMPARE(h3.FindFrame(junk.data(), std::int32_t(junk.size())), -1);
    QVERIFY(h3.Valid);
    QCOMPARE(h3.FrameLength, 417);

    // A header at the very end of the buffer is found.
    std::vector<std::uint8_t> tail(200, 0x00);
    // Offset 196 is 200 - 4, the last possible start. A loop that stopped one step early would
    // miss it.
    tail[196] = 0xFF; tail[197] = 0xF3; tail[198] = 0x1A; tail[199] = 0xC0;
    TMpegFrameHdr ht;
    QCOMPARE(ht.FindFrame(tail.data(), std::int32_t(tail.size())), 196);
    QCOMPARE(ht.Version, 2);
}

// Generates a main without an application object, since these tests need no event loop. As the
// class with Q_OBJECT is defined in a source file, the moc output has to be included after it.
QTEST_APPLESS_MAIN(TstMpegFrameHdr)
#include "tst_mpegframehdr.moc"
