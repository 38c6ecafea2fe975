// Cover pictures: embedded in every kind of tag, or a picture file beside
// the song, checked, scaled and kept in a cache by content; and what is
// refused, never blocking and never reading past a bound.
#include "tags/CoverArt.h"

#include "Fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QtEndian>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks orlix::coverFor against real files. For each data row found() builds a folder with a
// song, asks for its cover, and expects either a scaled PNG in the row's cache or a refusal with a
// given text; keptOnceAndPruned() looks at the cache itself. The helpers assemble tags, chunks and
// broken pictures byte by byte, while run() calls encoders for the other formats. initTestCase()
// has to come first, since both tests reuse its tones and picture.
bool spill(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Encoded in memory, so the bytes can go into a tag as well as into a file.
QByteArray png(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Bitwise CRC-32 as PNG chunks carry it: the register starts as all ones and is inverted at the
// end. The caller passes chunk type and data together, since PNG leaves only the length field out
// of the sum.
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 c = 0xffffffffu;
    for (char b : bytes) {
        c ^= uchar(b);
        // 0 - (c & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
        // applied without a branch.
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A PNG whose header says w x h, with nothing behind it.
QByteArray pngClaiming(quint32 w, quint32 h)
{
    // The type name comes first in the buffer, so that the checksum below covers it.
    QByteArray ihdr("IHDR");
    for (quint32 v : {w, h}) {
        const quint32 be = qToBigEndian(v);
        ihdr.append(reinterpret_cast<const char*>(&be), 4);
    }
    // Bit depth 8, colour type 2 (RGB), then the default compression, filter and no interlace.
    // With two 4-byte sides this makes the 13 bytes given as length below.
    ihdr.append("\x08\x02\x00\x00\x00", 5);
    const quint32 crc = qToBigEndian(crc32Of(ihdr));
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    const quint32 len = qToBigEndian(quint32(13));
    out.append(reinterpret_cast<const char*>(&len), 4).append(ihdr).append(reinterpret_cast<const char*>(&crc), 4);
    for (const char* type : {"IDAT", "IEND"}) {   // empty chunks: no pixels at all
        const quint32 c = qToBigEndian(crc32Of(type));
        // Length 0, the type, and a checksum over the type alone: well-formed chunks, so that the
        // claimed size is what stands out.
        out.append(QByteArray(4, '\0')).append(type).append(reinterpret_cast<const char*>(&c), 4);
    }
    return out;
}

// An ID3v2.3 tag holding one APIC frame of `picture`, in front of `mp3`.
QByteArray withApic(const QByteArray& mp3, const QByteArray& picture)
{
    // Encoding byte, MIME type with its end, picture type 3 (front cover) and an empty
    // description: 1 + 9 + 1 + 1 + 1 = 13. The length is spelled out because a plain C string
    // would stop at the first zero byte.
    QByteArray body = QByteArray("\0image/png\0\x03\0", 13) + picture;
    QByteArray frame("APIC");
    const quint32 size = qToBigEndian(quint32(body.size()));
    frame.append(reinterpret_cast<const char*>(&size), 4).append("\0\0", 2).append(body);
    const quint32 n = quint32(frame.size());
    QByteArray tag("ID3\x03\x00\x00", 6);
    // The tag size holds 7 bits a byte, unlike the plain big-endian frame size above, and leaves
    // out the 10-byte tag header. A size of 300 becomes 00 00 02 2c.
    for (int shift : {21, 14, 7, 0})
        tag.append(char((n >> shift) & 0x7f));
    return tag + frame + mp3;
}

// `file` (RIFF or FORM) with one more chunk at its end, padded to an even
// size, its outer size mended; AIFF counts sizes big-endian.
QByteArray withChunk(QByteArray file, const QByteArray& name, const QByteArray& body)
{
    const bool big = file.startsWith("FORM");
    auto word = [big](quint32 v) {
        const quint32 w = big ? qToBigEndian(v) : qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&w), 4);
    };
    // The size field gives the body without its padding: "odd" is written as size 3, three letters
    // and a zero byte, 12 bytes in all with the name.
    file += name + word(quint32(body.size())) + body;
    if (body.size() & 1)
        file += '\0';
    // The outer size leaves out its own 8 bytes of name and size, so it is taken after the chunk
    // and padding are on.
    return file.left(4) + word(quint32(file.size() - 8)) + file.mid(8);
}

// True only for a normal exit with code 0 within 60 seconds; a program that cannot start, crashes
// or hangs gives false. Its error output shows in the test's own.
bool run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

// All files live under one temporary folder, removed with the object. Each row has its own
// subfolder and cache path, so no row finds a cover kept by another.
class TestCover : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void found_data();
    void found();
    void keptOnceAndPruned();

private:
    QTemporaryDir dir_;
    QString wav_, mp3_, picture_;
};

// A failure here keeps Qt Test from running the other tests, so they can use the three paths
// unchecked.
void TestCover::initTestCase()
{
    QVERIFY(dir_.isValid());
    wav_ = orlixtest::makeWav(dir_.path(), "tone.wav", 0.5);
    mp3_ = orlixtest::makeMp3(dir_.path(), "tone.mp3", 0.5);
    QVERIFY(!wav_.isEmpty() && !mp3_.isEmpty());
    picture_ = dir_.filePath("picture.png");
    QVERIFY(spill(picture_, png(600, 400)));
}

// setup: how the song's folder is made; kept: whether a cover is kept, else
// what the refusal says.
void TestCover::found_data()
{
    // The setup text also names the row's folder and cache, so it must differ from row to row.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refusal");   // empty: a cover is kept
    QTest::newRow("ID3v2 APIC") << "apic" << "";
    QTest::newRow("FLAC PICTURE") << "flac" << "";
    QTest::newRow("Opus METADATA_BLOCK_PICTURE") << "opus" << "";
    QTest::newRow("Vorbis METADATA_BLOCK_PICTURE") << "vorbis" << "";
    QTest::newRow("MP4 covr") << "mp4" << "";
    QTest::newRow("WAV id3 chunk") << "wav" << "";
    QTest::newRow("WAV ID3 chunk after an odd one") << "wav odd" << "";
    QTest::newRow("AIFF ID3 chunk") << "aiff" << "";
    QTest::newRow("Folder.JPG beside") << "folder" << "";
    QTest::newRow("none") << "none" << "no cover";
    // Only truncated to its length, so it need not take up 100 MB on the disk.
    QTest::newRow("a 100 MB cover.jpg") << "huge file" << "larger than 16 MiB";
    QTest::newRow("an embedded 100 MB picture") << "huge apic" << "no cover";
    QTest::newRow("a PNG claiming 100 000 x 100 000") << "claims" << "says it is 100000 x 100000 pixels";
    QTest::newRow("a JPEG that is not one") << "not jpeg" << "not a picture";
    // Opening a FIFO for reading waits for a writer, and /dev/zero has no end, so both have to be
    // turned down by their file type before a read.
    QTest::newRow("folder.jpg a FIFO") << "fifo" << "not a regular file";
    QTest::newRow("folder.jpg a link to /dev/zero") << "zero" << "not a regular file";
    QTest::newRow("an MP4 nested 100 000 deep") << "deep mp4" << "no cover";
    QTest::newRow("a cover cache that cannot be written") << "read-only cache" << "cannot make the cover cache";
    QTest::newRow("a station, a folder of its name in the working folder") << "station" << "no cover";
}

void TestCover::found()
{
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    const QString folder = dir_.filePath(setup);
    QVERIFY(QDir().mkpath(folder));
    QString song = folder + "/song.mp3";
    // Only a path: the folder is not made here, so a kept cover also shows that coverFor makes it.
    QString cache = dir_.filePath("cache-" + setup);
    QFile mp3File(mp3_);
    QVERIFY(mp3File.open(QIODevice::ReadOnly));
    const QByteArray mp3 = mp3File.readAll();
    // Each branch gathers its steps in this flag, so one check after the chain can name the setup
    // that failed.
    bool made = true;
    if (setup == "apic") {
        made = spill(song, withApic(mp3, png(600, 400)));
    } else if (setup == "huge apic") {
        // A valid small PNG followed by zeros: the start reads as a picture, and only the length
        // is out of bounds.
        made = spill(song, withApic(mp3, png(8, 8) + QByteArray(100 << 20, '\0')));
    } else if (setup == "flac") {
        song = folder + "/song.flac";
        made = run("flac", {"-s", "-f", "--picture=" + picture_, "-o", song, wav_});
    } else if (setup == "opus") {
        song = folder + "/song.opus";
        made = run("opusenc", {"--quiet", "--picture", picture_, wav_, song});
    } else if (setup == "vorbis") {
        song = folder + "/song.ogg";
        made = run("sox", {wav_, song})
               && run("/usr/bin/python3",
                      {"-c",
                       "import sys, base64; from mutagen.oggvorbis import OggVorbis; from mutagen.flac import Picture\n"
                       "p = Picture(); p.type = 3; p.mime = 'image/png'; p.data = open(sys.argv[2], 'rb').read()\n"
                       "f = OggVorbis(sys.argv[1]); f['metadata_block_picture'] = [base64.b64encode(p.write()).decode()]; f.save()",
                       song, picture_});
    } else if (setup.startsWith("wav") || setup == "aiff") {
        // a tag with a title before its picture, as taggers write it
        QByteArray base;
        if (setup == "aiff") {
            made = run("sox", {wav_, folder + "/plain.aiff"});
            QFile f(folder + "/plain.aiff");
            made = made && f.open(QIODevice::ReadOnly);
            base = f.readAll();
            song = folder + "/song.aiff";
        } else {
            QFile f(wav_);
            made = f.open(QIODevice::ReadOnly);
            base = f.readAll();
            song = folder + "/song.wav";
            // Three bytes need a padding byte. A reader that steps by the stated size alone would
            // look for the ID3 chunk one byte too early.
            if (setup == "wav odd")
                base = withChunk(base, "junk", "odd");
        }
        const QByteArray tag = withApic({}, png(600, 400));
        // The plain WAV row has the chunk name in small letters, the odd one and AIFF in capitals,
        // so both spellings are covered.
        made = made && spill(song, withChunk(base, setup == "wav" ? "id3 " : "ID3 ", tag));
    } else if (setup == "deep mp4") {
        // TagLib would walk it by recursion, to the end of its stack
        song = folder + "/song.m4a";
        const int depth = 100000;
        // The literal is split after \x10 because the hex escape would otherwise take in the f of
        // ftyp. The box is 16 bytes, as its size says.
        QByteArray bytes("\0\0\0\x10" "ftypM4A \0\0\0\0", 16);
        for (int i = 0; i < depth; ++i) {
            // Each box counts itself and all boxes inside it: the outermost says 800000, the
            // innermost 8. The headers simply follow one another, as a box's content starts right
            // behind its header.
            const quint32 size = qToBigEndian(quint32(8 * (depth - i)));
            bytes.append(reinterpret_cast<const char*>(&size), 4).append("moov");
        }
        made = spill(song, bytes);
    } else if (setup == "mp4") {
        song = folder + "/song.m4a";
        made = run("ffmpeg", {"-v", "error", "-y", "-i", wav_, "-i", picture_, "-map", "0", "-map", "1", "-c:a", "aac",
                              "-c:v", "copy", "-disposition:v", "attached_pic", song});
    } else if (setup == "station") {
        // an address is no path: nothing relative to the working folder is read
        made = QDir().mkpath(folder + "/http:/127.0.0.1") && QFile::copy(picture_, folder + "/http:/127.0.0.1/cover.png")
               && QDir::setCurrent(folder);
        song = "http://127.0.0.1/live";
    } else {
        made = spill(song, mp3);
        if (setup == "folder")
            made = made && QFile::copy(picture_, folder + "/Folder.JPG");   // a PNG by another name reads too
        else if (setup == "huge file")
            made = made && spill(folder + "/cover.jpg", {}) && ::truncate(QFile::encodeName(folder + "/cover.jpg"), 100 << 20) == 0;
        else if (setup == "claims")
            made = made && spill(folder + "/cover.png", pngClaiming(100000, 100000));
        else if (setup == "not jpeg")
            made = made && spill(folder + "/cover.jpg", "this is no picture at all\n");
        else if (setup == "fifo")
            made = made && ::mkfifo(QFile::encodeName(folder + "/folder.jpg").constData(), 0600) == 0;
        else if (setup == "zero")
            made = made && ::symlink("/dev/zero", QFile::encodeName(folder + "/folder.jpg").constData()) == 0;
        else if (setup == "read-only cache") {
            // A usable picture is there, so the refusal can only come from the cache.
            made = made && QFile::copy(picture_, folder + "/cover.png");
            // below a file, not a folder: no one can make it, root neither
            made = made && spill(dir_.filePath("a-file"), "x");
            cache = dir_.filePath("a-file/covers");
        }
    }
    QVERIFY2(made, qPrintable(setup));

    QString why;
    const QString kept = orlix::coverFor(QFile::encodeName(song), cache, &why);
    // Put back before the checks, as a failed one returns at once and would leave the station's
    // folder current for later tests.
    QDir::setCurrent(QDir::rootPath());
    if (!refusal.isEmpty()) {
        QVERIFY2(kept.isEmpty(), qPrintable(kept));
        QVERIFY2(why.contains(refusal), qPrintable(why));
        return;
    }
    QVERIFY2(!kept.isEmpty(), qPrintable(why));
    QVERIFY(kept.startsWith(cache + "/") && kept.endsWith(".png"));
    const QImage image(kept);
    // Every row that keeps a cover starts from a 600 x 400 picture: 400 * 512 / 600 = 341.3, so
    // 341 high.
    QCOMPARE(image.size(), QSize(512, 341));   // 600 x 400 scaled once to 512 a side
}

// The same picture is kept once (by content) and found again without being
// decoded; the cache is pruned to its bound, the newest kept.
void TestCover::keptOnceAndPruned()
{
    const QString folder = dir_.filePath("pruned");
    QVERIFY(QDir().mkpath(folder));
    // Two songs without a picture of their own share the one cover.png, so both calls must come to
    // the same content.
    QVERIFY(QFile::copy(mp3_, folder + "/a.mp3") && QFile::copy(mp3_, folder + "/b.mp3"));
    QVERIFY(QFile::copy(picture_, folder + "/cover.png"));
    const QString cache = dir_.filePath("cache-pruned");
    QVERIFY(QDir().mkpath(cache));
    // Five files over the bound, and the new cover makes six that have to go. They hold no
    // picture, so they count by name only.
    for (int i = 0; i < orlix::kMaxCachedCovers + 5; ++i) {
        const QString old = cache + QStringLiteral("/old%1.png").arg(i);
        QVERIFY(spill(old, "x"));
        QFile(old).setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
    }
    QString why;
    const QString a = orlix::coverFor(QFile::encodeName(folder + "/a.mp3"), cache, &why);
    QVERIFY2(!a.isEmpty(), qPrintable(why));
    QCOMPARE(orlix::coverFor(QFile::encodeName(folder + "/b.mp3"), cache, &why), a);
    // The pattern takes in the old files too, so the count is that of the whole cache.
    const QStringList files = QDir(cache).entryList({"*.png"}, QDir::Files);
    QCOMPARE(files.size(), orlix::kMaxCachedCovers);
    QVERIFY(files.contains(QFileInfo(a).fileName()));
}

// QImage encodes and scales without a QGuiApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestCover)
#include "tst_cover.moc"
