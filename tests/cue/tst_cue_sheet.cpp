// Cue sheets: what a sheet says of its tracks, where they start and end,
// their texts in either encoding, their files found beside the sheet, and
// the sheets a stranger may hand over.
#include "cue/CueSheet.h"
#include "cue/SheetFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace orlix;

// The tests share one temporary directory, filled by initTestCase(). Those calling parseCueSheet()
// work on bytes alone; those calling readSheet() first write a sheet there, so that the audio it
// names is looked up on the disk.
class TstCueSheet : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QByteArray at(const QByteArray& name) const { return QFile::encodeName(dir_.path()) + "/" + name; }
    // Truncates, so a data-driven test can reuse one sheet name for all its rows.
    void write(const QByteArray& name, const QByteArray& bytes)
    {
        QFile f(QString::fromLocal8Bit(at(name)));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

private slots:
    void initTestCase();
    void tracksAndTheirEnds();
    void texts_data();
    void texts();
    void filesBesideTheSheet_data();
    void filesBesideTheSheet();
    void hostileSheets_data();
    void hostileSheets();
    void hugeSheetRefusedUnread();
    void flacBlockPastAnyEnd();
    void pictureOfATrack();
};

void TstCueSheet::initTestCase()
{
    QVERIFY(dir_.isValid());
    // One byte is enough: these tests need the file to exist under its name, not to hold audio.
    write("Album.flac", "x");
    write("Image.FLAC", "x");
    // A valid sheet in itself, so the row naming it as audio is refused for being a sheet and not
    // for being broken.
    write("other.cue", "FILE \"Album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    QVERIFY(QDir().mkpath(dir_.filePath("sub")));
    // Nobody ever writes to this pipe, so a plain blocking open for reading would hang the test
    // instead of failing it.
    QVERIFY(::mkfifo(at("fifo.wav").constData(), 0600) == 0);
}

// The pregap (INDEX 00) belongs to the track before: each track ends where
// the next one of its file has its INDEX 01, the last one of a file at its
// end.
void TstCueSheet::tracksAndTheirEnds()
{
    // Track 2 has both indexes, 10:00 and 12:30, so a reader that ended track 1 at INDEX 00 would
    // show. The second FILE starts its times at zero again.
    const CueSheet s = parseCueSheet("REM GENRE \"Ambient Dub\"\nREM DATE 1999\n"
                                     "REM REPLAYGAIN_ALBUM_GAIN -7.25 dB\nREM REPLAYGAIN_ALBUM_PEAK 0.98\n"
                                     "PERFORMER \"Band\"\nTITLE \"Record\"\n"
                                     "FILE \"a.flac\" WAVE\n"
                                     "  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                                     "    REM REPLAYGAIN_TRACK_GAIN -6.50 dB\n    REM REPLAYGAIN_TRACK_PEAK 0.5\n"
                                     "    INDEX 01 00:00:00\n"
                                     "  TRACK 02 AUDIO\n    TITLE \"Two\"\n    PERFORMER \"Guest\"\n"
                                     "    INDEX 00 00:10:00\n    INDEX 01 00:12:30\n"
                                     "  TRACK 03 AUDIO\n    INDEX 01 01:00:00\n"
                                     "FILE \"b.wav\" WAVE\n"
                                     "  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n"
                                     "  TRACK 05 AUDIO\n    INDEX 01 00:02:00\n");
    QVERIFY2(s.why.isEmpty(), qPrintable(s.why));
    QCOMPARE(s.title, QStringLiteral("Record"));
    QCOMPARE(s.performer, QStringLiteral("Band"));
    QCOMPARE(s.date, QStringLiteral("1999"));
    QCOMPARE(s.genre, QStringLiteral("Ambient Dub"));
    QVERIFY(s.hasAlbumGain);
    QCOMPARE(s.albumGainDb, -7.25);
    QCOMPARE(s.albumPeak, 0.98);
    // Checked before the loop, which indexes five tracks without looking at the size.
    QCOMPARE(s.tracks.size(), 5);
    struct Want { int number; const char* file; qint64 start, end; const char* title; const char* performer; };
    // Places are in CD frames, 75 to a second: 00:12:30 is 12 * 75 + 30 = 930. An end of -1 means
    // the file's own end. A track without a performer takes the sheet's "Band", but one without a
    // title stays empty and does not take "Record".
    const Want want[] = {
        {1, "a.flac", 0, 12 * 75 + 30, "One", "Band"},
        {2, "a.flac", 12 * 75 + 30, 60 * 75, "Two", "Guest"},
        {3, "a.flac", 60 * 75, -1, "", "Band"},
        {4, "b.wav", 0, 2 * 75, "", "Band"},
        {5, "b.wav", 2 * 75, -1, "", "Band"},
    };
    for (int i = 0; i < 5; ++i) {
        const CueTrack& t = s.tracks[i];
        QCOMPARE(t.number, want[i].number);
        QCOMPARE(t.fileName, QByteArray(want[i].file));
        QCOMPARE(t.start, want[i].start);
        QCOMPARE(t.end, want[i].end);
        QCOMPARE(t.title, QString::fromUtf8(want[i].title));
        QCOMPARE(t.performer, QString::fromUtf8(want[i].performer));
    }
    QVERIFY(s.tracks[0].hasTrackGain);
    QCOMPARE(s.tracks[0].trackGainDb, -6.5);
    QCOMPARE(s.tracks[0].trackPeak, 0.5);
    // Track 1's gain must not carry over to the next track.
    QVERIFY(!s.tracks[1].hasTrackGain);
    // CD frames to samples and milliseconds.
    QCOMPARE(s.tracks[1].startSample(44100), qint64(12 * 44100 + 30 * 588));
    // Track 2 starts at frame 930, which is 12.4 s: 12400 ms, or 930 * 588 = 546840 samples at
    // 44100 Hz.
    QCOMPARE(s.tracks[1].startMs(44100), qint64(12400));
}

void TstCueSheet::texts_data()
{
    QTest::addColumn<QByteArray>("title");   // as the sheet's bytes
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("bom");
    QTest::newRow("utf-8") << QByteArray("K\xc3\xa4se \xe2\x82\xac") << QStringLiteral("Käse €") << false;
    QTest::newRow("utf-8 with a mark") << QByteArray("K\xc3\xa4se") << QStringLiteral("Käse") << true;
    // 0xe9 followed by a space is not valid UTF-8, so the text is taken as cp-1252. There 0x80,
    // 0x93 and 0x94 are the euro sign and the curly quotes; in Latin-1 they would be control
    // codes.
    QTest::newRow("cp-1252") << QByteArray("Caf\xe9 \x80 \x93x\x94") << QStringLiteral("Café € “x”") << false;
    // 0xc4 followed by "r" is not valid UTF-8 either; these letters have the same bytes in Latin-1
    // and cp-1252, so one fallback serves both.
    QTest::newRow("latin-1") << QByteArray("\xc4rger \xfc") << QStringLiteral("Ärger ü") << false;
}

void TstCueSheet::texts()
{
    QFETCH(QByteArray, title);
    QFETCH(QString, shown);
    QFETCH(bool, bom);
    // The title stands at the sheet's level and at the track's, as both must be decoded alike.
    // Lines end in CRLF, and no carriage return may reach the texts. The mark, when there is one,
    // sits right before the first TITLE, which must still be recognised.
    const QByteArray sheet = (bom ? QByteArray("\xef\xbb\xbf") : QByteArray()) + "TITLE \"" + title
                             + "\"\r\nFILE \"a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE \"" + title
                             + "\"\r\n    INDEX 01 00:00:00\r\n";
    const CueSheet s = parseCueSheet(sheet);
    QVERIFY2(s.why.isEmpty(), qPrintable(s.why));
    QCOMPARE(s.title, shown);
    // value(0) gives an empty track when there is none, so the comparison fails instead of the
    // index asserting.
    QCOMPARE(s.tracks.value(0).title, shown);
}

void TstCueSheet::filesBesideTheSheet_data()
{
    QTest::addColumn<QByteArray>("named");
    QTest::addColumn<QByteArray>("found");   // beside the sheet
    QTest::addColumn<QString>("why");
    QTest::newRow("as named") << QByteArray("Album.flac") << QByteArray("Album.flac") << QString();
    // The path that comes back has the spelling on the disk, not the one in the sheet.
    QTest::newRow("another case") << QByteArray("ALBUM.Flac") << QByteArray("Album.flac") << QString();
    QTest::newRow("another extension") << QByteArray("Album.wav") << QByteArray("Album.flac") << QString();
    // Case and extension differ together: image.wav has to lead to Image.FLAC.
    QTest::newRow("both") << QByteArray("image.wav") << QByteArray("Image.FLAC") << QString();
    // Backslashes count as separators and the ".." is resolved, so the path comes back as plain
    // Album.flac beside the sheet.
    QTest::newRow("windows separators") << QByteArray("sub\\..\\Album.flac") << QByteArray("Album.flac") << QString();
    // The track keeps the path it would have had, with the reason next to it.
    QTest::newRow("missing") << QByteArray("Gone.flac") << QByteArray("Gone.flac") << QStringLiteral("no such file");
}

void TstCueSheet::filesBesideTheSheet()
{
    QFETCH(QByteArray, named);
    QFETCH(QByteArray, found);
    QFETCH(QString, why);
    write("s.cue", "FILE \"" + named + "\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    const CueSheet s = readSheet(at("s.cue"));
    // Holds for the missing file too: that reason belongs to the track's fileWhy, while the sheet
    // itself stays readable.
    QVERIFY2(s.why.isEmpty(), qPrintable(s.why));
    QCOMPARE(s.tracks.size(), 1);
    QCOMPARE(s.tracks[0].file, at(found));
    QCOMPARE(s.tracks[0].fileWhy, why);
}

// Each refusal says why; none reads anything but a regular file as audio.
void TstCueSheet::hostileSheets_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<int>("tracks");     // that can be entries
    QTest::addColumn<QString>("why");    // of the sheet, or the first note
    const QByteArray one = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    auto file = [&](const QByteArray& name) { return "FILE \"" + name + "\" WAVE\n" + one; };
    // Album.flac holds a single byte, yet the track is kept without a note: reading a sheet does
    // not measure its audio.
    QTest::newRow("index past the end") << QByteArray("FILE \"Album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 99:59:74\n")
                                       << 1 << QString();
    // Track 2 at 10 s lies before track 1 at 30 s, so it alone is dropped; tracks 1 and 3 remain.
    QTest::newRow("indexes backwards")
        << QByteArray("FILE \"Album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:30:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 01 00:10:00\n  TRACK 03 AUDIO\n    INDEX 01 00:40:00\n")
        << 2 << QStringLiteral("track 2: starts before the track ahead of it");
    QByteArray many = "FILE \"Album.flac\" WAVE\n";
    // Track i starts at frame i - 1, so each track but the last is one frame long. The frame field
    // runs up to 98, beyond the usual 74, and is still accepted.
    for (int i = 1; i <= 99; ++i)
        many += QByteArray("  TRACK ") + QByteArray::number(i).rightJustified(2, '0') + " AUDIO\n    INDEX 01 00:00:"
                + QByteArray::number(i - 1).rightJustified(2, '0') + "\n";
    QTest::newRow("99 tracks in a second") << many << 99 << QString();
    QTest::newRow("/dev/zero") << file("/dev/zero") << 0 << QStringLiteral("track 1: not a regular file");
    QTest::newRow("fifo") << file("fifo.wav") << 0 << QStringLiteral("track 1: not a regular file");
    QTest::newRow("folder") << file("sub") << 0 << QStringLiteral("track 1: a folder, not an audio file");
    // The name must match the file hostileSheets() writes, or the sheet no longer names itself.
    QTest::newRow("itself") << file("hostile.cue") << 0 << QStringLiteral("track 1: the sheet names itself as its audio");
    QTest::newRow("another sheet") << file("other.cue") << 0 << QStringLiteral("track 1: names another sheet as its audio");
    // Climbs out of the temporary directory and comes back in by its name, ending at Album.flac.
    // Leaving the sheet's folder is no reason to refuse; what the path ends at decides.
    QTest::newRow("up and out, to a regular file") << file("sub/../../" + QFileInfo(dir_.path()).fileName().toLocal8Bit() + "/Album.flac")
                                                  << 1 << QString();
    QTest::newRow("up and out, to a folder") << file("../") << 0 << QStringLiteral("track 1: a folder, not an audio file");
    // The length 5 is needed: without it the byte array would stop at the NUL and hold only "TR".
    // One such byte refuses the sheet as a whole, not just a track.
    QTest::newRow("NUL bytes") << file("Album.flac").replace("TRACK", QByteArray("TR\0CK", 5)) << 0
                               << QStringLiteral("the sheet holds NUL bytes: not a text sheet");
    // Still an entry, and no note either: a missing file is told through the track's fileWhy, as
    // filesBesideTheSheet() checks.
    QTest::newRow("missing file") << file("nothere.wav") << 1 << QString();
    QTest::newRow("no tracks") << QByteArray("TITLE \"x\"\n") << 0 << QStringLiteral("not a cue sheet: no FILE, TRACK and INDEX in it");
    // Has the three keywords but not their grammar, so the answer differs from that of the sheet
    // with no tracks.
    QTest::newRow("not a sheet") << QByteArray("\x89PNG\r\n\x1a\n FILE TRACK INDEX \" \" \"\n") << 0
                                 << QStringLiteral("not a cue sheet libcue can read");
    QTest::newRow("data track") << QByteArray("FILE \"Album.flac\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n")
                                << 0 << QStringLiteral("track 1: not an audio track");
}

void TstCueSheet::hostileSheets()
{
    QFETCH(QByteArray, sheet);
    QFETCH(int, tracks);
    QFETCH(QString, why);
    write("hostile.cue", sheet);
    const CueSheet s = readSheet(at("hostile.cue"));
    QCOMPARE(s.tracks.size(), tracks);
    if (!why.isEmpty()) {
        // A note about a track goes before the sheet's own reason, so a sheet left with no tracks
        // is judged by what was wrong with its first bad one.
        const QString said = !s.notes.isEmpty() ? s.notes.first() : s.why;
        QCOMPARE(said, why);
    } else {
        // Rows without a reason demand silence: neither a refusal nor a note.
        QVERIFY2(s.why.isEmpty() && s.notes.isEmpty(), qPrintable(s.why + s.notes.join(';')));
    }
}

// 100 MB (sparse, so the test stays small) is refused by its size.
void TstCueSheet::hugeSheetRefusedUnread()
{
    write("huge.cue", "FILE \"Album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    // The start is still a valid sheet and the added tail reads as NUL bytes, which would bring a
    // different message. The one expected below therefore shows that the size was judged first.
    QVERIFY(::truncate(at("huge.cue").constData(), 100ll << 20) == 0);
    const CueSheet s = readSheet(at("huge.cue"));
    QCOMPARE(s.why, QStringLiteral("the sheet is too large"));
    QVERIFY(s.tracks.isEmpty());
}

// A FLAC CUESHEET block with places no file reaches (their sum would not
// even fit): that track is left out and said, the one before kept.
void TstCueSheet::flacBlockPastAnyEnd()
{
    // The lowest n bytes of v, highest first, as FLAC stores its numbers: be(540, 3) gives 00 02
    // 1c.
    auto be = [](quint64 v, int n) {
        QByteArray b;
        for (int i = n - 1; i >= 0; --i)
            b += char((v >> (8 * i)) & 0xff);
        return b;
    };
    // One track record of 48 bytes: 36 for the track, whose ISRC, flags and reserved bytes stay
    // zero and whose last byte says one index follows, then 12 for that index, numbered 1. The
    // index's place counts from the track's offset.
    auto track = [&](quint64 offset, int number, quint64 index1) {
        return be(offset, 8) + char(number) + QByteArray(12 + 1 + 13, '\0') + char(1) + be(index1, 8) + char(1)
               + QByteArray(3, '\0');
    };
    // 396 bytes of header, the last one the track count, and three records of 48 make 540 bytes.
    // Track 2's offset and index add up to 0x8780000000000000, more than a signed 64-bit number
    // holds, so the sum must not be formed unchecked. Number 170 is the lead-out, which closes the
    // disc.
    const QByteArray body = QByteArray(128 + 8 + 1 + 258, '\0') + char(3) + track(0, 1, 0)
                            + track(0x5740000000000000ull, 2, 0x3040000000000000ull) + track(1000, 170, 0);
    // 0x80 marks the last metadata block and 5 is the type for a cue sheet. No stream info and no
    // audio come with it, so the block has to be readable by itself.
    write("block.flac", "fLaC" + QByteArray(1, char(0x80 | 5)) + be(quint64(body.size()), 3) + body);
    const CueSheet s = readSheet(at("block.flac"));
    // Three records give one track: the second is left out, and the lead-out is no entry and earns
    // no note.
    QCOMPARE(s.tracks.size(), 1);
    // An embedded sheet names no file; the FLAC that holds it is the audio.
    QCOMPARE(s.tracks[0].file, at("block.flac"));
    QCOMPARE(s.notes, QStringList{"track 2: starts past any file's end"});
}


// A track's cover is looked for in and beside its image; a track whose image
// is missing looks beside its sheet; anything else is left as it is.
void TstCueSheet::pictureOfATrack()
{
    // Album.flac comes from initTestCase(); gone.flac must never be created by any test, or track
    // 2 would find its image.
    write("pictures.cue", "FILE \"Album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                          "FILE \"gone.flac\" WAVE\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    const QByteArray sheet = at("pictures.cue");
    QCOMPARE(pictureSource("cue:" + sheet + "#1"), at("Album.flac"));
    QCOMPARE(pictureSource("cue:" + sheet + "#2"), sheet);
    // The sheet has no track 9: with no image to go by, the sheet's own path is the answer again.
    QCOMPARE(pictureSource("cue:" + sheet + "#9"), sheet);
    QCOMPARE(pictureSource(at("Album.flac")), at("Album.flac"));
    QCOMPARE(pictureSource("http://127.0.0.1/live"), QByteArray("http://127.0.0.1/live"));
}

// No application object is made, so the code tested here has to work without an event loop.
QTEST_APPLESS_MAIN(TstCueSheet)
#include "tst_cue_sheet.moc"
