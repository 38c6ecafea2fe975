/*
 * Checks how an ID3v1 tag is decoded from a 128-byte block, in memory through Parse and from a
 * stream through ReadFromStream. Helpers build the tag bytes, a test passes them in with a length,
 * and the public fields are then compared with expected values. Qt Test runs a data-driven slot
 * once per row supplied by the function of the same name ending in _data. Every test makes its own
 * tag object, so the tests need no order between them; a second call on one object shows what
 * survives a failed read.
 */
#include <QtTest>

#include <sstream>

#include "fileinfo/ID3Tags.h"

using orlix::TID3v1Tag;

namespace {

// A 128-byte tag: marker, then fields padded with zero bytes.
QByteArray makeTag(const QByteArray& title = "Title", const QByteArray& artist = "Artist",
                   const QByteArray& album = "Album", const QByteArray& year = "1999",
                   const QByteArray& comment = "Comment", int genre = 13)
{
    QByteArray t(128, '\0');
    // Longer values are cut at the field width and shorter ones leave the zero padding in place,
    // so no value spills into the next field. A 30-byte title fills bytes 3 to 32 and has no
    // terminating zero.
    auto put = [&t](int at, const QByteArray& v, int len) {
        for (int i = 0; i < len && i < v.size(); ++i)
            t[at + i] = v[i];
    };
    put(0, "TAG", 3);
    put(3, title, 30);
    put(33, artist, 30);
    put(63, album, 30);
    put(93, year, 4);
    put(97, comment, 30);
    // The genre takes one byte, so 200 is stored as 0xC8, which is negative where char is signed.
    // The genre test relies on it being read back as unsigned.
    t[127] = char(genre);
    return t;
}

const std::uint8_t* bytes(const QByteArray& a)
{
    // The pointer borrows the array's storage, so the array must outlive the call and stay
    // unchanged during it. Callers therefore keep it in a named local.
    return reinterpret_cast<const std::uint8_t*>(a.constData());
}

std::string str(const QByteArray& a)
{
    // Passing the size keeps embedded zero bytes, which a plain C-string conversion would treat as
    // the end.
    return std::string(a.constData(), std::size_t(a.size()));
}

} // namespace

class TstID3Tags : public QObject {
    Q_OBJECT
private slots:
    void newObject();
    void fieldRule_data();
    void fieldRule();
    void markerMissingKeepsFields_data();
    void markerMissingKeepsFields();
    void track_data();
    void track();
    void genre_data();
    void genre();
    void genreList();
    void readFromStream();
};

void TstID3Tags::newObject()
{
    const TID3v1Tag t;
    QVERIFY(!t.TagPresent);
    QVERIFY(!t.IsVersion10);
    QVERIFY(t.Title.empty() && t.Artist.empty() && t.Album.empty() && t.Comment.empty()
            && t.Year.empty() && t.GenreName.empty());
    QCOMPARE(t.Track, 0);
    // Genre 0 is also the number of Blues, so only the empty GenreName tells a new object from a
    // parsed Blues tag.
    QCOMPARE(t.Genre, 0);
}

void TstID3Tags::fieldRule_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("26 trailing blanks") << QByteArray("Song") + QByteArray(26, ' ') << QByteArray("Song");
    // The explicit length is needed because the constructor would otherwise stop at the zero and
    // drop the text after it.
    QTest::newRow("zero then more") << QByteArray("Song\0more", 9) << QByteArray("Song");
    QTest::newRow("all zero") << QByteArray(30, '\0') << QByteArray();
    QTest::newRow("leading blanks stay") << QByteArray("  Song  ") << QByteArray("  Song");
    QTest::newRow("trailing controls") << QByteArray("Song\t\r\n\x01\x1f ") << QByteArray("Song");
    // The cut at the zero has to come before the trimming: the field becomes "Song" plus two
    // blanks, then "Song". Trimming first would stop at the z and leave the blanks.
    QTest::newRow("blanks before zero") << QByteArray("Song  \0xyz", 10) << QByteArray("Song");
    // These bytes are negative in a signed char, so a trim test for values up to the blank must
    // compare them as unsigned or it would eat them.
    QTest::newRow("high bytes kept") << QByteArray("Caf\xe9 \xa0\xff") << QByteArray("Caf\xe9 \xa0\xff");
    // Nothing terminates this text, so reading must stop at the field width. As a comment its last
    // two bytes are text, not a track number, and all 30 are kept.
    QTest::newRow("full 30 bytes") << QByteArray("abcdefghijklmnopqrstuvwxyz0123") << QByteArray("abcdefghijklmnopqrstuvwxyz0123");
    QTest::newRow("only blanks") << QByteArray(30, ' ') << QByteArray();
}

void TstID3Tags::fieldRule()
{
    QFETCH(QByteArray, field);
    QFETCH(QByteArray, expected);
    // The same rule applies to every text field.
    const QByteArray tag = makeTag(field, field, field, field.left(4), field);
    TID3v1Tag t;
    t.Parse(bytes(tag), 128);
    QVERIFY(t.TagPresent);
    QCOMPARE(t.Title, str(expected));
    QCOMPARE(t.Artist, str(expected));
    QCOMPARE(t.Album, str(expected));
    QCOMPARE(t.Comment, str(expected));
}

void TstID3Tags::markerMissingKeepsFields_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("len");
    QByteArray lower = makeTag("New");
    lower[0] = 't'; lower[1] = 'a'; lower[2] = 'g';
    QTest::newRow("lower case") << lower << 128;
    QByteArray shifted = makeTag("New");
    // The marker's last letter replaces the first title byte, which keeps the buffer at 128 bytes.
    // The marker counts only at byte 0, with no search for it.
    shifted[0] = ' '; shifted[1] = 'T'; shifted[2] = 'A'; shifted[3] = 'G';
    QTest::newRow("marker at byte 1") << shifted << 128;
    QByteArray ta = makeTag("New");
    ta[2] = '\0';
    QTest::newRow("TA and zero") << ta << 128;
    // The buffer holds a complete tag; only the stated length is short, so the length alone must
    // cause the refusal.
    QTest::newRow("len 100") << makeTag("New") << 100;
    QTest::newRow("len 127") << makeTag("New") << 127;
    QTest::newRow("len 0") << QByteArray() << 0;
}

void TstID3Tags::markerMissingKeepsFields()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, len);
    TID3v1Tag t;
    const QByteArray old = makeTag("Old", "Band", "Disc", "2001", "Note", 17);
    t.Parse(bytes(old), 128);
    QVERIFY(t.TagPresent);
    // The empty row passes a null pointer, so the length has to be checked before the buffer is
    // touched.
    t.Parse(buffer.isEmpty() ? nullptr : bytes(buffer), len);
    // Only the flag changes on a refused parse. The older text stays readable, so callers must
    // look at TagPresent before using the fields.
    QVERIFY(!t.TagPresent);
    QCOMPARE(t.Title, std::string("Old"));
    QCOMPARE(t.Artist, std::string("Band"));
    QCOMPARE(t.Album, std::string("Disc"));
    QCOMPARE(t.Year, std::string("2001"));
    QCOMPARE(t.Comment, std::string("Note"));
    QCOMPARE(t.Genre, 17);
    QCOMPARE(t.GenreName, std::string("Rock"));
}

void TstID3Tags::track_data()
{
    // The comment field's 30 bytes (tag bytes 97 to 126) as stored.
    QTest::addColumn<QByteArray>("commentBytes");
    QTest::addColumn<int>("track");
    QTest::addColumn<bool>("isVersion10");
    QTest::addColumn<QByteArray>("comment");
    // These 28 characters reach exactly to byte 124, leaving bytes 125 and 126 to each row.
    const QByteArray l28("abcdefghijklmnopqrstuvwxyz01");
    // A track number exists only if byte 125 is zero and byte 126 is not. The comment is then
    // limited to the first 28 bytes.
    QTest::newRow("v1.1 track 7") << QByteArray("Note") + QByteArray(24, '\0') + QByteArray("\0\x07", 2) << 7 << false << QByteArray("Note");
    QTest::newRow("v1.1 full comment, track 7") << l28 + QByteArray("\0\x07", 2) << 7 << false << l28;
    QTest::newRow("v1.1 track 255") << l28 + QByteArray("\0\xff", 2) << 255 << false << l28;
    QTest::newRow("125 and 126 zero") << l28 + QByteArray(2, '\0') << 0 << true << l28;
    // Byte 125 is text, so the 7 belongs to the comment, where it is trimmed as a trailing control
    // character; the x stays.
    QTest::newRow("125 text, 126 = 7") << l28 + QByteArray("x\x07") << 0 << true << l28 + "x";
    QTest::newRow("125 blank, 126 = 7") << l28 + QByteArray(" \x07") << 0 << true << l28;
    QTest::newRow("v1.0 comment to 126") << l28 + QByteArray("xy") << 0 << true << l28 + "xy";
}

void TstID3Tags::track()
{
    QFETCH(QByteArray, commentBytes);
    QFETCH(int, track);
    QFETCH(bool, isVersion10);
    QFETCH(QByteArray, comment);
    // A row of another length would make the replace below shift the genre byte and change the tag
    // size.
    QCOMPARE(commentBytes.size(), 30);
    QByteArray tag = makeTag("T", "A", "B", "2000", "");
    tag.replace(97, 30, commentBytes);
    QCOMPARE(tag.size(), 128);
    TID3v1Tag t;
    t.Parse(bytes(tag), 128);
    QVERIFY(t.TagPresent);
    QCOMPARE(t.Track, track);
    QCOMPARE(t.IsVersion10, isVersion10);
    QCOMPARE(t.Comment, str(comment));
}

void TstID3Tags::genre_data()
{
    QTest::addColumn<int>("genre");
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("0") << 0 << QByteArray("Blues");
    QTest::newRow("12") << 12 << QByteArray("Other");
    QTest::newRow("81") << 81 << QByteArray("Folk/Rock");
    QTest::newRow("123") << 123 << QByteArray("Acapella");
    QTest::newRow("136") << 136 << QByteArray("Christian Gangs");
    QTest::newRow("140") << 140 << QByteArray("Contemporary Ch?");
    QTest::newRow("141") << 141 << QByteArray("Cristian Rock");
    QTest::newRow("147") << 147 << QByteArray("Synthpop");
    // The names end at 147. Higher numbers are kept in Genre but give an empty name.
    QTest::newRow("148") << 148 << QByteArray();
    QTest::newRow("200") << 200 << QByteArray();
    QTest::newRow("255") << 255 << QByteArray();
}

void TstID3Tags::genre()
{
    QFETCH(int, genre);
    QFETCH(QByteArray, name);
    TID3v1Tag t;
    const QByteArray tag = makeTag("T", "A", "B", "2000", "C", genre);
    t.Parse(bytes(tag), 128);
    QCOMPARE(t.Genre, genre);
    QCOMPARE(t.GenreName, str(name));
}

void TstID3Tags::genreList()
{
    const auto& list = orlix::GenreList();
    // A failed QCOMPARE leaves the test function, so the indexing below runs only on a list of the
    // right size.
    QCOMPARE(int(list.size()), 148);
    // Spot checks at every tenth number guard against a shifted list.
    const char* every10[] = {"Blues", "New Age", "Alternative", "Fusion", "AlternRock", "Darkwave", "Top 40",
                             "Trailer", "Folk", "Avantgarde", "Humour", "Satire", "Duet", "Terror", "Contemporary Ch?"};
    for (int i = 0; i < 15; ++i)
        QCOMPARE(list[std::size_t(i * 10)], std::string(every10[i]));
    QCOMPARE(list[9], std::string("Metal"));
    QCOMPARE(list[78], std::string("Rock & Roll"));
    QCOMPARE(list[127], std::string("Drum & Bass"));
    QCOMPARE(list[133], std::string("Negerpunk"));
    QCOMPARE(list[146], std::string("JPop"));
    // Equal addresses show that each call returns the same list rather than building a new one.
    QCOMPARE(&list, &orlix::GenreList());
}

void TstID3Tags::readFromStream()
{
    const QByteArray tag = makeTag("Streamed");
    // The stream holds 141 bytes: ten digits, the tag at offsets 10 to 137, then three letters.
    const std::string data = str(QByteArray("0123456789") + tag + "abc");

    // Count 128 reads the 128 bytes at the current position.
    {
        std::istringstream s(data);
        s.seekg(10);
        TID3v1Tag t;
        t.ReadFromStream(s, 128);
        QVERIFY(t.TagPresent);
        QCOMPARE(t.Title, std::string("Streamed"));
    }
    // The last 128 of Count bytes: from position 7, Count 131 ends at the tag's end.
    {
        std::istringstream s(data);
        s.seekg(7);
        TID3v1Tag t;
        // The tag starts at 7 + 131 - 128 = 10, so three leading bytes are skipped and the stream
        // ends up at 138.
        t.ReadFromStream(s, 131);
        QVERIFY(t.TagPresent);
        QCOMPARE(t.Title, std::string("Streamed"));
        QCOMPARE(int(s.tellg()), 138);
    }
    // Count 127 only clears TagPresent and reads nothing.
    {
        std::istringstream s(data);
        s.seekg(10);
        TID3v1Tag t;
        // Parsing first sets TagPresent, so that its clearing by the short read can be seen.
        t.Parse(bytes(tag), 128);
        t.ReadFromStream(s, 127);
        QVERIFY(!t.TagPresent);
        QCOMPARE(t.Title, std::string("Streamed"));
        QCOMPARE(int(s.tellg()), 10);
    }
    // A range running past the end of the stream is a read failure.
    {
        std::istringstream s(data);
        // Only 121 bytes remain from offset 20, fewer than the 128 asked for.
        s.seekg(20);
        TID3v1Tag t;
        bool threw = false;
        try {
            t.ReadFromStream(s, 128);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!t.TagPresent);
    }
}

QTEST_APPLESS_MAIN(TstID3Tags)
#include "tst_id3tags.moc"
