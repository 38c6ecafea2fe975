// Song titles read from ID3v2 and ID3v1 tags, over files made at test time:
// lame and mutagen for the tags those tools write, tests/support/Id3v2Bytes.h
// for version 2.2, unsynchronisation, extended headers and tags that lie.
#include "Fixtures.h"
#include "Id3v2Bytes.h"
#include "tags/SongTags.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace id3 = orlixtest::id3;

class TstTags : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readsTags_data();
    void readsTags();
    void lyingTags_data();
    void lyingTags();
    void damagedSongs_data();
    void damagedSongs();
    void onlyRegularFiles();

private:
    QString write(const QString& name, const QByteArray& bytes);
    QTemporaryDir dir;
    QByteArray audio;   // a second of MP3 with no tag
};

void TstTags::initTestCase()
{
    QVERIFY(dir.isValid());
    audio = orlixtest::readFile(orlixtest::makeMp3(dir.path(), "plain", 1, {"-b", "64", "-m", "m"}));
    QVERIFY(audio.size() > 1000);
}

QString TstTags::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

namespace {
// mutagen adds an ID3v2 tag of the given version and text encoding
// (1 UTF-16 with BOM, 3 UTF-8) to an existing file.
bool mutagenTag(const QString& file, const QJsonObject& frames, const QString& framesFile)
{
    QFile f(framesFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(frames).toJson()) < 0)
        return false;
    f.close();
    const char* script =
        "import json,sys\n"
        "from mutagen.id3 import ID3,TIT2,TPE1,TALB\n"
        "s=json.load(open(sys.argv[2],encoding='utf-8'))\n"
        "t=ID3()\n"
        "for c,k in ((TIT2,'title'),(TPE1,'artist'),(TALB,'album')):\n"
        "    if k in s: t.add(c(encoding=s['enc'],text=s[k]))\n"
        "t.save(sys.argv[1],v2_version=s['v'],v1=0)\n";
    // Debian's python3, where python3-mutagen installs, whatever PATH holds.
    return orlixtest::run("/usr/bin/python3", {"-c", script, file, framesFile});
}
} // namespace

void TstTags::readsTags_data()
{
    QTest::addColumn<QStringList>("lame");       // tags lame writes, or none
    QTest::addColumn<QJsonObject>("mutagen");    // a tag mutagen adds, or none
    QTest::addColumn<QByteArray>("prefix");      // a tag written by hand in front, or none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<QByteArray>("caption");     // empty: no ID3v2 title, the path stays

    const QStringList none;
    const QJsonObject noMutagen;
    const QString longTitle = "Forty Characters Of Title, Past ID3v1 Ok";

    QTest::newRow("lame v2 only") << QStringList{"--id3v2-only", "--tt", "Song", "--ta", "Band", "--tl", "Record"}
                                  << noMutagen << QByteArray() << "Song" << "Band" << "Record"
                                  << QByteArray("Song - Band");
    QTest::newRow("lame v2 UTF-16") << QStringList{"--id3v2-only", "--id3v2-utf16", "--tt", "Café ß", "--ta", "Łódź"}
                                    << noMutagen << QByteArray() << "Café ß" << "Łódź" << ""
                                    << QString("Café ß - Łódź").toUtf8();
    QTest::newRow("lame v1 and v2: v2 first") << QStringList{"--add-id3v2", "--tt", longTitle, "--ta", "Band"}
                                              << noMutagen << QByteArray() << longTitle << "Band" << ""
                                              << (longTitle + " - Band").toUtf8();
    QTest::newRow("lame v1 only") << QStringList{"--id3v1-only", "--tt", "Old", "--ta", "Timer", "--tl", "LP"}
                                  << noMutagen << QByteArray() << "Old" << "Timer" << "LP" << QByteArray();
    QTest::newRow("no tag: file name") << none << noMutagen << QByteArray() << "song" << "" << "" << QByteArray();
    QTest::newRow("mutagen v2.4 UTF-8")
        << none << QJsonObject{{"v", 4}, {"enc", 3}, {"title", "日本の歌"}, {"artist", "Ärzte"}, {"album", "Ω"}}
        << QByteArray() << "日本の歌" << "Ärzte" << "Ω" << QString("日本の歌 - Ärzte").toUtf8();
    QTest::newRow("mutagen v2.3 UTF-16")
        << none << QJsonObject{{"v", 3}, {"enc", 1}, {"title", "Ελληνικά 🎵"}, {"artist", "Σ"}}
        << QByteArray() << "Ελληνικά 🎵" << "Σ" << "" << QString("Ελληνικά 🎵 - Σ").toUtf8();
    QTest::newRow("v2.2 Latin-1")
        << none << noMutagen
        << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Crème")) + id3::frame(2, "TP1", id3::latin1("Ñandú"))
                           + id3::frame(2, "TAL", id3::latin1("Vieux")), 0, {}, 64)
        << "Crème" << "Ñandú" << "Vieux" << QString("Crème - Ñandú").toUtf8();
    QTest::newRow("v2.3 unsynchronised")   // ÿ is 0xff: the tag holds ff 00 e9 where the text has ff e9
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("ÿé ÿ")) + id3::frame(3, "TPE1", id3::latin1("ÿÿ")), 0x80)
        << "ÿé ÿ" << "ÿÿ" << "" << QString("ÿé ÿ - ÿÿ").toUtf8();
    QTest::newRow("v2.3 extended header")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::utf16("Über")) + id3::frame(3, "TPE1", id3::latin1("X")), 0x40,
                    id3::be(6, 4) + QByteArray(2, '\0') + id3::be(0, 4))
        << "Über" << "X" << "" << QString("Über - X").toUtf8();
    QTest::newRow("v2.4 extended header, UTF-8")
        << none << noMutagen
        << id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Ça va")) + id3::frame(4, "TPE1", id3::utf8("Zoë")), 0x40,
                    id3::syncsafe(6) + QByteArray("\x01\x00", 2), 100)
        << "Ça va" << "Zoë" << "" << QString("Ça va - Zoë").toUtf8();
    QTest::newRow("v2.4 extended header, no padding")   // the last frame is read too
        << none << noMutagen
        << id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Tight")) + id3::frame(4, "TPE1", id3::utf8("Last")), 0x40,
                    id3::syncsafe(6) + QByteArray("\x01\x00", 2))
        << "Tight" << "Last" << "" << QByteArray("Tight - Last");
    QTest::newRow("v2.3 extended header, unsynchronised")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("ÿÿ")) + id3::frame(3, "TPE1", id3::latin1("Y")),
                    0xc0, id3::be(6, 4) + QByteArray(2, '\0') + id3::be(0, 4))
        << "ÿÿ" << "Y" << "" << QString("ÿÿ - Y").toUtf8();
    QTest::newRow("v2 title, no artist: title alone")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Solo"))) << "Solo" << "" << ""
        << QByteArray("Solo");
    QTest::newRow("v2 artist, no title: file name")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TPE1", id3::latin1("Nobody"))) << "song" << "Nobody"
        << "" << QByteArray();
    // A frame with format flags: extra holds the bytes those flags put before the body.
    auto flagged = [](int v, const QByteArray& id, const QByteArray& body, int format, const QByteArray& extra = {}) {
        const QByteArray b = extra + body;
        return id + (v == 4 ? id3::syncsafe(b.size()) : id3::be(b.size(), 4)) + '\0' + char(format) + b;
    };
    const QByteArray packed = id3::latin1("Packed");
    const QByteArray yy = id3::latin1("ÿé");
    QTest::newRow("v2.4 two values") << none << noMutagen
                                     << id3::tag(4, id3::frame(4, "TIT2", QByteArray("\3One\0Two\0", 9)))
                                     << "One / Two" << "" << "" << QByteArray("One / Two");
    QTest::newRow("v2.4 frame unsynchronised, with data length")
        << none << noMutagen
        << id3::tag(4, flagged(4, "TIT2", id3::unsynchronise(yy), 0x03, id3::syncsafe(yy.size())))
        << "ÿé" << "" << "" << QString("ÿé").toUtf8();
    QTest::newRow("v2.3 compressed frame")
        << none << noMutagen
        << id3::tag(3, flagged(3, "TIT2", qCompress(packed).mid(4), 0x80, id3::be(packed.size(), 4)))
        << "Packed" << "" << "" << QByteArray("Packed");
    QTest::newRow("v2.3 encrypted title left out")
        << none << noMutagen
        << id3::tag(3, flagged(3, "TIT2", "\x80secret", 0x40) + id3::frame(3, "TPE1", id3::latin1("E")))
        << "song" << "E" << "" << QByteArray();
    QTest::newRow("v2.4 frame size not syncsafe")   // 200 as a plain number, as some writers do
        << none << noMutagen
        << id3::tag(4, "TIT2" + id3::be(200, 4) + QByteArray(2, '\0') + id3::latin1(QString(199, 'a'))
                           + id3::frame(4, "TPE1", id3::latin1("Next")))
        << QString(199, 'a') << "Next" << "" << QByteArray(199, 'a') + " - Next";
    QTest::newRow("v2.4 plain frame sizes that pass as syncsafe")   // 300 = 00 00 01 2c
        << none << noMutagen
        << id3::tag(4, "COMM" + id3::be(300, 4) + QByteArray(2, '\0') + QByteArray(300, 'c')
                           + "TIT2" + id3::be(11, 4) + QByteArray(2, '\0') + id3::latin1("Real Title")
                           + "TPE1" + id3::be(5, 4) + QByteArray(2, '\0') + id3::latin1("Band"))
        << "Real Title" << "Band" << "" << QByteArray("Real Title - Band");
    QTest::newRow("tag after junk") << none << noMutagen
                                    << QByteArray(64, '\0') + id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Late")))
                                    << "Late" << "" << "" << QByteArray("Late");
    QTest::newRow("UTF-16 values, a byte-order mark on the first only")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\1\xff\xfe" "O\0n\0e\0" "\0\0" "T\0w\0o\0", 17)))
        << "One / Two" << "" << "" << QByteArray("One / Two");
    QTest::newRow("UTF-16 without a byte-order mark, little-endian")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\1H\0i\0", 5)))
        << "Hi" << "" << "" << QByteArray("Hi");
    QTest::newRow("v2.2 with the compression flag set by mistake")
        << none << noMutagen << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Flagged")), 0x40)
        << "Flagged" << "" << "" << QByteArray("Flagged");
    QTest::newRow("v2 controls and blanks")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("  Two\nLines\t ")))
        << "Two Lines" << "" << "" << QByteArray("Two Lines");
}

void TstTags::readsTags()
{
    QFETCH(QStringList, lame);
    QFETCH(QJsonObject, mutagen);
    QFETCH(QByteArray, prefix);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(QByteArray, caption);

    QDir(dir.filePath("row")).removeRecursively();
    QVERIFY(QDir(dir.path()).mkpath("row"));
    QString path;
    if (!lame.isEmpty()) {
        path = orlixtest::makeMp3(dir.filePath("row"), "song", 1, QStringList{"-b", "64", "-m", "m"} + lame);
    } else {
        path = write("row/song.mp3", prefix + audio);
        if (!mutagen.isEmpty())
            QVERIFY(mutagenTag(path, mutagen, dir.filePath("row/frames.json")));
    }
    QVERIFY(!path.isEmpty());

    const orlix::SongTags t = orlix::ReadSongTags(QFile::encodeName(path));
    QCOMPARE(t.title, title);
    QCOMPARE(t.artist, artist);
    QCOMPARE(t.album, album);
    QCOMPARE(t.titleFromRichTag, !caption.isEmpty());
    QCOMPARE(t.titleFromTag, title != "song");
    QVERIFY2(t.lengthMs > 900 && t.lengthMs < 1200, qPrintable(QString::number(t.lengthMs)));
    QCOMPARE(orlix::TagCaption(QFile::encodeName(path)), caption);
}

void TstTags::lyingTags_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("titleStart");   // what the title starts with

    const QByteArray text = "TIT2 is not a frame here, this is a letter.\n";
    const QByteArray good = id3::frame(3, "TIT2", id3::latin1("Good"));
    QByteArray mega(2 << 20, 'x');
    QTest::newRow("tag size past the end") << id3::tag(3, good, 0, {}, 0, 200 << 20) << "Good";
    QTest::newRow("tag size past the end, no audio") << id3::tag(3, good, 0, {}, 0, 200 << 20).left(22) << "G";   // what is there of the frame
    QTest::newRow("frame size past the tag")
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Cut"), 5000)) + audio << "song";
    QTest::newRow("frame size 0xffffffff")
        << id3::tag(3, id3::frame(3, "TPE1", id3::latin1("A"), 0xffffffffu) + good) + audio << "song";
    QTest::newRow("v2.4 size bytes not syncsafe")
        << QByteArray("ID3\x04\x00\x00\xff\xff\xff\xff", 10) + good + audio << "song";
    QTest::newRow("v2.2 frame size past the tag")
        << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Two"), 0xffffff)) + audio << "song";
    QTest::newRow("lone UTF-16 surrogates")
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01\xff\xfe" "A\0\x00\xd8" "B\0\x00\xdc" "C\0", 13))) + audio
        << QString("A\uFFFDB\uFFFDC");
    QTest::newRow("byte-order mark inside the text")   // found by the fuzzer: it led the caption
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01\xff\xfe" "\x08\0" "\xff\xfe" "A\0", 9))) + audio
        << QString("A");
    QTest::newRow("UTF-16 without BOM, odd length")
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01" "ABC", 4))) + audio << "";
    QTest::newRow("megabyte title") << id3::tag(3, id3::frame(3, "TIT2", id3::latin1(mega))) + audio
                                    << QString(orlix::kMaxTagField, 'x');
    QTest::newRow("megabyte UTF-16 title, surrogate pairs")
        << id3::tag(3, id3::frame(3, "TIT2", id3::utf16(QString("🎵").repeated(300000)))) + audio
        << QString("🎵").repeated(orlix::kMaxTagField / 2);   // never half a pair
    // Says it holds 16 bytes, inflates to 64 MiB: only the start is taken.
    const QByteArray bomb = qCompress(QByteArray("\0Bomb", 5) + QByteArray(64 << 20, 'b')).mid(4);
    QTest::newRow("compressed frame far larger than it says")
        << id3::tag(3, "TIT2" + id3::be(4 + bomb.size(), 4) + QByteArray("\0\x80", 2) + id3::be(16, 4) + bomb) + audio << "Bomb";
    QTest::newRow("tag on a text file") << id3::tag(3, good) + text.repeated(20000) << "Good";
    QTest::newRow("tag and nothing else") << id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Only"))) << "Only";
    QTest::newRow("unsynchronised, truncated mid-frame")
        << id3::tag(3, good + id3::frame(3, "TPE1", id3::latin1("ÿÿÿÿ")), 0x80).chopped(3) << "Good";
}

// No crash, no hang, a title and a caption of sane length, valid text.
void TstTags::lyingTags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, titleStart);
    const QString path = write("song.mp3", bytes);
    QVERIFY(!path.isEmpty());
    const orlix::SongTags t = orlix::ReadSongTags(QFile::encodeName(path));
    QVERIFY2(t.title.startsWith(titleStart), qPrintable(t.title.left(80)));
    for (const QString& field : {t.title, t.artist, t.album})
        QVERIFY(field.size() <= orlix::kMaxTagField);
    const QByteArray caption = orlix::TagCaption(QFile::encodeName(path));
    QVERIFY(QString::fromUtf8(caption).size() <= 2 * orlix::kMaxTagField + 3);
    QCOMPARE(QString::fromUtf8(caption).toUtf8(), caption);   // valid UTF-8
}

// Damaged songs read fast: the title, a length of the audio alone (a tag
// of 64 MiB is no hour of sound, junk after the last frame no sound at all),
// and only a bounded part of the file read.
void TstTags::damagedSongs_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");

    // No Xing header: the length is not written in the file.
    const QString noXing = orlixtest::makeMp3(dir.path(), "noxing", 1, {"-b", "128", "-t"});
    const QString plain = dir.filePath("plain.mp3");
    QTest::newRow("64 MiB tag, no Xing header")
        << orlixtest::withHugeTag(noXing, dir.path(), "hugetag.mp3", "Behind A Huge Tag") << "Behind A Huge Tag";
    QTest::newRow("title behind a 3 MiB picture")
        << write("picture.mp3", id3::tag(3, id3::frame(3, "APIC", QByteArray(3 << 20, 'p'))
                                                + id3::frame(3, "TIT2", id3::latin1("After The Picture")))
                                    + audio)
        << "After The Picture";
    QTest::newRow("300 kB of junk after the last frame")
        << orlixtest::withJunkTail(plain, dir.path(), "junktail.mp3") << "junktail";
}

void TstTags::damagedSongs()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QVERIFY(!file.isEmpty());
    const QByteArray path = QFile::encodeName(file);
    constexpr qint64 kBound = 4 << 20;

    qint64 before = orlixtest::bytesReadSoFar();
    QVERIFY(before >= 0);
    const orlix::SongTags t = orlix::ReadSongTags(path);
    const qint64 read = orlixtest::bytesReadSoFar() - before;
    QCOMPARE(t.title, title);
    QVERIFY2(t.lengthMs > 900 && t.lengthMs < 1200, qPrintable(QString::number(t.lengthMs)));
    QVERIFY2(read < kBound, qPrintable(QString("%1 bytes read").arg(read)));

    before = orlixtest::bytesReadSoFar();
    QCOMPARE(orlix::TagCaption(path), t.titleFromRichTag ? title.toUtf8() : QByteArray());
    QVERIFY2(orlixtest::bytesReadSoFar() - before < kBound, "the caption reads a bounded part too");
}

// A FIFO, a directory, a missing file and an empty path are not opened:
// the title is the name, nothing blocks.
void TstTags::onlyRegularFiles()
{
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.mp3"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray folder = QFile::encodeName(dir.filePath("folder.mp3"));
    QVERIFY(QDir().mkpath(QString::fromUtf8(folder)));
    const QByteArray cases[][2] = {{fifo, "pipe"},
                                   {folder, "folder"},
                                   {QFile::encodeName(dir.filePath("gone.mp3")), "gone"},
                                   {"", ""},
                                   {QByteArray("/tmp/a\0b.mp3", 12), "a b"}};
    for (const auto& c : cases) {
        const orlix::SongTags t = orlix::ReadSongTags(c[0]);
        QCOMPARE(t.title, QString::fromUtf8(c[1]));
        QVERIFY(!t.hasId3v2 && !t.hasId3v1 && !t.titleFromTag);
        QCOMPARE(orlix::TagCaption(c[0]), QByteArray());
    }
}

QTEST_MAIN(TstTags)
#include "tst_tags.moc"
