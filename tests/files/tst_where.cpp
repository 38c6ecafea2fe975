// What an entry's bytes name: a file, a stream, a track of a sheet.
#include "files/Where.h"

#include <QTest>

using orlix::WhereKind;
// Pins down how an entry's bytes are told apart, through whereKind, splitTrackWhere and
// trackWhere. The table gives each input its kind and, for a track, the sheet and number it must
// split into; a last test builds a track entry and splits it again. The declaration lets WhereKind
// be a column of that table, and has to stand at global scope, before the type is first used
// there.
Q_DECLARE_METATYPE(orlix::WhereKind)

class TstWhere : public QObject {
    Q_OBJECT
private slots:
    void kinds_data();
    void kinds();
    void trackFormRoundTrips();
};

void TstWhere::kinds_data()
{
    QTest::addColumn<QByteArray>("where");
    QTest::addColumn<WhereKind>("kind");
    QTest::addColumn<QByteArray>("file"); // of a track
    QTest::addColumn<int>("track");
    QTest::newRow("path") << QByteArray("/music/a.mp3") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("path with hash") << QByteArray("/music/a.cue#3") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("folder named cue:") << QByteArray("/x/cue:/a.cue#3") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("stream") << QByteArray("HTTP://radio/x") << WhereKind::Stream << QByteArray() << 0;
    QTest::newRow("track") << QByteArray("cue:/music/Album.cue#3") << WhereKind::Track << QByteArray("/music/Album.cue") << 3;
    // The last hash divides name from number: "/m/a#b.cue" and 12, not "/m/a" and "b.cue#12".
    QTest::newRow("track, hash in name") << QByteArray("cue:/m/a#b.cue#12") << WhereKind::Track << QByteArray("/m/a#b.cue") << 12;
    // 999 is still a track and 1000, below, is not; a malformed track entry falls back to Path
    // rather than to an error.
    QTest::newRow("track of a flac") << QByteArray("cue:/m/x.flac#999") << WhereKind::Track << QByteArray("/m/x.flac") << 999;
    QTest::newRow("relative") << QByteArray("cue:m/a.cue#1") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("no number") << QByteArray("cue:/m/a.cue#") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("no hash") << QByteArray("cue:/m/a.cue") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("zero") << QByteArray("cue:/m/a.cue#0") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("leading zero") << QByteArray("cue:/m/a.cue#03") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("too large") << QByteArray("cue:/m/a.cue#1000") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("sign") << QByteArray("cue:/m/a.cue#-1") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("upper case scheme") << QByteArray("CUE:/m/a.cue#1") << WhereKind::Path << QByteArray() << 0;
    QTest::newRow("only a slash") << QByteArray("cue:/#1") << WhereKind::Path << QByteArray() << 0;
}

void TstWhere::kinds()
{
    QFETCH(QByteArray, where);
    QFETCH(WhereKind, kind);
    QFETCH(QByteArray, file);
    QFETCH(int, track);
    const std::string_view w(where.constData(), size_t(where.size()));
    QCOMPARE(orlix::whereKind(w), kind);
    std::string f;
    int n = 0;
    // The splitter must succeed for exactly the entries whereKind calls tracks, so the two cannot
    // drift apart.
    QCOMPARE(orlix::splitTrackWhere(w, &f, &n), kind == WhereKind::Track);
    if (kind == WhereKind::Track) {
        QCOMPARE(QByteArray::fromStdString(f), file);
        QCOMPARE(n, track);
    }
}

void TstWhere::trackFormRoundTrips()
{
    // The \xe9 bytes are not valid UTF-8 here, so any conversion to text on the way would change
    // them. The name also holds "#1", which must stay in the name while the appended "#7" is taken
    // as the number.
    const std::string w = orlix::trackWhere("/a b/\xe9t\xe9#1.cue", 7);
    QCOMPARE(QByteArray::fromStdString(w), QByteArray("cue:/a b/\xe9t\xe9#1.cue#7"));
    std::string f;
    int n = 0;
    QVERIFY(orlix::splitTrackWhere(w, &f, &n));
    QCOMPARE(f, std::string("/a b/\xe9t\xe9#1.cue"));
    QCOMPARE(n, 7);
}

QTEST_APPLESS_MAIN(TstWhere)
#include "tst_where.moc"
