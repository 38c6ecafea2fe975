// Song tags read through TagLib, over files made at test time: lame and
// mutagen for the ID3 tags those tools write, tests/support/Id3v2Bytes.h for
// version 2.2, unsynchronisation, extended headers and tags that lie; flac,
// metaflac, oggenc, opusenc and ffmpeg for the other kinds of file.
#include "Fixtures.h"
#include "Id3v2Bytes.h"
#include "tags/SongTags.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>

#include <sys/stat.h>

namespace id3 = orlixtest::id3;

// Runs ReadSongTags and TagCaption over files built at test time and compares what they return
// with what was put in. A slot ending in _data fills a table once, before the slot it is named
// after runs on each row, so all files of one table exist together and need names of their own.
// Where making a file fails, the row usually carries an empty path and the test slot fails on it.
// The slots share the temporary folder and the two sounds that initTestCase makes, so that slot
// has to come first.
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
    void noSongAtAll();
    void hostileStructures_data();
    void hostileStructures();
    void onlyRegularFiles();
    void otherFormats_data();
    void otherFormats();
    void replayGain_data();
    void replayGain();

private:
    QString write(const QString& name, const QByteArray& bytes);
    // One folder for all the slots. The file name matters to the results, because a song without a
    // usable title is expected to be called by its name without the extension.
    QTemporaryDir dir;
    QString made(const QString& name, const QString& program, QStringList args);
    QString withId3Chunk(const QString& name, const QString& from);
    QByteArray audio;   // a second of MP3 with no tag
    QString tone;       // the second of sound it was made from, as WAV
};

void TstTags::initTestCase()
{
    // Qt Test runs no other slot when initTestCase fails, so the checks here guard the tables
    // below, which use the folder and both sounds without looking again.
    QVERIFY(dir.isValid());
    // At 64 kbit/s a second of sound is about 8000 bytes, so fewer than 1000 would mean that the
    // encoder gave next to nothing. The file itself stays in the folder as plain.mp3, and
    // damagedSongs_data uses it again.
    audio = orlixtest::readFile(orlixtest::makeMp3(dir.path(), "plain", 1, {"-b", "64", "-m", "m"}));
    QVERIFY(audio.size() > 1000);
    tone = orlixtest::makeWav(dir.path(), "tone", 1);
    QVERIFY(!tone.isEmpty());
}

// Runs a tool that writes the file `name` in the test folder ("%out" in
// args stands for its path); the path, or empty when the tool failed.
QString TstTags::made(const QString& name, const QString& program, QStringList args)
{
    // The placeholders are replaced inside each argument, so they may also be part of a longer
    // one. Both are needed: tools differ in where they take the output path, and the sound's path
    // is known only once initTestCase has run.
    const QString out = dir.filePath(name);
    args.replaceInStrings("%out", out);
    args.replaceInStrings("%tone", tone);
    // A tool can end with success and still write nothing, so the file must exist as well. The
    // empty string returned otherwise is what the test slots check for.
    return orlixtest::run(program, args) && QFileInfo::exists(out) ? out : QString();
}

// Replaces a file of the same name, so a slot can use one name for row after row. A short write
// counts as a failure and gives an empty path, so that no test runs on half a fixture. The file is
// closed on return, before a reader or a tool opens it.
QString TstTags::write(const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// The tone as AIFF (by sox) or RF64 (by ffmpeg: sox writes no RF64) with
// an ID3 chunk written here at its end: a title, an artist and a track gain.
QString TstTags::withId3Chunk(const QString& name, const QString& kind)
{
    // The untagged file gets a name of its own, such as plain_tagged.aiff, so that the result
    // never overwrites its source. The extension stays at the end, where sox looks to choose the
    // format to write.
    const QString plain = kind == "aiff"
        ? made("plain_" + name, "sox", {"%tone", "%out"})
        : made("plain_" + name, "ffmpeg", {"-v", "error", "-y", "-i", "%tone", "-rf64", "always", "%out"});
    if (plain.isEmpty())
        return {};
    // The gain goes in a TXXX frame, whose body is an encoding byte, a description, a zero byte
    // and then the value. One tag serves two tables: otherFormats looks at the title and artist,
    // replayGain at the -4.20 dB.
    const QByteArray tag
        = id3::tag(3,
                   id3::frame(3, "TIT2", id3::latin1(kind == "aiff" ? "AIFF Tagged Title" : "RF64 Tagged Title"))
                       + id3::frame(3, "TPE1", id3::latin1("Chunk Artist"))
                       + id3::frame(3, "TXXX", id3::latin1("replaygain_track_gain") + '\0' + "-4.20 dB"));
    QByteArray bytes = orlixtest::readFile(plain);
    if (kind == "aiff") {
        // Big-endian sizes; the FORM's grows by the chunk.
        bytes += "ID3 " + id3::be(quint32(tag.size()), 4) + tag;
        // The size at offset 4 leaves out the eight bytes of "FORM" and of the size field itself,
        // so it is computed after the chunk has been added.
        const QByteArray form = id3::be(quint32(bytes.size() - 8), 4);
        bytes.replace(4, 4, form);
    } else {
        // RF64 keeps its sizes in "ds64"; the chunk's own is little-endian.
        QByteArray size = id3::be(quint32(tag.size()), 4);
        // The helper gives the most significant byte first, so the four bytes are turned round: a
        // size of 150 goes from 00 00 00 96 to 96 00 00 00.
        std::reverse(size.begin(), size.end());
        bytes += "id3 " + size + tag;
    }
    if (tag.size() & 1)
        bytes += '\0';
    return write(name, bytes);
}

namespace {
// mutagen adds an ID3v2 tag of the given version and text encoding
// (1 UTF-16 with BOM, 3 UTF-8) to an existing file.
bool mutagenTag(const QString& file, const QJsonObject& frames, const QString& framesFile)
{
    // The texts travel in a JSON file and not on the command line, so titles in any script reach
    // Python as UTF-8 whatever the locale. A key that is missing from the object gives no frame,
    // which is how a row leaves out the album.
    QFile f(framesFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(frames).toJson()) < 0)
        return false;
    // QFile buffers what is written, so the file must be closed before the script opens it, or the
    // script could find it empty.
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

// Each row takes its tag from one place: tags written by lame, a tag added by mutagen, or bytes
// put in front of the plain audio. readsTags looks at the lame column first and ignores the other
// two when it is filled. An empty caption also says that the title is expected not to come from a
// rich tag.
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
    // An ID3v1 title has room for 30 bytes. If the old tag won over the ID3v2 one in the row that
    // has both, the title would end at "Forty Characters Of Title, Pas".
    const QString longTitle = "Forty Characters Of Title, Past ID3v1 Ok";

    QTest::newRow("lame v2 only") << QStringList{"--id3v2-only", "--tt", "Song", "--ta", "Band", "--tl", "Record"}
                                  << noMutagen << QByteArray() << "Song" << "Band" << "Record"
                                  << QByteArray("Song - Band");
    // Ł and ź are not in Latin-1, so the artist survives only if the UTF-16 text is decoded as
    // such. The caption is expected in UTF-8 whatever encoding the tag used.
    QTest::newRow("lame v2 UTF-16") << QStringList{"--id3v2-only", "--id3v2-utf16", "--tt", "Café ß", "--ta", "Łódź"}
                                    << noMutagen << QByteArray() << "Café ß" << "Łódź" << ""
                                    << QString("Café ß - Łódź").toUtf8();
    QTest::newRow("lame v1 and v2: v2 first") << QStringList{"--add-id3v2", "--tt", longTitle, "--ta", "Band"}
                                              << noMutagen << QByteArray() << longTitle << "Band" << ""
                                              << (longTitle + " - Band").toUtf8();
    // An ID3v1 title is good enough for the title field but gives no caption, so titleFromTag is
    // true here while titleFromRichTag is false.
    QTest::newRow("lame v1 only") << QStringList{"--id3v1-only", "--tt", "Old", "--ta", "Timer", "--tl", "LP"}
                                  << noMutagen << QByteArray() << "Old" << "Timer" << "LP" << QByteArray();
    QTest::newRow("no tag: file name") << none << noMutagen << QByteArray() << "song" << "" << "" << QByteArray();
    QTest::newRow("mutagen v2.4 UTF-8")
        << none << QJsonObject{{"v", 4}, {"enc", 3}, {"title", "日本の歌"}, {"artist", "Ärzte"}, {"album", "Ω"}}
        << QByteArray() << "日本の歌" << "Ärzte" << "Ω" << QString("日本の歌 - Ärzte").toUtf8();
    QTest::newRow("mutagen v2.3 UTF-16")
        << none << QJsonObject{{"v", 3}, {"enc", 1}, {"title", "Ελληνικά 🎵"}, {"artist", "Σ"}}
        << QByteArray() << "Ελληνικά 🎵" << "Σ" << "" << QString("Ελληνικά 🎵 - Σ").toUtf8();
    // Version 2.2 has frame names of three letters and sizes of three bytes, so it needs a walk of
    // its own. The 64 bytes of padding after the last frame must not be taken for more frames.
    QTest::newRow("v2.2 Latin-1")
        << none << noMutagen
        << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Crème")) + id3::frame(2, "TP1", id3::latin1("Ñandú"))
                           + id3::frame(2, "TAL", id3::latin1("Vieux")), 0, {}, 64)
        << "Crème" << "Ñandú" << "Vieux" << QString("Crème - Ñandú").toUtf8();
    QTest::newRow("v2.3 unsynchronised")   // ÿ is 0xff: the tag holds ff 00 e9 where the text has ff e9
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("ÿé ÿ")) + id3::frame(3, "TPE1", id3::latin1("ÿÿ")), 0x80)
        << "ÿé ÿ" << "ÿÿ" << "" << QString("ÿé ÿ - ÿÿ").toUtf8();
    // In version 2.3 the size of the extended header leaves out its own four bytes: it says 6, for
    // two bytes of flags and four of padding size, and the first frame starts 10 bytes on.
    QTest::newRow("v2.3 extended header")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::utf16("Über")) + id3::frame(3, "TPE1", id3::latin1("X")), 0x40,
                    id3::be(6, 4) + QByteArray(2, '\0') + id3::be(0, 4))
        << "Über" << "X" << "" << QString("Über - X").toUtf8();
    // In version 2.4 the size counts itself: the 6 covers four bytes of size, one byte with the
    // number of flag bytes and one of flags. Read by the 2.3 rule, the same 6 would put the first
    // frame four bytes too far on.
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
    // 0xc0 joins 0x80, unsynchronisation, and 0x40, the extended header, so the reader has to deal
    // with both in one tag.
    QTest::newRow("v2.3 extended header, unsynchronised")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("ÿÿ")) + id3::frame(3, "TPE1", id3::latin1("Y")),
                    0xc0, id3::be(6, 4) + QByteArray(2, '\0') + id3::be(0, 4))
        << "ÿÿ" << "Y" << "" << QString("ÿÿ - Y").toUtf8();
    QTest::newRow("v2 title, no artist: title alone")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Solo"))) << "Solo" << "" << ""
        << QByteArray("Solo");
    // A caption needs a title from the tag. With the artist alone the title falls back to the file
    // name, and no caption is made from that name and the artist.
    QTest::newRow("v2 artist, no title: file name")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TPE1", id3::latin1("Nobody"))) << "song" << "Nobody"
        << "" << QByteArray();
    // A frame with format flags: extra holds the bytes those flags put before the body.
    auto flagged = [](int v, const QByteArray& id, const QByteArray& body, int format, const QByteArray& extra = {}) {
        // The frame's size counts the extra bytes as well as the body, and only version 2.4 writes
        // it with seven bits to a byte. Of the two flag bytes the first stays zero, and the second
        // holds the format flags under test.
        const QByteArray b = extra + body;
        return id + (v == 4 ? id3::syncsafe(b.size()) : id3::be(b.size(), 4)) + '\0' + char(format) + b;
    };
    const QByteArray packed = id3::latin1("Packed");
    const QByteArray yy = id3::latin1("ÿé");
    // The length of 9 is given because the text has zero bytes inside: one for the encoding, three
    // for each word and a zero after each. The last zero ends the second value and must not add an
    // empty third one.
    QTest::newRow("v2.4 two values") << none << noMutagen
                                     << id3::tag(4, id3::frame(4, "TIT2", QByteArray("\3One\0Two\0", 9)))
                                     << "One / Two" << "" << "" << QByteArray("One / Two");
    // 0x03 sets two flags, unsynchronised and data length present. The body is 00 ff e9, three
    // bytes, and becomes 00 ff 00 e9. The length in front says 3, the size before the zero was put
    // in, while the frame's own size is 4 + 4 = 8.
    QTest::newRow("v2.4 frame unsynchronised, with data length")
        << none << noMutagen
        << id3::tag(4, flagged(4, "TIT2", id3::unsynchronise(yy), 0x03, id3::syncsafe(yy.size())))
        << "ÿé" << "" << "" << QString("ÿé").toUtf8();
    // qCompress puts four bytes of length before the zlib stream, and mid(4) takes them off. The
    // frame has its own field for that, the inflated size, here 7: the encoding byte and the six
    // letters.
    QTest::newRow("v2.3 compressed frame")
        << none << noMutagen
        << id3::tag(3, flagged(3, "TIT2", qCompress(packed).mid(4), 0x80, id3::be(packed.size(), 4)))
        << "Packed" << "" << "" << QByteArray("Packed");
    // The frame cannot be decoded, so its bytes must not show up as a title. The artist after it
    // is still read, which shows that the encrypted frame is stepped over and does not end the
    // walk.
    QTest::newRow("v2.3 encrypted title left out")
        << none << noMutagen
        << id3::tag(3, flagged(3, "TIT2", "\x80secret", 0x40) + id3::frame(3, "TPE1", id3::latin1("E")))
        << "song" << "E" << "" << QByteArray();
    // 200 is the byte c8, whose top bit a syncsafe size never sets, so the reader can tell that it
    // is a plain number. The artist in the next frame is found only if exactly 200 bytes are
    // stepped over.
    QTest::newRow("v2.4 frame size not syncsafe")   // 200 as a plain number, as some writers do
        << none << noMutagen
        << id3::tag(4, "TIT2" + id3::be(200, 4) + QByteArray(2, '\0') + id3::latin1(QString(199, 'a'))
                           + id3::frame(4, "TPE1", id3::latin1("Next")))
        << QString(199, 'a') << "Next" << "" << QByteArray(199, 'a') + " - Next";
    // Here no byte gives the writer away. Read as syncsafe, 01 2c is 128 + 44 = 172, which ends in
    // the middle of the comment's text, while as a plain number it leads to TIT2. The sizes 11 and
    // 5 are the same either way, so the first frame has to settle it.
    QTest::newRow("v2.4 plain frame sizes that pass as syncsafe")   // 300 = 00 00 01 2c
        << none << noMutagen
        << id3::tag(4, "COMM" + id3::be(300, 4) + QByteArray(2, '\0') + QByteArray(300, 'c')
                           + "TIT2" + id3::be(11, 4) + QByteArray(2, '\0') + id3::latin1("Real Title")
                           + "TPE1" + id3::be(5, 4) + QByteArray(2, '\0') + id3::latin1("Band"))
        << "Real Title" << "Band" << "" << QByteArray("Real Title - Band");
    QTest::newRow("tag after junk") << none << noMutagen
                                    << QByteArray(64, '\0') + id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Late")))
                                    << "Late" << "" << "" << QByteArray("Late");
    // The second value has no mark of its own and must take the byte order of the first. The 17
    // bytes are the encoding, the mark, three letters, a two-byte zero and three letters.
    QTest::newRow("UTF-16 values, a byte-order mark on the first only")
        << none << noMutagen
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\1\xff\xfe" "O\0n\0e\0" "\0\0" "T\0w\0o\0", 17)))
        << "One / Two" << "" << "" << QByteArray("One / Two");
    // Taken as big-endian, the same four bytes would be the characters 0x4800 and 0x6900 instead
    // of "Hi".
    QTest::newRow("UTF-16 without a byte-order mark, little-endian")
        << none << noMutagen << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\1H\0i\0", 5)))
        << "Hi" << "" << "" << QByteArray("Hi");
    // Bit 0x40 means compression in version 2.2 but an extended header in 2.3, so it has to be
    // read by version. The frames here are plain, and the title is expected in spite of the flag.
    QTest::newRow("v2.2 with the compression flag set by mistake")
        << none << noMutagen << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Flagged")), 0x40)
        << "Flagged" << "" << "" << QByteArray("Flagged");
    // The literal is split after \xff because a hex escape runs on over each hex digit that
    // follows, and the B of "Byte" is one. The same goes for the split literals with UTF-16 bytes
    // further down.
    QTest::newRow("v2.4 UTF-8 with a stray byte")
        << none << noMutagen << id3::tag(4, id3::frame(4, "TIT2", QByteArray("\3Bad\xff" "Byte", 9)))
        << "Bad\uFFFDByte" << "" << "" << QString("Bad\uFFFDByte").toUtf8();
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

    // Each row starts with an empty folder, so the file can be called song.mp3 every time and
    // nothing of the row before, neither tag nor frames.json, is left in it.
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
    // "song" is the file's own name, the title when no tag gives one. A row with a tag must
    // therefore not use that exact word as its title; "Song" with a capital is different enough.
    QCOMPARE(t.titleFromTag, title != "song");
    // The sound lasts one second, but an MP3 holds whole frames and the encoder adds some silence,
    // so the length is checked within a range and not to the millisecond.
    QVERIFY2(t.lengthMs > 900 && t.lengthMs < 1200, qPrintable(QString::number(t.lengthMs)));
    // The caption comes from a call of its own that gets just the path, so this also checks that
    // the two functions agree about the same file.
    QCOMPARE(orlix::TagCaption(QFile::encodeName(path)), caption);
}

void TstTags::lyingTags_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("titleStart");   // what the title starts with

    const QByteArray text = "TIT2 is not a frame here, this is a letter.\n";
    const QByteArray good = id3::frame(3, "TIT2", id3::latin1("Good"));
    QByteArray mega(2 << 20, 'x');
    // The last argument is the size the tag claims, here 200 MiB for a tag of a few dozen bytes.
    // The frame that is really there should still be read.
    QTest::newRow("tag size past the end") << id3::tag(3, good, 0, {}, 0, 200 << 20) << "Good";
    // 22 bytes are the tag header of 10, the frame header of 10, the encoding byte and one letter,
    // so "G" is all that is left of "Good".
    QTest::newRow("tag size past the end, no audio") << id3::tag(3, good, 0, {}, 0, 200 << 20).left(22) << "G";   // what is there of the frame
    QTest::newRow("frame size past the tag")
        << id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Cut"), 5000)) + audio << "song";
    // The size is the largest 32 bits can hold, so adding it to a position could wrap round in a
    // narrow type. The good title behind it cannot be reached by an honest walk, which is why the
    // file name is expected.
    QTest::newRow("frame size 0xffffffff")
        << id3::tag(3, id3::frame(3, "TPE1", id3::latin1("A"), 0xffffffffu) + good) + audio << "song";
    QTest::newRow("v2.4 size bytes not syncsafe")
        << QByteArray("ID3\x04\x00\x00\xff\xff\xff\xff", 10) + good + audio << "song";
    QTest::newRow("v2.2 frame size past the tag")
        << id3::tag(2, id3::frame(2, "TT2", id3::latin1("Two"), 0xffffff)) + audio << "song";
    // The text holds d800, a high half, and dc00, a low half, each without its partner. Each one
    // becomes a single replacement character and the letters around it stay.
    QTest::newRow("lone UTF-16 surrogates")
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01\xff\xfe" "A\0\x00\xd8" "B\0\x00\xdc" "C\0", 13))) + audio
        << QString("A\uFFFDB\uFFFDC");
    QTest::newRow("byte-order mark inside the text")   // found by the fuzzer: it led the caption
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01\xff\xfe" "\x08\0" "\xff\xfe" "A\0", 9))) + audio
        << QString("A");
    // After the encoding byte come three bytes, one whole UTF-16 unit and half of another, so a
    // reader that goes two bytes at a time must stop before the odd one.
    QTest::newRow("UTF-16 without BOM, odd length")
        << id3::tag(3, id3::frame(3, "TIT2", QByteArray("\x01" "ABC", 4))) + audio << "";
    QTest::newRow("megabyte title") << id3::tag(3, id3::frame(3, "TIT2", id3::latin1(mega))) + audio
                                    << QString(orlix::kMaxTagField, 'x');
    // The note takes two UTF-16 units, so a title cut at kMaxTagField units holds half that many
    // notes. A cut one unit off would leave a lone surrogate at the end.
    QTest::newRow("megabyte UTF-16 title, surrogate pairs")
        << id3::tag(3, id3::frame(3, "TIT2", id3::utf16(QString("🎵").repeated(300000)))) + audio
        << QString("🎵").repeated(orlix::kMaxTagField / 2);   // never half a pair
    // Says it holds 16 bytes, inflates to 64 MiB: only the start is taken.
    const QByteArray bomb = qCompress(QByteArray("\0Bomb", 5) + QByteArray(64 << 20, 'b')).mid(4);
    // The frame is put together by hand: its size counts the four bytes that claim 16 and the
    // compressed stream after them, and 0x80 in the second flag byte says that it is compressed.
    QTest::newRow("compressed frame far larger than it says")
        << id3::tag(3, "TIT2" + id3::be(4 + bomb.size(), 4) + QByteArray("\0\x80", 2) + id3::be(16, 4) + bomb) + audio << "Bomb";
    QTest::newRow("tag on a text file") << id3::tag(3, good) + text.repeated(20000) << "Good";
    QTest::newRow("tag and nothing else") << id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Only"))) << "Only";
    // Cutting three bytes off the end damages just the artist frame. The title before it is whole
    // and must still be found.
    QTest::newRow("unsynchronised, truncated mid-frame")
        << id3::tag(3, good + id3::frame(3, "TPE1", id3::latin1("ÿÿÿÿ")), 0x80).chopped(3) << "Good";
}

// No crash, no hang, a title and a caption of sane length, valid text.
void TstTags::lyingTags()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, titleStart);
    // The same name for each row, which is why rows whose tag cannot be used expect "song".
    const QString path = write("song.mp3", bytes);
    QVERIFY(!path.isEmpty());
    const orlix::SongTags t = orlix::ReadSongTags(QFile::encodeName(path));
    QVERIFY2(t.title.startsWith(titleStart), qPrintable(t.title.left(80)));
    for (const QString& field : {t.title, t.artist, t.album})
        QVERIFY(field.size() <= orlix::kMaxTagField);
    const QByteArray caption = orlix::TagCaption(QFile::encodeName(path));
    // The longest caption is a title and an artist, each at the limit, with the three characters
    // of " - " between them.
    QVERIFY(QString::fromUtf8(caption).size() <= 2 * orlix::kMaxTagField + 3);
    // Decoding turns bad bytes into replacement characters, so broken UTF-8 would come back
    // different from what went in.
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
    // The title comes after 3 MiB of picture, so the reader has to get past the picture to find
    // it. Reading the picture once would still fit the 4 MiB that damagedSongs allows; reading it
    // twice would not.
    QTest::newRow("title behind a 3 MiB picture")
        << write("picture.mp3", id3::tag(3, id3::frame(3, "APIC", QByteArray(3 << 20, 'p'))
                                                + id3::frame(3, "TIT2", id3::latin1("After The Picture")))
                                    + audio)
        << "After The Picture";
    QTest::newRow("300 kB of junk after the last frame")
        << orlixtest::withJunkTail(plain, dir.path(), "junktail.mp3") << "junktail";
    // The picture added to this file is 10 MiB, more than twice what may be read, so it has to be
    // skipped and not loaded.
    const QString flac = made("picture.flac", "flac", {"-s", "-f", "-T", "TITLE=Beside A Picture", "-o", "%out", "%tone"});
    QTest::newRow("FLAC with a 10 MiB picture")
        << (!flac.isEmpty()
                    && orlixtest::run("/usr/bin/python3",
                                      {"-c", "import sys\nfrom mutagen.flac import FLAC,Picture\nf=FLAC(sys.argv[1])\n"
                                             "p=Picture()\np.type=3\np.mime='image/jpeg'\np.data=b'\\xff'*(10<<20)\n"
                                             "f.clear_pictures()\nf.add_picture(p)\nf.save()\n",
                                       flac})
                ? flac : QString())
        << "Beside A Picture";
}

void TstTags::damagedSongs()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QVERIFY(!file.isEmpty());
    const QByteArray path = QFile::encodeName(file);
    constexpr qint64 kBound = 4 << 20;

    // The counter keeps running, so the reading done by one call is the difference around it. A
    // negative value means that there is no count, and the test fails then instead of comparing
    // nonsense.
    qint64 before = orlixtest::bytesReadSoFar();
    QVERIFY(before >= 0);
    const orlix::SongTags t = orlix::ReadSongTags(path);
    const qint64 read = orlixtest::bytesReadSoFar() - before;
    QCOMPARE(t.title, title);
    QVERIFY2(t.lengthMs > 900 && t.lengthMs < 1200, qPrintable(QString::number(t.lengthMs)));
    QVERIFY2(read < kBound, qPrintable(QString("%1 bytes read").arg(read)));

    before = orlixtest::bytesReadSoFar();
    // The title alone is compared because no row here has an artist. The file with the junk tail
    // has no tag, so its caption must be empty.
    QCOMPARE(orlix::TagCaption(path), t.titleFromRichTag ? title.toUtf8() : QByteArray());
    QVERIFY2(orlixtest::bytesReadSoFar() - before < kBound, "the caption reads a bounded part too");
}

// Large files that hold no song at all, read as the player reads them
// when one opens (no length): nowhere to stop but the end, yet only a
// bounded part is read.
void TstTags::noSongAtAll()
{
    // Each of the 600000 lines is 35 bytes of ASCII. An MPEG frame starts with the byte ff, which
    // never occurs here, so a search for one would run through all 21 MB.
    const QByteArray text = QByteArray("No frame sync here, only a letter.\n").repeated(600000);   // 21 MB
    const QByteArray tagged = id3::tag(3, id3::frame(3, "TIT2", id3::latin1("Tagged Text")), 0, {}, 0, 250 << 20);
    // In the third file the byte 84 says last block, Vorbis comment, and the three ff bytes claim
    // a length of 16 MiB less one. The text after it is longer than that, so the claim fits inside
    // the file and has to be refused for its size.
    for (const auto& [name, bytes, title] : {std::tuple{"text.mp3", text, "text"},
                                             std::tuple{"tagged.mp3", tagged + text, "Tagged Text"},
                                             std::tuple{"text.flac", QByteArray("fLaC\x84\xff\xff\xff") + text, "text"}}) {
        const QString path = write(name, bytes);
        QVERIFY(!path.isEmpty());
        const qint64 before = orlixtest::bytesReadSoFar();
        const orlix::SongTags t = orlix::ReadSongTags(QFile::encodeName(path), false);
        const qint64 read = orlixtest::bytesReadSoFar() - before;
        QCOMPARE(t.title, QString(title));
        QVERIFY2(read < 4 << 20, qPrintable(QString("%1: %2 bytes read").arg(name).arg(read)));
    }
}

namespace {
QByteArray le32(quint32 v)
{
    const char b[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    return QByteArray(b, 4);
}

// The size of 20 counts the whole atom: four bytes of size, the name and brand of eight, four of
// version and one compatible brand of four.
QByteArray ftyp() { return id3::be(20, 4) + "ftypM4A " + QByteArray(4, '\0') + "M4A "; }

// `depth` containers of one name, each the only child of the one around it.
QByteArray nestedAtoms(const QByteArray& name, int depth)
{
    QByteArray out = ftyp();
    out.reserve(out.size() + 8 * qsizetype(depth));
    // The sizes count down from the outside in: with a depth of 3 they are 24, 16 and 8, each
    // covering its own header and all that is inside. Written in this order the file is built by
    // appending, with no recursion here.
    for (int i = 0; i < depth; ++i)
        out += id3::be(quint32(8 * (depth - i)), 4) + name;
    return out;
}

// ID3v2.3 chapter frames nested `depth` deep around a title.
QByteArray nestedChapters(int depth)
{
    const QByteArray inner = id3::frame(3, "TIT2", id3::latin1("Deep Inside"));
    // Two bytes of id and 16 of numbers make 18, so each level takes 28 bytes with its frame
    // header.
    const QByteArray each = QByteArray("a\0", 2) + QByteArray(16, '\0');   // element id, times, offsets
    QByteArray frames;
    frames.reserve(qsizetype(depth) * (10 + each.size()) + inner.size());
    // Each frame claims all the levels below it and the title as its body. The title frame is 22
    // bytes, so the innermost chapter claims 28 - 10 + 22 = 40: its own 18 bytes and the title.
    // The sizes are honest, so checking them alone does not stop the recursion.
    for (int i = 0; i < depth; ++i)
        frames += id3::frame(3, "CHAP", each, qint64(depth - i) * (10 + each.size()) - 10 + inner.size());
    return id3::tag(3, frames + inner);
}

// A WAV file of the given chunks after its "fmt " chunk, 16-bit stereo.
QByteArray wavOf(const QByteArray& chunks)
{
    const QByteArray fmt = "fmt " + le32(16) + QByteArray("\1\0\2\0", 4) + le32(44100) + le32(44100 * 4)
                           + QByteArray("\4\0\x10\0", 4);
    // The RIFF size leaves out the first eight bytes of the file: the 4 is for "WAVE", and the
    // chunks follow.
    return "RIFF" + le32(quint32(4 + fmt.size() + chunks.size())) + "WAVE" + fmt + chunks;
}

QByteArray chunk(const QByteArray& name, const QByteArray& body)
{
    // Chunks start at even offsets, so an odd body is followed by one zero byte that the size does
    // not count.
    return name + le32(quint32(body.size())) + body + (body.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

// A FLAC file with `count` empty padding blocks after its own blocks.
QByteArray withPadding(const QByteArray& flac, int count)
{
    QByteArray out = "fLaC";
    qsizetype at = 4;
    // Copies the file's own blocks one by one and stops after the one marked last, or when there
    // is no room for another header. After the loop, at points to the first byte behind the
    // blocks, where the audio begins.
    for (bool last = false; !last && at + 4 <= flac.size();) {
        last = flac[at] & 0x80;
        const qsizetype length = uchar(flac[at + 1]) << 16 | uchar(flac[at + 2]) << 8 | uchar(flac[at + 3]);
        // The top bit is cleared in each copied block, because a reader would stop at the old last
        // one and never see the padding added after it.
        out += char(flac[at] & 0x7f) + flac.mid(at + 1, 3 + length);
        at += 4 + length;
    }
    // Type 1 is padding, here with a length of zero. The final block is 81, the same type with the
    // last bit set, so the chain ends properly before the audio.
    return out + QByteArray("\1\0\0\0", 4).repeated(count - 1) + QByteArray("\x81\0\0\0", 4) + flac.mid(at);
}
} // namespace

// Files of tiny structures nested or repeated beyond any song's: TagLib
// reads them by recursion (to the end of the stack) or walks each (seconds
// for millions), so what it is handed is bounded first. The song keeps
// what can be read within the bounds, else its name; only a bounded part
// of the file is read.
void TstTags::hostileStructures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<qint64>("maxRead");   // bytes: the file itself where it is all read anyway

    // 100000 headers of eight bytes and the ftyp make about 800 kB, so the whole file could be
    // read once within the bound of 1 MiB but not twice.
    for (const char* name : {"moov", "trak", "udta"})
        QTest::newRow(qPrintable(QString("MP4, %1 nested 100 000 deep").arg(name)))
            << write(QString("nest_%1.m4a").arg(name), nestedAtoms(name, 100000)) << QString("nest_%1").arg(name)
            << qint64(1 << 20);
    const QString m4a = made("tagged.m4a", "ffmpeg", {"-v", "error", "-y", "-i", "%tone", "-c:a", "aac", "-metadata",
                                                      "title=Behind Empty Atoms", "%out"});
    const QByteArray mp4 = orlixtest::readFile(m4a);
    const qsizetype ftypEnd = mp4.size() > 8 ? qsizetype(uchar(mp4[2])) << 8 | uchar(mp4[3]) : 0;
    // The atoms are put before the part that holds the tag, 16 MB of them, so the title "Behind
    // Empty Atoms" is out of reach within the bound and the file name is expected.
    QTest::newRow("MP4, 2 000 000 empty atoms after its ftyp")
        << (mp4.mid(4, 4) == "ftyp"
                    ? write("atoms.m4a", mp4.left(ftypEnd) + (id3::be(8, 4) + "free").repeated(2000000) + mp4.mid(ftypEnd))
                    : QString())
        << "atoms" << qint64(1 << 20);
    auto atom = [](const QByteArray& name, const QByteArray& body) { return id3::be(quint32(8 + body.size()), 4) + name + body; };
    // Each value is an atom of 16 bytes: a header, a type of 1 for text and a locale of 0, with no
    // text after them. A million of them make 16 MB inside the title item.
    const QByteArray values = atom("data", id3::be(1, 4) + id3::be(0, 4)).repeated(1000000);
    const QByteArray hdlr = atom("hdlr", QByteArray(8, '\0') + "mdirappl" + QByteArray(9, '\0'));
    QTest::newRow("MP4, 1 000 000 values in one item of its tag")
        << write("values.m4a", ftyp()
                                   + atom("moov", atom("udta", atom("meta", QByteArray(4, '\0') + hdlr
                                                                                 + atom("ilst", atom("\251nam", values))))))
        << "values" << qint64(1 << 20);
    const QByteArray chapters = nestedChapters(65000);
    QTest::newRow("MP3, chapters nested 65 000 deep")
        << write("chapters.mp3", chapters + audio) << "chapters" << qint64(1 << 20);
    // With the junk in front the tag does not start at the first byte, so the limit on nesting
    // must also hold for a tag that is found by searching.
    QTest::newRow("MP3, chapters nested 65 000 deep behind 70 kB of junk")
        << write("junkchapters.mp3", QByteArray(70000, '\1') + chapters + audio) << "junkchapters" << qint64(1 << 20);
    // The first four bytes are replaced, so the header says version 5 over frames of version 2.3.
    // The frames are as deep as before and must be kept from the parser whatever version is
    // claimed.
    QTest::newRow("MP3, chapters nested behind an ID3 header of no known version")
        << write("v5chapters.mp3", "ID3\5" + chapters.mid(4) + audio) << "v5chapters" << qint64(1 << 20);
    const QByteArray silence = chunk("data", QByteArray(44100 * 4, '\0'));
    QTest::newRow("WAV, chapters nested 65 000 deep in its ID3v2 chunk")
        << write("chapters.wav", wavOf(chunk("ID3 ", chapters) + silence)) << "chapters" << qint64(1 << 20);
    // The counterpart to the row before: a small, ordinary tag in the same kind of chunk must
    // still be read, so simply ignoring such chunks would fail here. The chunk name is in small
    // letters this time.
    QTest::newRow("WAV, an ID3v2 chunk")
        << write("id3.wav", wavOf(chunk("id3 ", id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Id3 In Wav")))) + silence))
        << "Id3 In Wav" << qint64(1 << 20);
    const QByteArray info = chunk("LIST", "INFO" + chunk("INAM", "Before The Junk"));
    // The INFO list comes before the 16 MB of empty chunks, so giving up part of the way through
    // them must not throw away a title already within reach.
    QTest::newRow("WAV, 2 000 000 JUNK chunks")
        << write("junk.wav", wavOf(info + chunk("JUNK", {}).repeated(2000000) + silence)) << "Before The Junk"
        << qint64(1 << 20);
    QTest::newRow("WAV, an INFO list of 2 000 000 empty fields")
        << write("fields.wav", wavOf(chunk("LIST", "INFO" + chunk("ICMT", {}).repeated(2000000)) + silence)) << "fields"
        << qint64(1 << 20);
    const QString flac = made("padded.flac", "flac", {"-s", "-f", "-T", "TITLE=Before The Padding", "-o", "%out", "%tone"});
    QTest::newRow("FLAC, 2 000 000 padding blocks")
        << (flac.isEmpty() ? QString() : write("padded.flac", withPadding(orlixtest::readFile(flac), 2000000)))
        << "Before The Padding" << qint64(1 << 20);
    // The title is the 120 001st item, past the bound: seconds of parsing
    // before, and the title taken from there.
    QByteArray items;
    // An item is a value size of 0, flags, a key of six characters and a zero, 15 bytes in all.
    // Filling the number up with K keeps the keys different and the same length: KKKKK0, KKKKK1
    // and so on.
    for (int i = 0; i < 120000; ++i)
        items += le32(0) + le32(0) + QByteArray::number(i).rightJustified(6, 'K') + '\0';
    items += le32(8) + le32(0) + QByteArray("Title\0Too Late", 14);
    // The footer is 32 bytes, and the size in it counts the items and the footer itself. The count
    // of 120001 is true, so nothing in the footer gives the tag away as broken.
    const QByteArray footer = "APETAGEX" + le32(2000) + le32(quint32(items.size() + 32)) + le32(120001) + le32(0)
                              + QByteArray(8, '\0');
    // The bound is 3 MiB here because the tag alone is about 1.8 MB.
    QTest::newRow("MP3, an APE tag of 120 000 empty items")
        << write("ape.mp3", audio + items + footer) << "ape" << qint64(3 << 20);
}

void TstTags::hostileStructures()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(qint64, maxRead);
    QVERIFY2(!file.isEmpty(), "the fixture could not be made");
    const QByteArray path = QFile::encodeName(file);
    // Asking for the length makes the reader look at more of the file, so both ways of calling
    // have to stay within the bound and give the same title.
    for (const bool withLength : {false, true}) {
        const qint64 before = orlixtest::bytesReadSoFar();
        const orlix::SongTags t = orlix::ReadSongTags(path, withLength);
        const qint64 read = orlixtest::bytesReadSoFar() - before;
        QCOMPARE(t.title, title);
        QVERIFY2(read < maxRead, qPrintable(QString("%1 bytes read").arg(read)));
    }
}

// A FIFO, a directory, a missing file and an empty path are not opened:
// the title is the name, nothing blocks.
void TstTags::onlyRegularFiles()
{
    // Opening a FIFO for reading waits until someone opens it for writing. Nobody does here, so a
    // reader that opened it without checking its type first would hang the test.
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.mp3"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray folder = QFile::encodeName(dir.filePath("folder.mp3"));
    QVERIFY(QDir().mkpath(QString::fromUtf8(folder)));
    // The last path has a zero byte inside, hence the explicit length of 12. Handed on as a C
    // string it would end at "/tmp/a" and name another file; the title shows the zero as a space.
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

namespace {
// Python with mutagen over a file: argv[1] is the file.
bool mutagenRun(const QString& file, const char* script)
{
    return orlixtest::run("/usr/bin/python3", {"-c", script, file});
}
} // namespace

// Each kind of file TagLib reads, told by its content: title, artist,
// album, track, year and length, and the caption from its rich tag.
void TstTags::otherFormats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("album");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("rich");   // the title is the rich tag's: a caption

    // The track is written as 3/12 and the date in full; the number before the slash, 3, and the
    // year, 2001, are what should come out.
    const QString flac = made("vorbis.flac", "flac",
                              {"-s", "-f", "-T", "TITLE=Flac Title", "-T", "ARTIST=Ärtist Ünd", "-T", "ALBUM=Ålbum",
                               "-T", "TRACKNUMBER=3/12", "-T", "DATE=2001-05-02", "-o", "%out", "%tone"});
    QTest::newRow("FLAC, Vorbis comments") << flac << "Flac Title" << "Ärtist Ünd" << "Ålbum" << 3 << 2001 << true;
    QTest::newRow("Ogg Vorbis")
        << made("song.ogg", "oggenc", {"-Q", "-t", "Vorbis Song", "-a", "Band", "-l", "LP", "-N", "4", "-d", "1987",
                                       "-o", "%out", "%tone"})
        << "Vorbis Song" << "Band" << "LP" << 4 << 1987 << true;
    QTest::newRow("Opus")
        << made("song.opus", "opusenc", {"--quiet", "--title", "Opus Ω 🎵", "--artist", "Σίγμα", "--album", "Α",
                                         "--tracknumber", "5", "--date", "2015-03", "%tone", "%out"})
        << "Opus Ω 🎵" << "Σίγμα" << "Α" << 5 << 2015 << true;
    QTest::newRow("MP4 (AAC in .m4a)")
        << made("song.m4a", "ffmpeg", {"-v", "error", "-y", "-i", "%tone", "-c:a", "aac", "-metadata", "title=Mp4 Tïtle",
                                       "-metadata", "artist=Apple", "-metadata", "album=Core", "-metadata", "track=6",
                                       "-metadata", "date=2020", "%out"})
        << "Mp4 Tïtle" << "Apple" << "Core" << 6 << 2020 << true;
    QTest::newRow("WAV, RIFF INFO")
        << made("info.wav", "ffmpeg", {"-v", "error", "-y", "-i", "%tone", "-metadata", "title=Wav Tïtle", "-metadata",
                                       "artist=Riff", "-metadata", "album=Info", "-metadata", "track=8", "-metadata",
                                       "date=2003", "%out"})
        << "Wav Tïtle" << "Riff" << "Info" << 8 << 2003 << true;
    QTest::newRow("MP3, ID3v2 track and year")
        << orlixtest::makeMp3(dir.path(), "numbered", 1, {"-b", "64", "--id3v2-only", "--tt", "Nine", "--tn", "9/12",
                                                          "--ty", "2004"})
        << "Nine" << "" << "" << 9 << 2004 << true;
    // An ID3v1 tag gives the title, track and year, but it is not a rich tag, so no caption is
    // expected.
    QTest::newRow("MP3, ID3v1 track and year")
        << orlixtest::makeMp3(dir.path(), "old", 1, {"-b", "64", "--id3v1-only", "--tt", "Old", "--tn", "2", "--ty", "1970"})
        << "Old" << "" << "" << 2 << 1970 << false;
    // hostileStructures_data leaves a file of the same name with a huge APE tag. Writing the plain
    // audio again replaces it before mutagen adds the small tag.
    const QString ape = dir.filePath("ape.mp3");
    QTest::newRow("MP3, APEv2 tag")
        << (write("ape.mp3", audio).isEmpty()
                    || !mutagenRun(ape, "import sys\nfrom mutagen.apev2 import APEv2\nt=APEv2()\n"
                                        "t['Title']='Ape Title'\nt['Artist']='Monkey'\nt['Track']='11'\nt['Year']='1995'\n"
                                        "t.save(sys.argv[1])\n")
                ? QString() : ape)
        << "Ape Title" << "Monkey" << "" << 11 << 1995 << true;
    // The content, not the name, tells the kind.
    const QString disguised = dir.filePath("flac.mp3");
    // QFile::copy does not overwrite, so if a file of that name were already there the row would
    // get an empty path and fail, not test the wrong content.
    QTest::newRow("FLAC named .mp3")
        << (QFile::copy(flac, disguised) ? disguised : QString()) << "Flac Title" << "Ärtist Ünd" << "Ålbum" << 3 << 2001 << true;
    const QString mp3 = dir.filePath("mp3.ogg");
    // Copies numbered.mp3, which the ID3v2 row above has made, so that row must stay before this
    // one.
    QTest::newRow("MP3 named .ogg")
        << (QFile::copy(dir.filePath("numbered.mp3"), mp3) ? mp3 : QString()) << "Nine" << "" << "" << 9 << 2004 << true;
    // A title of a megabyte, a track and a year no song has.
    const QString absurd = made("absurd.flac", "flac", {"-s", "-f", "-o", "%out", "%tone"});
    // The title is cut to the limit, but a track of 999999 and a year of 123456 are not brought
    // into range: they are dropped and read as 0, like missing ones.
    QTest::newRow("FLAC, megabyte title, absurd track and year")
        << (!absurd.isEmpty()
                    && mutagenRun(absurd, "import sys\nfrom mutagen.flac import FLAC\nf=FLAC(sys.argv[1])\n"
                                          "f['TITLE']='y'*(1<<20)\nf['TRACKNUMBER']='999999'\nf['DATE']='123456'\nf.save()\n")
                ? absurd : QString())
        << QString(orlix::kMaxTagField, 'y') << "" << "" << 0 << 0 << true;
    const QString bare = made("bare.flac", "flac", {"-s", "-f", "-o", "%out", "%tone"});
    QTest::newRow("FLAC, no tags: file name") << bare << "bare" << "" << "" << 0 << 0 << false;
    // The FLAC file has no title of its own, so the title shows that the tag in front is read. The
    // file must still be known as FLAC behind it, since otherFormats also checks the length.
    QTest::newRow("FLAC behind an ID3v2 tag")
        << write("id3.flac", id3::tag(4, id3::frame(4, "TIT2", id3::utf8("Id3 On Flac")) + id3::frame(4, "TRCK", id3::utf8("12")))
                                 + orlixtest::readFile(bare))
        << "Id3 On Flac" << "" << "" << 12 << 0 << true;
    // Told by content as the decoders tell it: the tag's title, not the
    // file name's last word.
    QTest::newRow("AIFF, ID3 chunk") << withId3Chunk("tagged.aiff", "aiff") << "AIFF Tagged Title"
                                     << "Chunk Artist"
                                     << "" << 0 << 0 << true;
    QTest::newRow("RF64, ID3 chunk") << withId3Chunk("tagged_rf64.wav", "rf64") << "RF64 Tagged Title"
                                     << "Chunk Artist"
                                     << "" << 0 << 0 << true;
    QTest::newRow("Ogg, neither Vorbis nor Opus: file name")
        << write("speex.ogg", QByteArray("OggS\0\2", 6) + QByteArray(20, '\0') + QByteArray("\1Speex   ", 9) + QByteArray(100, '\0'))
        << "speex" << "" << "" << 0 << 0 << false;
}

void TstTags::otherFormats()
{
    QFETCH(QString, file);
    QFETCH(QString, title);
    QFETCH(QString, artist);
    QFETCH(QString, album);
    QFETCH(int, track);
    QFETCH(int, year);
    QFETCH(bool, rich);
    QVERIFY2(!file.isEmpty(), "the tool that makes the file failed");
    const QByteArray path = QFile::encodeName(file);

    const orlix::SongTags t = orlix::ReadSongTags(path);
    QCOMPARE(t.title, title);
    QCOMPARE(t.artist, artist);
    QCOMPARE(t.album, album);
    QCOMPARE(t.track, track);
    QCOMPARE(t.year, year);
    QCOMPARE(t.titleFromRichTag, rich);
    // That file is only the beginning of an Ogg stream with no sound in it, so it has no length to
    // check.
    if (!file.endsWith("speex.ogg"))
        QVERIFY2(t.lengthMs > 900 && t.lengthMs < 1200, qPrintable(QString::number(t.lengthMs)));
    const QString caption = artist.isEmpty() ? title : title + " - " + artist;
    QCOMPARE(orlix::TagCaption(path), rich ? caption.toUtf8() : QByteArray());
    // Without the request for a length the field must stay 0, also for files whose length has just
    // been found.
    QCOMPARE(orlix::ReadSongTags(path, false).lengthMs, 0);
}

// ReplayGain from each place it is kept; peaks linear, values past any real
// track's left out.
void TstTags::replayGain_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QVariant>("trackGain");   // invalid: none
    QTest::addColumn<double>("trackPeak");
    QTest::addColumn<QVariant>("albumGain");
    QTest::addColumn<double>("albumPeak");

    const QVariant none;
    const QString flac = made("gain.flac", "flac", {"-s", "-f", "-T", "TITLE=Gain", "-o", "%out", "%tone"});
    QTest::newRow("FLAC, REPLAYGAIN_* comments")
        << (!flac.isEmpty()
                    && orlixtest::run("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=-6.50 dB", "--set-tag=REPLAYGAIN_TRACK_PEAK=0.988212",
                                                   "--set-tag=REPLAYGAIN_ALBUM_GAIN=+1.25 dB", "--set-tag=REPLAYGAIN_ALBUM_PEAK=1.000000",
                                                   flac})
                ? flac : QString())
        << QVariant(-6.5) << 0.988212 << QVariant(1.25) << 1.0;
    // One comment name is in small letters and the other in capitals, and both must be found. With
    // no album values, the album gain is absent and its peak 0.
    QTest::newRow("Ogg Vorbis, comments")
        << made("gain.ogg", "oggenc", {"-Q", "-c", "replaygain_track_gain=-3.00 dB", "-c", "REPLAYGAIN_TRACK_PEAK=0.5",
                                       "-o", "%out", "%tone"})
        << QVariant(-3.0) << 0.5 << none << 0.0;
    // The values are in steps of 1/256 dB, and the change of reference adds 5 dB: -512 / 256 + 5 =
    // 3 for the track, 256 / 256 + 5 = 6 for the album.
    QTest::newRow("Opus, R128 gains")   // -512/256 dB towards -23 LUFS: 3 dB towards ReplayGain's reference
        << made("gain.opus", "opusenc", {"--quiet", "--comment", "R128_TRACK_GAIN=-512", "--comment", "R128_ALBUM_GAIN=256",
                                         "%tone", "%out"})
        << QVariant(3.0) << 0.0 << QVariant(6.0) << 0.0;
    const QString txxx = dir.filePath("txxx.mp3");
    // The three frames differ in the case of the name and in text encoding, and the album gain has
    // a comma for its decimal point: "-8,5 dB" must give -8.5.
    QTest::newRow("MP3, ID3v2 TXXX of any case")
        << (write("txxx.mp3", audio).isEmpty()
                    || !mutagenRun(txxx, "import sys\nfrom mutagen.id3 import ID3,TXXX\nt=ID3()\n"
                                         "t.add(TXXX(encoding=3,desc='replaygain_track_gain',text='-7.89 dB'))\n"
                                         "t.add(TXXX(encoding=1,desc='REPLAYGAIN_TRACK_PEAK',text='0.25'))\n"
                                         "t.add(TXXX(encoding=0,desc='Replaygain_Album_Gain',text='-8,5 dB'))\n"
                                         "t.save(sys.argv[1],v2_version=3)\n")
                ? QString() : txxx)
        << QVariant(-7.89) << 0.25 << QVariant(-8.5) << 0.0;
    const QString rva2 = dir.filePath("rva2.mp3");
    // An RVA2 frame says by its description what it is for. The third, "other", is there to show
    // that a gain of 9 dB meant for something else does not replace the track's or the album's.
    QTest::newRow("MP3, ID3v2.4 RVA2")
        << (write("rva2.mp3", audio).isEmpty()
                    || !mutagenRun(rva2, "import sys\nfrom mutagen.id3 import ID3,RVA2\nt=ID3()\n"
                                         "t.add(RVA2(desc='track',channel=1,gain=-4.5,peak=0.75))\n"
                                         "t.add(RVA2(desc='album',channel=1,gain=2.0,peak=0.5))\n"
                                         "t.add(RVA2(desc='other',channel=1,gain=9.0,peak=0.1))\n"
                                         "t.save(sys.argv[1])\n")
                ? QString() : rva2)
        << QVariant(-4.5) << 0.75 << QVariant(2.0) << 0.5;
    const QString ape = dir.filePath("gain_ape.mp3");
    QTest::newRow("MP3, APEv2 items")
        << (write("gain_ape.mp3", audio).isEmpty()
                    || !mutagenRun(ape, "import sys\nfrom mutagen.apev2 import APEv2\nt=APEv2()\n"
                                        "t['REPLAYGAIN_TRACK_GAIN']='+2.10 dB'\nt['REPLAYGAIN_TRACK_PEAK']='0.900000'\n"
                                        "t.save(sys.argv[1])\n")
                ? QString() : ape)
        << QVariant(2.1) << 0.9 << none << 0.0;
    const QString m4a = made("gain.m4a", "ffmpeg", {"-v", "error", "-y", "-i", "%tone", "-c:a", "aac", "%out"});
    // The file has a gain for the track and a peak for the album but not their partners, so each
    // of the four values must be taken by itself.
    QTest::newRow("MP4, iTunes free-form items")
        << (!m4a.isEmpty()
                    && mutagenRun(m4a, "import sys\nfrom mutagen.mp4 import MP4\nf=MP4(sys.argv[1])\n"
                                       "f['----:com.apple.iTunes:replaygain_track_gain']=[b'-5.00 dB']\n"
                                       "f['----:com.apple.iTunes:replaygain_album_peak']=[b'0.7']\nf.save()\n")
                ? m4a : QString())
        << QVariant(-5.0) << 0.0 << none << 0.7;
    QTest::newRow("AIFF, ID3 chunk") << withId3Chunk("gain.aiff", "aiff") << QVariant(-4.2) << 0.0 << none << 0.0;
    QTest::newRow("RF64, ID3 chunk") << withId3Chunk("gain_rf64.wav", "rf64") << QVariant(-4.2) << 0.0 << none << 0.0;
    const QString absurd = made("absurd_gain.flac", "flac", {"-s", "-f", "-o", "%out", "%tone"});
    // Each value fails in its own way: a gain far too large, a negative peak, a word where a
    // number belongs, and a peak that is a number but beyond any sound.
    QTest::newRow("absurd values left out")
        << (!absurd.isEmpty()
                    && orlixtest::run("metaflac", {"--set-tag=REPLAYGAIN_TRACK_GAIN=+900 dB", "--set-tag=REPLAYGAIN_TRACK_PEAK=-0.5",
                                                   "--set-tag=REPLAYGAIN_ALBUM_GAIN=loud", "--set-tag=REPLAYGAIN_ALBUM_PEAK=1e300",
                                                   absurd})
                ? absurd : QString())
        << none << 0.0 << none << 0.0;
    QTest::newRow("none") << made("nogain.flac", "flac", {"-s", "-f", "-T", "TITLE=None", "-o", "%out", "%tone"})
                          << none << 0.0 << none << 0.0;
}

void TstTags::replayGain()
{
    QFETCH(QString, file);
    QFETCH(QVariant, trackGain);
    QFETCH(double, trackPeak);
    QFETCH(QVariant, albumGain);
    QFETCH(double, albumPeak);
    QVERIFY2(!file.isEmpty(), "the tool that makes the file failed");

    const orlix::SongTags t = orlix::ReadSongTags(QFile::encodeName(file), false);
    QCOMPARE(t.hasTrackGain, trackGain.isValid());
    QCOMPARE(t.hasAlbumGain, albumGain.isValid());
    // An invalid QVariant converts to 0, so when no gain is expected this also checks that the
    // field was left at 0. The small tolerance allows for rounding when the number is stored and
    // read back.
    QVERIFY2(qAbs(t.trackGainDb - trackGain.toDouble()) < 1e-3, qPrintable(QString::number(t.trackGainDb)));
    QVERIFY2(qAbs(t.albumGainDb - albumGain.toDouble()) < 1e-3, qPrintable(QString::number(t.albumGainDb)));
    QVERIFY2(qAbs(t.trackPeak - trackPeak) < 1e-3, qPrintable(QString::number(t.trackPeak)));
    QVERIFY2(qAbs(t.albumPeak - albumPeak) < 1e-3, qPrintable(QString::number(t.albumPeak)));
}

QTEST_MAIN(TstTags)
#include "tst_tags.moc"
