// Skins read from folders and .zip archives made here: a good one is
// listed and shown; hostile ones (names leading out, links, a bomb, a
// FIFO, pictures of the wrong size or claiming a huge one, junk text) are
// refused whole or lose the bad picture, with one line on stderr naming
// the skin, and the skin shown stays.
#include "layout/Layout.h"
#include "skinfiles/SkinCatalog.h"
#include "skinfiles/SkinLoader.h"
#include "skinfiles/SkinSource.h"
#include "skinfiles/SkinText.h"
#include "widgets/Skin.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace {

// Encodes one flat colour in memory, so a test can tell which picture is shown from a single
// pixel, and the size is the one thing that decides whether a skin may use it.
QByteArray png(QSize size, QColor colour)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// The CRC that PNG chunks carry, worked out bit by bit with no table. In the inner loop 0u - (c &
// 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is mixed in only
// for a set bit.
quint32 crc32(const QByteArray& data)
{
    quint32 c = 0xffffffffu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// A real PNG whose header says it is w x h (its CRC mended, so only the size lies).
QByteArray pngClaiming(quint32 w, quint32 h)
{
    // A PNG opens with 8 signature bytes, then the header chunk: length at 8, type at 12, width at
    // 16, height at 20, five more bytes of settings, and the CRC at 29. The CRC covers type and
    // data, 4 + 13 = 17 bytes from offset 12, so it has to be worked out after the new size is in.
    QByteArray b = png({4, 4}, Qt::red);
    for (int i = 0; i < 4; ++i) {
        // PNG numbers are big-endian: 100000 is 0x000186A0 and goes in as 00 01 86 A0.
        b[16 + i] = char(w >> (24 - 8 * i));
        b[20 + i] = char(h >> (24 - 8 * i));
    }
    const quint32 crc = crc32(b.mid(12, 17));
    for (int i = 0; i < 4; ++i)
        b[29 + i] = char(crc >> (24 - 8 * i));
    return b;
}

// A chunk of `size` zero bytes that a PNG may hold and a reader passes
// over (ancillary, private), its CRC right: put after the header, the
// picture grows without changing.
QByteArray privateChunk(qsizetype size)
{
    const QByteArray body = "orLx" + QByteArray(size, '\0');
    QByteArray chunk;
    // The length field counts the data alone, without the four letters of the type, while the CRC
    // below covers both. Hence size here and body there.
    for (int i = 0; i < 4; ++i)
        chunk += char(quint32(size) >> (24 - 8 * i));
    chunk += body;
    const quint32 crc = crc32(body);
    for (int i = 0; i < 4; ++i)
        chunk += char(crc >> (24 - 8 * i));
    return chunk;
}

// The tests compare against these values: #ff8000 has to come back as (255, 128, 0), and the title
// as "Test Skin", whatever the folder or archive is called.
const QByteArray kText = "name = Test Skin\nauthor = The Tests\nlist.text = #ff8000\nlcd = #112233\n";

QByteArray playerFace() { return png(orlix::layout::player::kSize, QColor(10, 200, 30)); }

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Makes the parent folders too, so callers can name a file in a skin that does not exist yet.
    // An existing file is replaced.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller goes on with the next line.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One archive entry. With link set, bytes is not content but the path the link points to, which is
// how a zip stores a symbolic link.
struct Member {
    QByteArray name, bytes;
    bool link = false;
};

// Writes a new archive over any old one at path. Unlike writeFile it makes no folders, so the
// parent has to exist.
void writeZip(const QString& path, const QList<Member>& members)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(z);
    for (const Member& m : members) {
        // The last argument, 0, leaves the bytes owned by the caller. libzip reads them only in
        // zip_close, so members must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(z, m.bytes.constData(), zip_uint64_t(m.bytes.size()), 0);
        const zip_int64_t i = zip_file_add(z, m.name.constData(), src, ZIP_FL_ENC_UTF_8);
        QVERIFY(i >= 0);
        // For entries marked as made on Unix, the file mode sits in the upper 16 bits of the
        // external attributes. Without this the entry would be an ordinary file holding a path as
        // its text.
        if (m.link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777) << 16);
    }
    QVERIFY(zip_close(z) == 0);
}

// Sets the uncompressed size an archive's headers claim for every member.
void claimSize(const QString& path, quint32 size)
{
    // The size stands in two places: at offset 22 of each local header (PK 03 04) and at offset 24
    // of each central directory entry (PK 01 02). Both are changed so that they agree. Zip numbers
    // are little-endian, so 0xF0000000 goes in as 00 00 00 F0. Headers are found by signature,
    // which would also match the same four bytes inside a member's data; the callers' members hold
    // plain text and zeros.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray b = f.readAll();
    auto put = [&](qsizetype at) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char(size >> (8 * i));
    };
    for (qsizetype at = b.indexOf("PK\x03\x04"); at >= 0; at = b.indexOf("PK\x03\x04", at + 4))
        put(at + 22);
    for (qsizetype at = b.indexOf("PK\x01\x02"); at >= 0; at = b.indexOf("PK\x01\x02", at + 4))
        put(at + 24);
    // readAll left the position at the end. The length has not changed, so writing from the start
    // covers the old bytes exactly.
    f.seek(0);
    f.write(b);
}

// What a call wrote on stderr.
QByteArray stderrOf(const std::function<void()>& f)
{
    // Text buffered before the call belongs to the real stderr, so it is flushed before descriptor
    // 2 is switched. The second flush, after f, puts what f left in the buffer into the file
    // before the switch back.
    fflush(stderr);
    // A file rather than a pipe: nothing reads until f has returned, and a full pipe would block
    // it.
    QTemporaryFile out;
    out.open();
    const int saved = dup(2);
    dup2(out.handle(), 2);
    f();
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    // Descriptor 2 shared this file's position, which now stands after the last byte written.
    out.seek(0);
    return out.readAll();
}

} // namespace

class TestSkinFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function and each data row, so a skin left showing by one
    // does not reach the next.
    void init() { Skin::current().set(Skin::builtIn().first()); }
    void aUserSkinFolderIsListedAndShown();
    void anArchiveIsShown();
    void hostileSkins_data();
    void hostileSkins();
    void skinText_data();
    void skinText();
    void aChosenSkinIsReadOffTheWindowsThread();

private:
    // One folder for the whole run, removed with the object. What one test writes is still there
    // for the later ones, so each skin needs a name of its own.
    QTemporaryDir home_;
    QString skins() const { return home_.path() + QStringLiteral("/skins"); }
};

void TestSkinFiles::aUserSkinFolderIsListedAndShown()
{
    const QString folder = skins() + QStringLiteral("/mine");
    writeFile(folder + QStringLiteral("/skin.txt"), kText);
    writeFile(folder + QStringLiteral("/player/face.png"), playerFace());
    bool listed = false;
    for (const skincatalog::Entry& e : skincatalog::list({skins()}))
        listed = listed || (e.name == QLatin1String("mine") && e.path == folder);
    QVERIFY(listed);
    QByteArray said;
    bool shown = false;
    // A good skin must be silent as well as shown, so stderr is caught here and compared with
    // nothing.
    said = stderrOf([&] { shown = skincatalog::apply(QStringLiteral("mine"), {skins()}); });
    QVERIFY(shown);
    QCOMPARE(said, QByteArray());
    // The name is the folder's; the name line in skin.txt gives only the title.
    QCOMPARE(Skin::current().name(), QStringLiteral("mine"));
    QCOMPARE(Skin::current().data().title, QStringLiteral("Test Skin"));
    QCOMPARE(Skin::current().colors().listText, QColor(0xff, 0x80, 0x00));
    QCOMPARE(Skin::current().colors().lcd, QColor(0x11, 0x22, 0x33));
    QCOMPARE(Skin::current().image(QStringLiteral("player/face.png")).pixelColor(5, 5), QColor(10, 200, 30));
    // What it lacks is the built-in skin's.
    QCOMPARE(Skin::current().image(QStringLiteral("mixer/face.png")), QImage(QStringLiteral(":/skins/mixer/face.png")));
}

void TestSkinFiles::anArchiveIsShown()
{
    // Zipped with its folder, as archivers do.
    writeZip(skins() + QStringLiteral("/zipped.zip"),
             {{"zipped/", {}}, {"zipped/skin.txt", kText}, {"zipped/player/face.png", playerFace()}});
    // The skin is asked for without .zip, and its pictures are found although each member's name
    // starts with zipped/.
    QVERIFY(skincatalog::apply(QStringLiteral("zipped"), {skins()}));
    QCOMPARE(Skin::current().name(), QStringLiteral("zipped"));
    QCOMPARE(Skin::current().image(QStringLiteral("player/face.png")).pixelColor(5, 5), QColor(10, 200, 30));
}

// Builds every skin before the first row runs. Each row gives the name to ask for, whether the
// skin is refused whole, and words its line on stderr has to contain.
void TestSkinFiles::hostileSkins_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");   // else shown, with the bad picture left out
    QTest::addColumn<QString>("reason");

    const QString s = skins();
    QDir().mkpath(s);
    const QString outside = home_.path() + QStringLiteral("/outside.png");
    // A proper face of the right size, so a link to it can be refused only for being a link.
    writeFile(outside, playerFace());
    // Starts a skin folder with a good skin.txt, so what a row adds to it is the one thing wrong,
    // and returns the folder's path.
    auto folder = [&](const char* name) {
        const QString f = s + QLatin1Char('/') + QLatin1String(name);
        writeFile(f + QStringLiteral("/skin.txt"), kText);
        return f;
    };

    writeZip(s + "/dotdot.zip", {{"skin.txt", kText}, {"../player/face.png", playerFace()}});
    QTest::newRow("archive member with ..") << "dotdot" << true << "not a plain name";
    writeZip(s + "/absolute.zip", {{"skin.txt", kText}, {"/tmp/player/face.png", playerFace()}});
    QTest::newRow("archive member with an absolute name") << "absolute" << true << "not a plain name";
    writeZip(s + "/linked.zip", {{"skin.txt", kText}, {"player/face.png", outside.toUtf8(), true}});
    QTest::newRow("archive member that is a link") << "linked" << true << "is a link";
    writeZip(s + "/bomb.zip", {{"skin.txt", kText}, {"player/face.png", QByteArray(1 << 20, '\0')}});
    // The member really holds 1 MiB of zeros; its headers now claim 4026531840 bytes.
    claimSize(s + "/bomb.zip", 0xF0000000u);
    QTest::newRow("zip bomb claiming gigabytes") << "bomb" << true << "claims";
    writeZip(s + "/liar.zip", {{"skin.txt", kText}, {"player/face.png", QByteArray(1 << 20, '\0')}});
    // The opposite case: a claim of 100 bytes is modest, and only unpacking shows that the face
    // holds 1048576. The claim is set on skin.txt too, which holds 70.
    claimSize(s + "/liar.zip", 100);
    QTest::newRow("archive member holding more than it claims") << "liar" << true << "does not hold what it claims";
    writeFile(s + "/junk.zip", QByteArray(5000, 'j'));
    QTest::newRow("not an archive") << "junk" << true << "not a readable .zip";

    QFile::link(outside, folder("linkface") + QStringLiteral("/player/face.png"));
    QDir().mkpath(s + "/linkface/player");
    QFile::link(outside, s + "/linkface/player/face.png");
    QTest::newRow("folder picture that is a link") << "linkface" << true << "is a link";
    QDir().mkpath(home_.path() + "/elsewhere");
    QFile::link(home_.path() + "/elsewhere", folder("linkdir") + QStringLiteral("/player"));
    QTest::newRow("folder holding a link to a folder") << "linkdir" << true << "player is not a folder";
    QDir().mkpath(s);
    // Opening a FIFO to read normally waits for a writer, and there is none here. A reader that
    // did not look at the file's type first would hang the test, not fail it.
    QVERIFY(::mkfifo(QFile::encodeName(s + "/fifo").constData(), 0600) == 0);
    QTest::newRow("skin that is a FIFO") << "fifo" << true << "is not a folder or a .zip";
    QDir().mkpath(folder("fifoface") + "/player");
    QVERIFY(::mkfifo(QFile::encodeName(s + "/fifoface/player/face.png").constData(), 0600) == 0);
    QTest::newRow("picture that is a FIFO") << "fifoface" << true << "not a regular file";
    QDir().mkpath(s + "/notext/player");
    writeFile(s + "/notext/player/face.png", playerFace());
    QTest::newRow("no skin.txt") << "notext" << true << "has no skin.txt";
    // Replaces the good text with 204800 bytes of one comment line, so size is the only objection.
    writeFile(folder("hugetext") + "/skin.txt", QByteArray(200 * 1024, '#'));
    QTest::newRow("skin.txt too large") << "hugetext" << true << "larger than";
    writeFile(folder("bigpicture") + "/player/ImgBtn1_normal.png", QByteArray(5 << 20, 'x'));
    QTest::newRow("picture larger than its bound") << "bigpicture" << true << "larger than";
    QTest::newRow("no such skin") << "nowhere" << true << "no such skin";

    // Decoded at four bytes a pixel this would need 40 GB, though the file is tiny. The expected
    // words quote the size the header claims.
    writeFile(folder("giant") + "/player/face.png", pngClaiming(100000, 100000));
    QTest::newRow("picture claiming 100000 x 100000") << "giant" << false << "100000 x 100000";
    writeFile(folder("wrongsize") + "/player/face.png", png({100, 50}, Qt::blue));
    QTest::newRow("picture of the wrong size") << "wrongsize" << false << "100 x 50, not 464 x 269";
    // The first 200 bytes keep the signature and the whole header (33 bytes), so the stated size
    // is right and the damage shows only in the picture data.
    writeFile(folder("broken") + "/player/face.png", playerFace().left(200));
    QTest::newRow("picture that does not decode") << "broken" << false << "cut short or damaged";
    writeFile(folder("junktext") + "/skin.txt", "name = Junk\n\x01\x02 garbage\nlcd = #zzzzzz\nlist.text = 99999999\n");
    QTest::newRow("skin.txt with junk") << "junktext" << false << "line 2";
}

void TestSkinFiles::hostileSkins()
{
    QFETCH(QString, name);
    QFETCH(bool, refused);
    QFETCH(QString, reason);
    // The skin shown before: the second built-in one.
    Skin::current().set(Skin::builtIn().at(1));
    bool shown = true;
    const QByteArray said = stderrOf([&] { shown = skincatalog::apply(name, {skins()}); });
    // Character 10 is the newline: exactly one line, however many things are wrong with the skin.
    QVERIFY2(said.count(QLatin1Char(10).toLatin1()) == 1, said.constData());
    QVERIFY2(said.contains(("\"" + name + "\"").toUtf8()), said.constData());
    QVERIFY2(said.contains(reason.toUtf8()), said.constData());
    QCOMPARE(shown, !refused);
    // Refused, the skin set above stays: ember is the second built-in one.
    if (refused) {
        QCOMPARE(Skin::current().name(), QStringLiteral("ember"));
        return;
    }
    // Shown, the bad picture left out: the built-in one stands in its place.
    QCOMPARE(Skin::current().name(), name);
    QCOMPARE(Skin::current().image(QStringLiteral("player/face.png")),
             QImage(QStringLiteral(":/skins/player/face.png")));
}

void TestSkinFiles::skinText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("complaints");
    QTest::addColumn<QColor>("lcd");

    // The default colour. Rows whose lcd line is turned down, or that have none, expect to get it
    // back unchanged.
    const QColor lcd = SkinColors().lcd;
    // Keys match in either case, spaces around the equals sign are optional, and hex digits may be
    // mixed: 0a, 0B, 0c give 10, 11, 12.
    QTest::newRow("colours and names") << QByteArray("# a note\nname=A\nLCD = #0a0B0c\n") << true << 0 << QColor(10, 11, 12);
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbflcd=#010203\n") << true << 0 << QColor(1, 2, 3);
    QTest::newRow("colour by name") << QByteArray("lcd = red\n") << true << 1 << lcd;
    QTest::newRow("short colour") << QByteArray("lcd = #fff\n") << true << 1 << lcd;
    QTest::newRow("colour too long") << QByteArray("lcd = #0011223344\n") << true << 1 << lcd;
    QTest::newRow("unknown key") << QByteArray("flavour = #000000\n") << true << 1 << lcd;
    QTest::newRow("no equals") << QByteArray("just words\n") << true << 1 << lcd;
    QTest::newRow("name too long") << QByteArray("name = " + QByteArray(500, 'n') + "\n") << true << 1 << lcd;
    QTest::newRow("control characters in a name") << QByteArray("author = a\x07z\n") << true << 1 << lcd;
    // The length is given because the constructor would otherwise stop at the NUL: 14 characters
    // and the NUL make 15. The good colour before it is not kept, since text refused whole leaves
    // the defaults.
    QTest::newRow("NUL byte") << QByteArray("lcd = #000000\n\0", 15) << false << 0 << lcd;
    QTest::newRow("not UTF-8") << QByteArray("name = \xff\xfe\n") << false << 0 << lcd;
    // One byte over the limit, and all of it a comment, so nothing but the size can be at fault.
    QTest::newRow("too large") << QByteArray(skintext::kMaxBytes + 1, '#') << false << 0 << lcd;
}

void TestSkinFiles::skinText()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(int, complaints);
    QFETCH(QColor, lcd);
    // Two grades of failure: a bad line adds a complaint and leaves ok true, while text that is
    // unfit as a whole turns ok false with no complaints.
    const skintext::Read r = skintext::parse(text);
    QCOMPARE(r.ok, ok);
    QCOMPARE(r.complaints.size(), complaints);
    QCOMPARE(r.colors.lcd, lcd);
}

// The menu's choice is read on a thread of its own: the call comes back at
// once, the event loop turns while a large archive (all of it within the
// bounds, so every byte is read and checked) is read, and the skin shows
// once it is. The newest choice wins.
void TestSkinFiles::aChosenSkinIsReadOffTheWindowsThread()
{
    // Leaves 64 KiB under the bound for one file, to hold the picture itself and the chunk's own
    // 12 bytes.
    const QByteArray padding = privateChunk(skinsource::kMaxFile - 64 * 1024);
    QList<Member> members{{"skin.txt", kText}};
    for (const auto& [picture, size] : skincatalog::pictures()) {
        if (picture.endsWith(QLatin1String("@2x.png")))
            continue;
        // skin.txt counts as a member here, which keeps one padding's worth spare. With skin.txt
        // and two pictures in the list, a third is added only if four paddings fit in kMaxSkin;
        // the spare one covers the text and the pictures' own bytes.
        if ((members.size() + 1) * padding.size() > skinsource::kMaxSkin)
            break;
        const QByteArray plain = png(size, QColor(200, 0, 200));
        // 33 bytes are the signature (8) and the complete header chunk (25), so the padding lands
        // between two chunks and the PNG stays valid.
        members.append({picture.toUtf8(), plain.left(33) + padding + plain.mid(33)});
    }
    QDir().mkpath(skins());
    writeZip(skins() + QStringLiteral("/large.zip"), members);
    writeFile(skins() + QStringLiteral("/small/skin.txt"), kText);
    // Member 0 is skin.txt, so this is the first picture put in.
    const QString picture = QString::fromUtf8(members.at(1).name);

    Skin::current().set(Skin::builtIn().at(1));
    SkinLoader loader;
    QSignalSpy done(&loader, &SkinLoader::done);
    loader.choose(QStringLiteral("large"), {skins()});
    QCOMPARE(Skin::current().name(), QStringLiteral("ember"));
    QVERIFY(loader.reading());
    int turns = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++turns; });
    // With an interval of 0 the timer fires on every turn of the event loop. If the archive were
    // read on this thread, turns would stay at 0.
    tick.start(0);
    QVERIFY(done.wait(120000));
    QVERIFY(turns > 0);
    // Taken off the list, so that later checks see only what was emitted since.
    QCOMPARE(done.takeFirst(), (QVariantList{QStringLiteral("large"), true}));
    QCOMPARE(Skin::current().name(), QStringLiteral("large"));
    QCOMPARE(Skin::current().image(picture).pixelColor(0, 0), QColor(200, 0, 200));
    // What the windows decode, and what the skin holds, is the picture
    // without the megabytes beside it.
    QVERIFY(Skin::current().data().pictures.value(picture).size() < 64 * 1024);

    // A built-in skin chosen while a user skin is read shows at once; the
    // read is dropped.
    Skin::current().set(Skin::builtIn().at(1));
    loader.choose(QStringLiteral("large"), {skins()});
    loader.choose(QStringLiteral("orlix"), {skins()});
    QCOMPARE(Skin::current().name(), QStringLiteral("orlix"));
    QTRY_VERIFY_WITH_TIMEOUT(!loader.reading(), 120000);
    // Leaves time for a late result of the dropped read to arrive and wrongly replace the skin.
    QTest::qWait(20);
    QCOMPARE(Skin::current().name(), QStringLiteral("orlix"));
    QCOMPARE(done.takeFirst(), (QVariantList{QStringLiteral("orlix"), true}));

    // Of the skins chosen while one is read, the last is read next.
    loader.choose(QStringLiteral("large"), {skins()});
    loader.choose(QStringLiteral("nowhere"), {skins()});
    // Replaces "nowhere" while it waits. The first signal after this has to be for small, so
    // neither large nor nowhere may report.
    loader.choose(QStringLiteral("small"), {skins()});
    QVERIFY(done.wait(120000));
    QCOMPARE(done.takeFirst(), (QVariantList{QStringLiteral("small"), true}));
    QCOMPARE(Skin::current().name(), QStringLiteral("small"));
    // Looks back over the whole test: a second signal from any of the choices above would still be
    // in the list.
    QVERIFY(done.isEmpty());
}

QTEST_MAIN(TestSkinFiles)
#include "tst_skin_files.moc"
