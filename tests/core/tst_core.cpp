// The player core on its own: a table of actions and engine reports against
// the state, the engine calls and the signals that follow.
#include "RecordingPlayer.h"
#include "core/ListBounds.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "tags/ReadingMark.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using orlix::PlayState;
using orlix::Volume;

namespace {

// Row i gets the letter 'a' + i, so entries(3) is /m/a.mp3, /m/b.mp3, /m/c.mp3. The letter stands
// at byte 3 of the path, where playlistFollowsEdits reads it back; n must stay within the alphabet
// for the names to remain letters.
QVector<QByteArray> entries(int n)
{
    QVector<QByteArray> e;
    for (int i = 0; i < n; ++i)
        e.append("/m/" + QByteArray(1, char('a' + i)) + ".mp3");
    return e;
}

// What the transport says of songs it cannot play in the transport table's
// rows (nothing in the others).
QString saidFor(const QString& row)
{
    static const QHash<QString, QString> said{
        {"the end passes an entry that cannot be opened", "passed /m/b.mp3"},
        {"ends on entries that cannot be opened: the last song heard again", "passed /m/d.mp3"},
        {"play on an entry that cannot be opened plays the next", "refused /m/b.mp3"},
        {"opened by hand, a failure stops", "refused /m/b.mp3"},
        {"a queued entry refused: the one after it is queued and opened", "passed /m/b.mp3"},
    };
    return said.value(row);
}

// Turns the state into the words the tables hold, so a failed comparison prints them. Whatever is
// neither Playing nor Paused reads as "stopped".
QString stateName(PlayState s)
{
    return s == PlayState::Playing ? "playing" : s == PlayState::Paused ? "paused" : "stopped";
}

// One core over a recording engine.
struct Core {
    // Must stay above player: members are built in order and destroyed in reverse, so the engine
    // exists before player gets its address and outlives it.
    RecordingPlayer engine;
    orlix::Player player{&engine};
    // Both shortcuts are read from player, so they have to be declared after it. They are plain
    // pointers and are not deleted here.
    orlix::Playlist* list = player.playlist();
    orlix::Transport* transport = player.transport();
};

} // namespace

class TestCore : public QObject {
    Q_OBJECT
private slots:
    void playlistFollowsEdits_data();
    void playlistFollowsEdits();
    void playlistSignalsNameTheRows();
    void playlistKeepsToItsBounds();
    void selectionFollowsEdits_data();
    void selectionFollowsEdits();
    void removingRowsIsOneBlock_data();
    void removingRowsIsOneBlock();
    void transport_data();
    void transport();
    void shufflePlaysEachEntryOncePerPass();
    void shuffleFollowsEditsAndPicks();
    void shuffleTakesALargeBatch();
    void sortAndClean();
    void sortByTextCollates_data();
    void sortByTextCollates();
    void repeat_data();
    void repeat();
    void stationNeverEndsByItself();
    void skippedSongsOnlyByHand();
    void volume_data();
    void volume();
    void position();
};

// Start: five entries a..e, the entry at `current` opened, the one at
// `selected` selected; then the edits.
void TestCore::playlistFollowsEdits_data()
{
    // The values streamed into a row must match these columns in number, order and type. -1 stands
    // for no entry in the index columns.
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("edits");
    QTest::addColumn<int>("currentAfter");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("next");       // entry text of neighbour(+1), "-" none
    QTest::addColumn<QString>("previous");
    // Taking out row 0 moves c from 2 to 1, and the selection with it; its neighbours are still d
    // and b.
    QTest::newRow("remove before the current") << 2 << 2 << "remove 0" << 1 << 1 << "d" << "b";
    // The current index becomes -1, but the place is remembered: neighbours are counted from the
    // gap c left. The selection stays at row 2, which now holds d.
    QTest::newRow("remove the current") << 2 << 2 << "remove 2" << -1 << 2 << "d" << "b";
    // No row 4 remains, so the selection drops to 3.
    QTest::newRow("remove the current, the last") << 4 << 4 << "remove 4" << -1 << 3 << "-" << "d";
    // The first edit takes b, the second takes c, which has moved up to row 1. The gap then lies
    // between a and d, so those are the neighbours.
    QTest::newRow("remove the current, then the next") << 1 << 1 << "remove 1,remove 1" << -1 << 1 << "d" << "a";
    QTest::newRow("remove after the current") << 2 << 0 << "remove 3" << 2 << 0 << "e" << "b";
    QTest::newRow("insert before the current") << 2 << 3 << "insert 0" << 3 << 4 << "d" << "b";
    // The list becomes a c d b e, so b at row 3 has e after it and d before it.
    QTest::newRow("move the current down") << 1 << 1 << "move 1 3" << 3 << 3 << "e" << "d";
    // The list becomes b c d e a: c slips to row 1 without being moved itself, and the selection
    // goes with a to row 4.
    QTest::newRow("move another across it") << 2 << 0 << "move 0 4" << 1 << 4 << "d" << "b";
    QTest::newRow("nothing opened: from the selection") << -1 << 3 << "" << -1 << 3 << "e" << "c";
    // With no place to count from, next means the first entry and there is no previous one.
    QTest::newRow("nothing opened or selected") << -1 << -1 << "" << -1 << -1 << "a" << "-";
    QTest::newRow("clear") << 2 << 2 << "clear" << -1 << -1 << "-" << "-";
}

void TestCore::playlistFollowsEdits()
{
    QFETCH(int, current);
    QFETCH(int, selected);
    QFETCH(QString, edits);
    QFETCH(int, currentAfter);
    QFETCH(int, selectedAfter);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    orlix::Playlist list;
    list.append(entries(5));
    list.setCurrent(current);
    list.select(selected);
    // Edits run in order, and each index counts in the list as the earlier edits left it. An empty
    // text gives no edits.
    for (const QString& edit : edits.split(',', Qt::SkipEmptyParts)) {
        const QStringList w = edit.split(' ');
        if (w[0] == "remove")
            list.remove(w[1].toInt());
        else if (w[0] == "insert")
            list.insert(w[1].toInt(), {"/m/new.mp3"});
        else if (w[0] == "move")
            list.move(w[1].toInt(), w[2].toInt());
        else if (w[0] == "clear")
            list.clear();
    }
    // Skips the three bytes of "/m/" and takes one letter, so "/m/d.mp3" gives "d". A negative
    // index must not reach at(), hence the dash.
    auto name = [&](int i) {
        return i < 0 ? QString("-") : QString::fromLatin1(list.at(i).mid(3, 1));
    };
    QCOMPARE(list.current(), currentAfter);
    QCOMPARE(list.selected(), selectedAfter);
    QCOMPARE(name(list.neighbour(+1)), next);
    QCOMPARE(name(list.neighbour(-1)), previous);
}

// Traced through: a b c, then a a b b c, then z in place of the last c, then a b a b z after the
// move, and a b a z after the removal.
void TestCore::playlistSignalsNameTheRows()
{
    orlix::Playlist list;
    QStringList seen;
    // All four handlers write to one list, so the order between different signals is checked too,
    // which a spy for each signal would not show.
    connect(&list, &orlix::Playlist::inserted, [&](int f, int n) { seen << QString("inserted %1 %2").arg(f).arg(n); });
    connect(&list, &orlix::Playlist::removed, [&](int i) { seen << QString("removed %1").arg(i); });
    connect(&list, &orlix::Playlist::moved, [&](int f, int t) { seen << QString("moved %1 %2").arg(f).arg(t); });
    connect(&list, &orlix::Playlist::replaced, [&](int i) { seen << QString("replaced %1").arg(i); });
    list.append(entries(3));
    list.insert(1, entries(2));
    list.replace(4, "/m/z.mp3");
    list.replace(4, "/m/z.mp3");   // the same text: no change
    // The target counts in the list after the move: the first entry ends up at row 2.
    list.move(0, 2);
    list.remove(3);
    list.remove(9);   // outside: nothing
    QCOMPARE(seen, (QStringList{"inserted 0 3", "inserted 1 2", "replaced 4", "moved 0 2", "removed 3"}));
    QCOMPARE(list.entries(), (QVector<QByteArray>{"/m/a.mp3", "/m/b.mp3", "/m/a.mp3", "/m/z.mp3"}));
}

// The list never holds more than its file reads back: inserts take what
// fits from the first, at the real bound of entries and at a lowered bound
// of bytes; the bytes follow every edit.
void TestCore::playlistKeepsToItsBounds()
{
    orlix::Playlist list;
    const int most = int(orlix::kMaxEntries);
    QSignalSpy inserted(&list, &orlix::Playlist::inserted);
    QCOMPARE(list.append(QVector<QByteArray>(most + 5, "/m/a.mp3")), most);   // shared: cheap
    QCOMPARE(list.count(), most);
    QCOMPARE(inserted.takeFirst(), (QVariantList{0, most}));
    QCOMPARE(list.insert(0, {"/m/b.mp3"}), 0);
    QCOMPARE(list.listFileBytes(), qint64(most) * 10);
    list.remove(0);
    QCOMPARE(list.insert(0, {"/m/b.mp3", "/m/c.mp3"}), 1);
    QCOMPARE(list.at(0), QByteArray("/m/b.mp3"));
    list.clear();
    QCOMPARE(list.listFileBytes(), 0);

    const orlix::ListBounds real = orlix::listBounds();
    orlix::listBounds().bytes = 30;
    auto restore = qScopeGuard([&] { orlix::listBounds() = real; });
    QCOMPARE(list.append({"/m/a.mp3", "/m/b.mp3", "/m/long-name.mp3", "/m/c.mp3"}), 2);   // 10 + 10, then 18
    QCOMPARE(list.listFileBytes(), 20);
    QVERIFY(list.replace(1, "/m/bb.mp3"));
    QVERIFY(!list.replace(1, "/m/a-name-too-long.mp3"));
    QCOMPARE(list.at(1), QByteArray("/m/bb.mp3"));
    QCOMPARE(list.append({"/m/d"}), 1);   // 21 + 6
    QCOMPARE(list.listFileBytes(), 27);
    list.removeRows({0, 2});
    QCOMPARE(list.entries(), (QVector<QByteArray>{"/m/bb.mp3"}));
    QCOMPARE(list.listFileBytes(), 11);
}

// Six entries a..f with the rows `rows` selected, the focus on `focus`;
// then one edit. What is selected after it, by the entries' letters, the
// focus first.
void TestCore::selectionFollowsEdits_data()
{
    QTest::addColumn<QVector<int>>("rows");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QString>("selected");   // focus letter, then the set in list order
    QTest::newRow("insert before") << QVector<int>{1, 3} << 3 << "insert 0" << "nabcdef" << "d:bd";
    QTest::newRow("remove one of them") << QVector<int>{1, 3} << 3 << "remove 1" << "acdef" << "d:d";
    QTest::newRow("remove the focus: the next row joins") << QVector<int>{1, 3} << 3 << "remove 3" << "abcef" << "e:be";
    QTest::newRow("remove all selected, the focus last") << QVector<int>{1, 3, 5} << 5 << "removeSelected" << "ace"
                                                         << "e:e";
    QTest::newRow("move across") << QVector<int>{1, 2} << 1 << "move 0 4" << "bcdeaf" << "b:bc";
    QTest::newRow("reverse") << QVector<int>{0, 4} << 4 << "reverse" << "fedcba" << "e:ea";
    QTest::newRow("sort the selected only") << QVector<int>{0, 2, 5} << 0 << "reverse selected" << "fbcdea"
                                            << "a:fca";
    QTest::newRow("block to the end") << QVector<int>{0, 2} << 2 << "to 6" << "bdefac" << "c:ac";
    QTest::newRow("block to the top") << QVector<int>{3, 5} << 3 << "to 0" << "dfabce" << "d:df";
    QTest::newRow("block into its own place") << QVector<int>{2, 3} << 2 << "to 3" << "abcdef" << "c:cd";
    QTest::newRow("scattered together") << QVector<int>{0, 2, 4} << 0 << "to 2" << "bacedf" << "a:ace";
    QTest::newRow("select one") << QVector<int>{1, 2} << 1 << "select 4" << "abcdef" << "e:e";
    QTest::newRow("focus outside the set") << QVector<int>{2, 4} << 0 << "" << "abcdef" << "c:ce";
    QTest::newRow("clear") << QVector<int>{1, 2} << 1 << "clear" << "" << ":";
}

void TestCore::selectionFollowsEdits()
{
    QFETCH(QVector<int>, rows);
    QFETCH(int, focus);
    QFETCH(QString, edit);
    QFETCH(QString, entries);
    QFETCH(QString, selected);
    orlix::Playlist list;
    list.append(::entries(6));
    list.setSelection(rows, focus);
    QSignalSpy changed(&list, &orlix::Playlist::selectionChanged);
    QSignalSpy focusMoved(&list, &orlix::Playlist::selectedChanged);
    const QStringList w = edit.split(' ');
    if (w[0] == "removeSelected")
        list.removeSelected();
    else if (w[0] == "insert")
        list.insert(w[1].toInt(), {"/m/n.mp3"});
    else if (w[0] == "remove")
        list.remove(w[1].toInt());
    else if (w[0] == "move")
        list.move(w[1].toInt(), w[2].toInt());
    else if (w[0] == "reverse")
        list.reorder(orlix::sortedOrder(list.entries(), orlix::SortKey::Reverse,
                                        w.size() > 1 ? list.selectedRows() : QVector<int>{}));
    else if (w[0] == "to")
        list.moveSelectedTo(w[1].toInt());
    else if (w[0] == "select")
        list.select(w[1].toInt());
    else if (w[0] == "clear")
        list.clear();
    auto letter = [&](int r) { return r < 0 ? QString() : QString(QChar(list.at(r).at(3))); };
    QString now, picked = letter(list.selected()) + ':';
    for (const QByteArray& e : list.entries())
        now += QChar(e.at(3));
    for (int r : list.selectedRows()) {
        QVERIFY(list.isSelected(r));
        picked += letter(r);
    }
    QCOMPARE(now, entries);
    QCOMPARE(picked, selected);
    QCOMPARE(list.selectedCount(), int(list.selectedRows().size()));
    // Views hear of every change a selection's rows go through but the
    // shifts of an insert or removal, which move every row alike.
    const bool moved = w[0] == "move" || w[0] == "reverse" || (w[0] == "to" && now != "abcdef")
                       || w[0] == "select" || w[0] == "clear" || edit == "remove 1" || edit == "remove 3"
                       || w[0] == "removeSelected";
    QCOMPARE(!changed.isEmpty(), moved);
    if (w[0] == "removeSelected") {   // told once, however many rows went
        QCOMPARE(changed.count(), 1);
        QCOMPARE(focusMoved.count(), 1);
    }
}

namespace {
QString letters(const orlix::Playlist& list, const QVector<int>& rows)
{
    QString out;
    for (int r : rows)
        out += r < 0 ? QChar('-') : QChar(list.at(r).at(3));
    return out;
}

// The shuffled pass as letters, the current one in brackets. Walks the
// pass to its start and end as stepping does, and back to where it was.
QString passOf(orlix::Playlist& list)
{
    const int here = list.current();
    int back = 0;
    for (int p; (p = list.neighbour(-1)) >= 0; ++back)
        list.setCurrent(p);
    QString out;
    int steps = 0;
    for (int r = list.current(); r >= 0; r = list.neighbour(+1), ++steps) {
        list.setCurrent(r);
        out += r == here ? "[" + letters(list, {r}) + "]" : letters(list, {r});
    }
    for (int i = steps - 1; i > back; --i)
        list.setCurrent(list.neighbour(-1));
    return out;
}
} // namespace

// Eight entries a..h, `current` opened (with shuffle: three played, then
// `current` picked), `selected` selected with the focus on `focus`; then `removed` go
// at once. The list is as after removing them one by one, told as one
// block; with shuffle the pass keeps what is left, in its order, and goes
// on from the place the current song had.
void TestCore::removingRowsIsOneBlock_data()
{
    QTest::addColumn<bool>("shuffle");
    QTest::addColumn<int>("current");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QVector<int>>("removed");
    QTest::addColumn<QString>("after");      // the entries left
    QTest::addColumn<QString>("playing");    // the current entry, "-" when it went
    QTest::addColumn<QString>("selection");  // focus letter, then the set in list order
    QTest::newRow("scattered, around the current") << false << 3 << QVector<int>{3} << 3 << QVector<int>{6, 0, 2, 0}
                                                   << "bdefh" << "d" << "d:d";
    QTest::newRow("the current and the focus among them") << false << 3 << QVector<int>{1, 3, 5} << 3
                                                          << QVector<int>{3, 4, 7, 1} << "acfg" << "-" << "f:f";
    QTest::newRow("the focus and all after it") << false << 0 << QVector<int>{2, 6} << 6 << QVector<int>{5, 6, 7}
                                                << "abcde" << "a" << "e:ce";
    QTest::newRow("one run, rows outside passed over") << false << 7 << QVector<int>{0, 1} << 1
                                                       << QVector<int>{-1, 1, 2, 3, 99} << "aefgh" << "h" << "e:ae";
    QTest::newRow("every row") << false << 2 << QVector<int>{2} << 2 << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7} << ""
                               << "-" << ":";
    QTest::newRow("shuffle: played and ahead") << true << 2 << QVector<int>{5} << 5 << QVector<int>{0, 1, 5, 6}
                                               << "cdeh" << "c" << "h:h";
    QTest::newRow("shuffle: the current among them") << true << 4 << QVector<int>{0, 7} << 7
                                                     << QVector<int>{4, 2, 7} << "abdfg" << "-" << "g:ag";
}

void TestCore::removingRowsIsOneBlock()
{
    QFETCH(bool, shuffle);
    QFETCH(int, current);
    QFETCH(QVector<int>, selected);
    QFETCH(int, focus);
    QFETCH(QVector<int>, removed);
    QFETCH(QString, after);
    QFETCH(QString, playing);
    QFETCH(QString, selection);
    orlix::Playlist list;
    list.append(entries(8));
    list.setCurrent(current);
    if (shuffle) {
        list.setShuffle(true);
        for (int i = 0; i < 3; ++i)
            list.setCurrent(list.neighbour(+1));
        list.setCurrent(current);   // picked: played now, after the three
    }
    list.setSelection(selected, focus);
    const QString pass = shuffle ? passOf(list) : QString();
    QStringList told;
    connect(&list, &orlix::Playlist::removed, [&](int r) { told << QString("removed %1").arg(r); });
    connect(&list, &orlix::Playlist::rowsRemoved, [&](const QVector<int>& rows) {
        QStringList named;
        for (int r : rows)
            named << QString::number(r);
        told << "rows " + named.join(' ');
    });
    QSignalSpy setTold(&list, &orlix::Playlist::selectionChanged);
    QSignalSpy focusTold(&list, &orlix::Playlist::selectedChanged);
    list.removeRows(removed);

    QString left;
    for (const QByteArray& e : list.entries())
        left += QChar(e.at(3));
    QCOMPARE(left, after);
    QCOMPARE(letters(list, {list.current()}), playing);
    QCOMPARE(letters(list, {list.selected()}).remove('-') + ':' + letters(list, list.selectedRows()), selection);
    QCOMPARE(list.selectedCount(), int(list.selectedRows().size()));
    QVERIFY(setTold.count() <= 1 && focusTold.count() <= 1);
    QStringList rows;
    for (int r = 0; r < 8; ++r)
        if (removed.contains(r))
            rows << QString::number(r);
    QCOMPARE(told, QStringList{"rows " + rows.join(' ')});

    // The same removals one at a time, last row first: the same list.
    orlix::Playlist one;
    one.append(entries(8));
    one.setCurrent(current);
    one.setSelection(selected, focus);
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
    for (int r : removed)
        one.remove(r);
    QCOMPARE(one.entries(), list.entries());
    QCOMPARE(one.selectedRows(), list.selectedRows());
    QCOMPARE(one.selected(), list.selected());
    if (!shuffle) {
        QCOMPARE(one.current(), list.current());
        QCOMPARE(one.neighbour(+1), list.neighbour(+1));
        return;
    }
    // The pass: what is left of it, in its order, every entry once.
    QString expected = pass;
    for (int r : removed)
        expected.remove(QChar('a' + r));
    if (playing == "-") {
        // Next is what followed the removed song; it is played from there.
        const int at = int(pass.indexOf('[')), was = int(pass.indexOf(']'));
        QString ahead = pass.mid(was + 1);
        for (int r : removed)
            ahead.remove(QChar('a' + r));
        QVERIFY(!ahead.isEmpty());
        QCOMPARE(letters(list, {list.neighbour(+1)}), ahead.left(1));
        list.setCurrent(list.neighbour(+1));
        expected = pass.left(at) + pass.mid(was + 1);
        for (int r : removed)
            expected.remove(QChar('a' + r));
        const int k = int(expected.indexOf(ahead.at(0)));
        expected = expected.left(k) + "[" + expected.at(k) + "]" + expected.mid(k + 1);
    }
    QCOMPARE(passOf(list), expected);
    QString all = passOf(list).remove('[').remove(']');
    std::sort(all.begin(), all.end());
    QCOMPARE(all, after);
}

// Four entries a..d, a opened. Actions: P play, U pause, S stop, N next,
// Z previous, sel<i> a click on entry i, del<i> removing entry i, open<i>
// opening entry i, end (the song ended), ending (decoded to its end), fail
// (the song last opened cannot be opened), playing (the engine plays).
void TestCore::transport_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("isPlaying");
    QTest::addColumn<int>("current");
    QTest::newRow("play pause resume") << "P U U" << QStringList{"Play", "Pause", "Play"} << "playing" << true << 0;
    QTest::newRow("paused") << "P U" << QStringList{"Play", "Pause"} << "paused" << false << 0;
    QTest::newRow("stop while paused") << "P U S" << QStringList{"Play", "Pause", "Stop"} << "stopped" << true << 0;
    QTest::newRow("end advances") << "P end" << QStringList{"Play", "InputOpen /m/b.mp3", "Play"} << "playing" << true << 1;
    QTest::newRow("a click only selects") << "P sel2 end" << QStringList{"Play", "InputOpen /m/b.mp3", "Play"}
                                          << "playing" << true << 1;
    QTest::newRow("playing entry removed, next is the one after it")
        << "P del0 N" << QStringList{"Play", "InputOpen /m/b.mp3"} << "playing" << true << 0;
    QTest::newRow("playing entry removed, the end plays the one after it")
        << "P del0 end" << QStringList{"Play", "InputOpen /m/b.mp3", "Play"} << "playing" << true << 0;
    QTest::newRow("playing entry removed, the one after it is queued")
        << "P del0 ending" << QStringList{"Play", "InputQueueNext /m/b.mp3"} << "playing" << true << -1;
    QTest::newRow("entry before removed, previous")
        << "open2 P del0 Z" << QStringList{"InputOpen /m/c.mp3", "Play", "InputOpen /m/b.mp3"} << "playing" << true << 0;
    QTest::newRow("end of the list rewinds")
        << "open3 P end" << QStringList{"InputOpen /m/d.mp3", "Play", "InputSeek 0 1"} << "stopped" << true << 3;
    QTest::newRow("the end passes an entry that cannot be opened")
        << "P end fail" << QStringList{"Play", "InputOpen /m/b.mp3", "Play", "InputOpen /m/c.mp3", "Play"}
        << "playing" << true << 2;
    QTest::newRow("ends on entries that cannot be opened: the last song heard again")
        << "open2 P end fail" << QStringList{"InputOpen /m/c.mp3", "Play", "InputOpen /m/d.mp3", "Play", "InputOpen /m/c.mp3"}
        << "stopped" << true << 2;
    QTest::newRow("play on an entry that cannot be opened plays the next")
        << "N fail P" << QStringList{"InputOpen /m/b.mp3", "InputOpen /m/c.mp3", "Play"} << "playing" << true << 2;
    QTest::newRow("opened by hand, a failure stops")
        << "P N fail" << QStringList{"Play", "InputOpen /m/b.mp3"} << "stopped" << true << 1;
    QTest::newRow("a queued entry refused: the one after it is queued and opened")
        << "P ending refused end"
        << QStringList{"Play", "InputQueueNext /m/b.mp3", "InputQueueNext /m/c.mp3", "InputOpen /m/c.mp3", "Play"}
        << "playing" << true << 2;
    // The song queued to follow is what follows the current entry once the
    // list has been edited; edits elsewhere leave it alone.
    QTest::newRow("an entry inserted after the current is queued instead")
        << "P ending ins1 turn end"
        << QStringList{"Play", "InputQueueNext /m/b.mp3", "InputQueueNext /m/x.mp3", "InputOpen /m/x.mp3", "Play"}
        << "playing" << true << 1;
    QTest::newRow("the queued entry removed: the one after it is queued")
        << "P ending del1 turn end"
        << QStringList{"Play", "InputQueueNext /m/b.mp3", "InputQueueNext /m/c.mp3", "InputOpen /m/c.mp3", "Play"}
        << "playing" << true << 1;
    QTest::newRow("the queued entry removed with others: the one after them is queued")
        << "P ending drop2,1 turn end"
        << QStringList{"Play", "InputQueueNext /m/b.mp3", "InputQueueNext /m/d.mp3", "InputOpen /m/d.mp3", "Play"}
        << "playing" << true << 1;
    QTest::newRow("rows removed before the current: the queued song stays")
        << "open2 P ending drop0,1 turn end"
        << QStringList{"InputOpen /m/c.mp3", "Play", "InputQueueNext /m/d.mp3", "InputOpen /m/d.mp3", "Play"}
        << "playing" << true << 1;
    QTest::newRow("an entry moved after the current is queued")
        << "P ending mv3to1 turn end"
        << QStringList{"Play", "InputQueueNext /m/b.mp3", "InputQueueNext /m/d.mp3", "InputOpen /m/d.mp3", "Play"}
        << "playing" << true << 1;
    QTest::newRow("an edit before the current keeps the queued song")
        << "open1 P ending ins0 mv0to3 turn end"
        << QStringList{"InputOpen /m/b.mp3", "Play", "InputQueueNext /m/c.mp3", "InputOpen /m/c.mp3", "Play"}
        << "playing" << true << 2;
    QTest::newRow("added while the last song ends: it follows")
        << "open3 P ending add turn end"
        << QStringList{"InputOpen /m/d.mp3", "Play", "InputQueueNext /m/x.mp3", "InputOpen /m/x.mp3", "Play"}
        << "playing" << true << 4;
    QTest::newRow("stopped report rewinds") << "P stopped" << QStringList{"Play", "InputSeek 0 1"} << "playing" << true << 0;
}

void TestCore::transport()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, calls);
    QFETCH(QString, state);
    QFETCH(bool, isPlaying);
    QFETCH(int, current);
    const QString sayings = QTest::currentDataTag() ? saidFor(QTest::currentDataTag()) : QString();
    Core c;
    c.list->append(entries(4));
    c.transport->Open(0);
    c.engine.calls.clear();
    QSignalSpy opened(c.transport, &orlix::Transport::songOpened);
    QSignalSpy refused(c.transport, &orlix::Transport::songRefused);
    QSignalSpy passed(c.transport, &orlix::Transport::songPassedOver);
    for (const QString& a : actions.split(' ')) {
        if (a == "P") c.transport->Play();
        else if (a == "U") c.transport->Pause();
        else if (a == "S") c.transport->Stop();
        else if (a == "N") c.transport->Step(+1);
        else if (a == "Z") c.transport->Step(-1);
        else if (a.startsWith("sel")) c.list->select(a.mid(3).toInt());
        else if (a.startsWith("del")) c.list->remove(a.mid(3).toInt());
        else if (a.startsWith("drop")) {
            QVector<int> rows;
            for (const QString& r : a.mid(4).split(','))
                rows << r.toInt();
            c.list->removeRows(rows);
        }
        else if (a.startsWith("ins")) c.list->insert(a.mid(3).toInt(), {"/m/x.mp3"});
        else if (a == "add") c.list->append({"/m/x.mp3"});
        else if (a.startsWith("mv")) c.list->move(a.mid(2).section("to", 0, 0).toInt(), a.section("to", 1).toInt());
        else if (a == "turn") QCoreApplication::processEvents();
        else if (a.startsWith("open")) c.transport->Open(a.mid(4).toInt());
        else if (a == "end") emit c.engine.OnNotifyPlayerState(orlix::EngineState(3));
        else if (a == "ending") emit c.engine.OnNotifyInputEnding();
        else if (a == "refused") emit c.engine.OnNotifyQueuedInputRefused(c.engine.calls.last().section(' ', 1).toLocal8Bit());
        else if (a == "stopped") emit c.engine.OnNotifyPlayerState(orlix::EngineState(0));
        else if (a == "fail") emit c.engine.OnNotifyInputError(c.transport->openedPath(), "no such file");
        else QFAIL(qPrintable("unknown action " + a));
    }
    QCOMPARE(c.engine.calls, calls);
    // A song that cannot be played is said: refused when opened by hand,
    // passed over when the list came to it, never in silence.
    QStringList said;
    for (const QList<QVariant>& r : refused)
        said << "refused " + r.at(0).toString();
    for (const QList<QVariant>& p : passed)
        said << "passed " + p.at(0).toString();
    QCOMPARE(said.join(", "), sayings);
    QCOMPARE(stateName(c.transport->state()), state);
    QCOMPARE(IsPlaying, isPlaying);
    QCOMPARE(c.list->current(), current);
    // every open is announced, and the selection follows it
    QCOMPARE(opened.size(), int(calls.filter("InputOpen").size()));
    if (!opened.isEmpty())
        QCOMPARE(c.list->selected(), opened.last().at(0).toInt());
}

namespace {
// Plays on through the end-of-song advance: the entries opened, in order.
QList<int> playThrough(Core& c, int songs)
{
    QList<int> opened;
    for (int i = 0; i < songs; ++i) {
        emit c.engine.OnNotifyInputEnding();
        emit c.engine.OnNotifyPlayerState(orlix::EngineState(3));
        opened << c.list->current();
    }
    return opened;
}

// True if rows holds 0 to count - 1, each exactly once, in any order: {2, 0, 1} passes for 3, {0,
// 0, 1} fails at index 1. The list comes by value because it is sorted here.
bool isPass(QList<int> rows, int count)
{
    std::sort(rows.begin(), rows.end());
    for (int i = 0; i < count; ++i)
        if (rows.value(i, -1) != i)
            return false;
    // The loop accepts a list with extra rows at its end; the size rules that out. A short list
    // has already failed, since value() gives -1 past the end.
    return rows.size() == count;
}
} // namespace

// A song whose reading stopped the player once: the end-of-song advance and
// the gapless queue pass over it, opening it by hand plays it unread.
void TestCore::skippedSongsOnlyByHand()
{
    QTemporaryDir dir;
    QFile skipped(dir.filePath(QLatin1String(orlix::readingmark::kSkippedFile)));
    QVERIFY(skipped.open(QIODevice::WriteOnly));
    skipped.write("/m/b.mp3\n/m/c.mp3\n");
    skipped.close();
    orlix::readingmark::start(dir.path());
    for (const bool gapless : {false, true}) {
        Core c;
        c.list->append(entries(5));
        c.transport->Open(0);
        c.transport->Play();
        if (gapless)
            emit c.engine.OnNotifyInputEnding();
        emit c.engine.OnNotifyPlayerState(orlix::EngineState(3));
        QCOMPARE(c.list->current(), 3);
        const QStringList want = gapless ? QStringList{"InputOpen /m/a.mp3", "Play", "InputQueueNext /m/d.mp3",
                                                       "InputOpen /m/d.mp3", "Play"}
                                         : QStringList{"InputOpen /m/a.mp3", "Play", "InputOpen /m/d.mp3", "Play"};
        QCOMPARE(c.engine.calls.filter(QRegularExpression("^(Input(Open|QueueNext)|Play)")), want);
        QTRY_VERIFY(c.player.songRead());
        QVERIFY(!c.player.songSkipped());
        c.transport->OpenAndPlay(1);
        QCOMPARE(c.engine.calls.filter("InputOpen").last(), QStringLiteral("InputOpen /m/b.mp3"));
        QTRY_VERIFY(c.player.songRead());
        QVERIFY(c.player.songSkipped());
        QCOMPARE(c.player.song().title, QStringLiteral("b"));
    }
    orlix::readingmark::start(QString());
    Core c;
    c.list->append(entries(3));
    c.transport->Open(0);
    c.transport->Play();
    emit c.engine.OnNotifyPlayerState(orlix::EngineState(3));
    QCOMPARE(c.list->current(), 1);
}

void TestCore::shufflePlaysEachEntryOncePerPass()
{
    Core c;
    c.list->append(entries(7));
    // Opened before shuffle is switched on, so the first pass starts with row 2.
    c.transport->Open(2);
    c.list->setShuffle(true);
    // Without repeat, play would stop after seven songs and there would be no second pass.
    c.list->setRepeat(orlix::Repeat::All);
    c.transport->Play();
    // Row 2 was already playing, so it is put in by hand and six advances complete the pass of
    // seven.
    const QList<int> first = QList<int>{2} + playThrough(c, 6);
    const QList<int> second = playThrough(c, 7);
    QVERIFY2(isPass(first, 7), qPrintable(QString("first pass %1").arg(QVariant::fromValue(first).toString())));
    QVERIFY(isPass(second, 7));
    QVERIFY(second.first() != first.last());   // no song twice in a row across passes
    // Each song was queued for the gapless join before it was opened.
    QStringList queued = c.engine.calls.filter("InputQueueNext");
    QStringList opened = c.engine.calls.filter("InputOpen");
    opened.removeFirst();   // the one opened by hand
    // Once the call names are made equal, the lists must agree song for song and in order: 13
    // queued, 13 opened.
    QCOMPARE(queued.replaceInStrings("InputQueueNext", "InputOpen"), opened);
    // Previous walks back through what was played.
    c.transport->Step(-1);
    // second.at(6) was playing, so one step back gives at(5).
    QCOMPARE(c.list->current(), second.at(5));
    c.transport->Step(-1);
    QCOMPARE(c.list->current(), second.at(4));
    c.transport->Step(+1);
    // Going forward after going back retraces the same order and draws no new song.
    QCOMPARE(c.list->current(), second.at(5));
}

void TestCore::shuffleFollowsEditsAndPicks()
{
    Core c;
    c.list->append(entries(6));   // a..f
    c.transport->Open(0);
    c.list->setShuffle(true);
    c.transport->Play();
    // Songs are remembered by path and not by row, because the edits below change the rows.
    QList<QByteArray> heard{c.list->at(0)};
    // Looking the rows up after playThrough returns is sound because nothing edits the list in
    // between.
    auto on = [&](int songs) {
        for (int r : playThrough(c, songs))
            heard << c.list->at(r);
    };
    on(1);
    c.list->append({"/m/new1.mp3", "/m/new2.mp3"});   // played in this pass
    // The path has to be read before the removal, after which the row holds another entry or none.
    // neighbour() tells what comes next without moving there.
    const QByteArray gone = c.list->at(c.list->neighbour(+1));
    c.list->remove(c.list->neighbour(+1));            // never played
    on(1);
    c.list->reorder(orlix::sortedOrder(c.list->entries(), orlix::SortKey::Reverse));   // rows move, the pass stays
    // A song picked by hand counts as played; the pass goes on around it.
    int picked = -1;
    // Finds the first row not heard yet and stops there. Four songs are known by then: the opening
    // one, one after it, one after the edits, and this pick.
    for (int r = 0; r < c.list->count() && picked < 0; ++r)
        if (!heard.contains(c.list->at(r)))
            picked = r;
    c.transport->OpenAndPlay(picked);
    heard << c.list->at(picked);
    // Without repeat, neighbour(+1) turns negative at the end of the pass, which ends the loop.
    while (c.list->neighbour(+1) >= 0)
        on(1);
    // Six entries plus two minus one make seven. Equal sizes, with each path found exactly once
    // below, prove that none was skipped or repeated.
    QCOMPARE(int(heard.size()), c.list->count());
    QVERIFY(!heard.contains(gone));
    for (const QByteArray& e : c.list->entries())
        QCOMPARE(heard.count(e), 1);
    on(1);   // the end of the pass without repeat: stopped
    QCOMPARE(stateName(c.transport->state()), QString("stopped"));
}

// A folder added mid-pass (a batch far larger than a few rows, in the
// middle of the list and at its end) is played in the same pass, every
// song once, and the next pass again has every song once.
void TestCore::shuffleTakesALargeBatch()
{
    Core c;
    c.list->append(entries(8));
    c.transport->Open(0);
    c.list->setShuffle(true);
    c.list->setRepeat(orlix::Repeat::All);
    c.transport->Play();
    QList<QByteArray> heard{c.list->at(0)};
    for (int r : playThrough(c, 3))
        heard << c.list->at(r);
    QVector<QByteArray> middle, end;
    for (int i = 0; i < 300; ++i) {
        middle << "/m/mid/" + QByteArray::number(i) + ".mp3";
        end << "/m/end/" + QByteArray::number(i) + ".mp3";
    }
    c.list->insert(4, middle);
    c.list->append(end);
    QVector<QByteArray> few;   // a few into many ahead: drawn otherwise
    for (int i = 0; i < 20; ++i)
        few << "/m/few/" + QByteArray::number(i) + ".mp3";
    c.list->insert(100, few);
    const int total = c.list->count();
    int newOnesFirst = 0;   // among the next four: not all put behind the four left
    for (int i = 0; heard.size() < total; ++i) {
        const QByteArray e = c.list->at(playThrough(c, 1).first());
        newOnesFirst += i < 4 && (e.contains("/m/mid/") || e.contains("/m/end/"));
        heard << e;
    }
    QVERIFY(newOnesFirst > 0);
    for (const QByteArray& e : c.list->entries())
        QCOMPARE(heard.count(e), 1);
    QVERIFY(isPass(playThrough(c, total), total));
}

// Sorting and cleaning keep the song playing and the selection on their
// entries, and what follows the song is queued anew.
void TestCore::sortAndClean()
{
    Core c;
    c.list->append({"/m/b/Track 10.mp3", "/m/a/track 2.mp3", "/m/b/Track 1.mp3", "/m/a/track 2.mp3", "/m/c.mp3"});
    c.transport->Open(2);   // Track 1
    c.list->select(4);      // c.mp3
    c.transport->Play();
    emit c.engine.OnNotifyInputEnding();   // Track 1's successor queued: the one after it
    auto sorted = [&](orlix::SortKey key) {
        c.list->reorder(orlix::sortedOrder(c.list->entries(), key));
        QCoreApplication::processEvents();
        QStringList names;
        for (const QByteArray& e : c.list->entries())
            names << QString::fromLatin1(e).mid(3);
        return names;
    };
    QCOMPARE(sorted(orlix::SortKey::Path), (QStringList{"a/track 2.mp3", "a/track 2.mp3", "b/Track 1.mp3",
                                                         "b/Track 10.mp3", "c.mp3"}));
    QCOMPARE(c.list->at(c.list->current()), QByteArray("/m/b/Track 1.mp3"));
    QCOMPARE(c.list->at(c.list->selected()), QByteArray("/m/c.mp3"));
    QCOMPARE(c.engine.calls.last(), QString("InputQueueNext /m/b/Track 10.mp3"));
    QCOMPARE(sorted(orlix::SortKey::FileName), (QStringList{"c.mp3", "b/Track 1.mp3", "a/track 2.mp3",
                                                             "a/track 2.mp3", "b/Track 10.mp3"}));
    QCOMPARE(sorted(orlix::SortKey::Reverse), (QStringList{"b/Track 10.mp3", "a/track 2.mp3", "a/track 2.mp3",
                                                            "b/Track 1.mp3", "c.mp3"}));
    QCOMPARE(c.engine.calls.last(), QString("InputQueueNext /m/c.mp3"));
    QStringList before = sorted(orlix::SortKey::Path);
    QStringList shuffled = sorted(orlix::SortKey::Random);
    std::sort(shuffled.begin(), shuffled.end());
    std::sort(before.begin(), before.end());
    QCOMPARE(shuffled, before);   // the same entries

    c.list->removeRows(orlix::duplicateRows(c.list->entries()));
    QCOMPARE(c.list->count(), 4);
    QCOMPARE(c.list->entries().count("/m/a/track 2.mp3"), 1);
    QTemporaryDir dir;
    const QByteArray real = QFile::encodeName(dir.filePath("here.mp3"));
    QVERIFY(QFile(dir.filePath("here.mp3")).open(QIODevice::WriteOnly));
    c.list->append({real});
    // A sheet's tracks are there while the sheet, the track and its file are.
    QFile sheet(dir.filePath("a.cue"));
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("FILE \"here.mp3\" MP3\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                "FILE \"gone.mp3\" MP3\n  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n");
    sheet.close();
    const QByteArray cue = "cue:" + QFile::encodeName(dir.filePath("a.cue"));
    c.list->append({cue + "#1", cue + "#2", cue + "#3", "cue:/no/such.cue#1"});
    c.list->removeRows(orlix::missingRows(c.list->entries()));
    QCOMPARE(c.list->entries(), (QVector<QByteArray>{real, cue + "#1"}));
}

void TestCore::repeat_data()
{
    // The enum travels through the table as an int and is cast back in repeat().
    QTest::addColumn<int>("repeat");
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("failing");   // entries that cannot be opened
    QTest::addColumn<QList<int>>("opened");
    QTest::addColumn<QString>("state");
    // The first end moves from 2 to 3; the second finds nothing after it, so playThrough records
    // row 3 again.
    QTest::newRow("off: ends after the last") << int(orlix::Repeat::Off) << 2 << "" << QList<int>{3, 3} << "stopped";
    // From row 2 the ends lead to 3, then round to 0, then to 1.
    QTest::newRow("all: round to the first") << int(orlix::Repeat::All) << 2 << "" << QList<int>{3, 0, 1} << "playing";
    QTest::newRow("one: the song again") << int(orlix::Repeat::One) << 1 << "" << QList<int>{1, 1, 1} << "playing";
    QTest::newRow("all, every entry fails: ends after one round")
        << int(orlix::Repeat::All) << 0 << "abcd" << QList<int>{} << "stopped";
}

void TestCore::repeat()
{
    QFETCH(int, repeat);
    QFETCH(int, from);
    QFETCH(QString, failing);
    QFETCH(QList<int>, opened);
    QFETCH(QString, state);
    Core c;
    c.list->append(entries(4));
    c.list->setRepeat(orlix::Repeat(repeat));
    c.transport->Open(from);
    c.transport->Play();
    // Any text here selects this branch; the letters themselves are not read. The failure is
    // posted and not emitted in the handler, so it arrives after the call that opened the song has
    // returned.
    if (!failing.isEmpty()) {
        // Each open fails at once, as the engine reports a missing file.
        QObject::connect(c.transport, &orlix::Transport::songOpened, &c.engine, [&](int, const QByteArray& path) {
            QMetaObject::invokeMethod(&c.engine, [&c, path] { emit c.engine.OnNotifyInputError(path, "gone"); },
                                      Qt::QueuedConnection);
        });
        // The starting song was opened before the handler was connected, so its failure is
        // reported by hand and sets off the rest.
        emit c.engine.OnNotifyInputError(c.transport->openedPath(), "gone");
        // Waits with the event loop running, which the posted failures need in order to be
        // delivered.
        QTRY_COMPARE(stateName(c.transport->state()), state);
        // Bounds the opens, counting the one in the setup, as calls was not cleared. Going round
        // without end would exceed it.
        QVERIFY(c.engine.calls.filter("InputOpen").size() <= 6);
        return;
    }
    // The length of the expected list also sets how many songs are played through.
    QCOMPARE(playThrough(c, int(opened.size())), opened);
    QCOMPARE(stateName(c.transport->state()), state);
}

// A station that ends has dropped us for good: "repeat this song" goes on
// down the list rather than dial it again (a file is heard again).
void TestCore::stationNeverEndsByItself()
{
    Core c;
    c.list->append({"/m/a.mp3", "http://radio.example/live", "/m/c.mp3", "/m/d.mp3"});
    c.list->setRepeat(orlix::Repeat::One);
    c.transport->Open(1);
    c.transport->Play();
    c.engine.calls.clear();
    QCOMPARE(playThrough(c, 2), (QList<int>{2, 2}));
    QVERIFY2(!c.engine.calls.join(" ").contains("radio.example"), qPrintable(c.engine.calls.join(" | ")));
    QCOMPARE(stateName(c.transport->state()), QString("playing"));
}

// Actions: "m 40" sets the master level (p PCM, b balance), "mute"/"unmute",
// "report m 40" the engine's report, "turn" a turn of the event loop.
void TestCore::volume_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("calls");
    // The name ends in an underscore because signals is a Qt macro.
    QTest::addColumn<QStringList>("signals_");
    // The numbers of SetOutputVolume are balance, PCM and master, with 255 in the places an action
    // leaves alone. The repeated level is sent again but signalled once.
    QTest::newRow("a level is sent, its change heard once")
        << "m 40;m 40" << QStringList{"SetOutputVolume 255 255 40", "SetOutputVolume 255 255 40"}
        << QStringList{"master 40"};
    // 150 becomes 100 and -3 becomes 0. Only the balance is signalled, so PCM at 100 was no
    // change.
    QTest::newRow("out of range is clamped") << "p 150;b -3"
        << QStringList{"SetOutputVolume 255 100 255", "SetOutputVolume 0 255 255"} << QStringList{"balance 0"};
    QTest::newRow("our own report is no news") << "m 40;report m 40;turn" << QStringList{"SetOutputVolume 255 255 40"}
                                               << QStringList{"master 40"};
    // The report of 1 arrives when the level is already 2. Taken as news, it would pull the level
    // back under the user's hand; the expected lists show that no report adds a call or a signal.
    QTest::newRow("reports lagging behind the moves")
        << "m 1;m 2;report m 1;m 3;turn;report m 2;report m 3;turn"
        << QStringList{"SetOutputVolume 255 255 1", "SetOutputVolume 255 255 2", "SetOutputVolume 255 255 3"}
        << QStringList{"master 1", "master 2", "master 3"};
    // Both reports arrive before the turn, and only the last counts: one call and one signal, for
    // 20.
    QTest::newRow("a change made elsewhere is taken and sent back once")
        << "report m 30;report m 20;turn" << QStringList{"SetOutputVolume 255 255 20"} << QStringList{"master 20"};
    // The second mute is passed to the engine but changes nothing, so it gives no signal.
    QTest::newRow("mute and unmute") << "mute;mute;unmute" << QStringList{"OutputMute", "OutputMute", "OutputUnmute"}
                                     << QStringList{"muted 1", "muted 0"};
}

void TestCore::volume()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, signals_);
    Core c;
    Volume* v = c.player.volume();
    QStringList seen;
    // Indexed by Volume::Channel, so the names must stand in the order of its values.
    const char* names[] = {"master", "pcm", "balance"};
    connect(v, &Volume::levelChanged, [&](Volume::Channel ch, int value) { seen << QString("%1 %2").arg(names[ch]).arg(value); });
    connect(v, &Volume::mutedChanged, [&](bool m) { seen << QString("muted %1").arg(m ? 1 : 0); });
    const QMap<QString, Volume::Channel> channel{{"m", Volume::Master}, {"p", Volume::Pcm}, {"b", Volume::Balance}};
    for (const QString& a : actions.split(';')) {
        const QStringList w = a.split(' ');
        if (w[0] == "mute" || w[0] == "unmute") {
            v->setMuted(w[0] == "mute");
        } else if (w[0] == "turn") {
            // Delivers just the queued calls, leaving other kinds of posted events alone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        } else if (w[0] == "report") {
            const quint8 value = quint8(w[2].toInt());
            if (w[1] == "m") emit c.engine.OnNotifyOutputMasterLevel(value);
            else if (w[1] == "p") emit c.engine.OnNotifyOutputPcmLevel(value);
            else emit c.engine.OnNotifyOutputBalance(value);
        } else {
            // The number is passed on as written, -3 or 150 included, so the clamping is tested in
            // Volume itself.
            v->setLevel(channel.value(w[0]), w[1].toInt());
        }
    }
    QCOMPARE(c.engine.calls, calls);
    QCOMPARE(seen, signals_);
}

void TestCore::position()
{
    Core c;
    orlix::Position* p = c.player.position();
    QSignalSpy seeked(p, &orlix::Position::seeked);
    QVERIFY(!p->seekBy(5000));   // no length yet: nothing to seek in
    QVERIFY(c.engine.calls.isEmpty());

    emit c.engine.OnNotifyInputDuration(100);
    emit c.engine.OnNotifyInputTimecode(0, 0, 42, 85);
    // 42 seconds and 85 hundredths: 42 * 1000 + 85 * 10 = 42850.
    QCOMPARE(p->positionMs(), 42850);
    QCOMPARE(seeked.size(), 1);   // from 0 to 42.85 s: a jump made elsewhere
    QVERIFY(p->seekBy(5000));
    QVERIFY(p->seekBy(-60000));
    // The first seek is 42850 + 5000 = 47850. The second counts from there, although the engine
    // has reported nothing new: 47850 - 60000 falls below zero and becomes 0. The 100 seconds give
    // the length of 100000.
    QCOMPARE(c.engine.take(), (QStringList{"InputSeek 47850 100000", "InputSeek 0 100000"}));
    emit c.engine.OnNotifyInputTimecode(0, 0, 0, 10);
    QCOMPARE(seeked.size(), 2);   // our seek, said once its place is reported
    emit c.engine.OnNotifyInputTimecode(0, 0, 1, 10);
    // From 100 ms to 1100 ms is ordinary progress.
    QCOMPARE(seeked.size(), 2);   // playing on is no jump

    // the length to the millisecond beats whole seconds, whichever comes first
    emit c.engine.OnNotifyInputLength(123456);
    emit c.engine.OnNotifyInputDuration(124);
    // The later 124 seconds would make 124000 and must not replace the finer value.
    QCOMPARE(p->lengthMs(), 123456);
    // 1 << 30 is far past the end, so the seek goes to the length, 123456.
    QVERIFY(p->seekTo(1 << 30));
    QCOMPARE(c.engine.take(), QStringList{"InputSeek 123456 123456"});

    // the seek bar places by its own range
    p->seekFraction(200, 400);
    // The pair reaches the engine as given, without being turned into milliseconds.
    QCOMPARE(c.engine.take(), QStringList{"InputSeek 200 400"});
    // Half of 123456, known before the engine reports back.
    QCOMPARE(p->positionMs(), 61728);
}

// Titles and artists sort as the locale orders words, with numbers in
// their natural order and case aside; texts missing go last, equal ones
// stay in the order they had.
void TestCore::sortByTextCollates_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("accents among their letters") << "de_DE" << QStringList{"Zebra", "Öl", "Ärger", "Élan", "apfel"}
                                                 << QStringList{"apfel", "Ärger", "Élan", "Öl", "Zebra"};
    QTest::newRow("numbers by value") << "en_US" << QStringList{"Track 10", "track 2", "Track 1", "Track 02b"}
                                      << QStringList{"Track 1", "track 2", "Track 02b", "Track 10"};
    QTest::newRow("missing last, equal ones kept") << "en_US" << QStringList{"", "b", "B", "a", ""}
                                                   << QStringList{"a", "b", "B", "", ""};
    QTest::newRow("C locale: case aside, accents among their letters")
        << "C" << QStringList{"Zebra", "Ärger", "bravo", "Alpha"} << QStringList{"Alpha", "Ärger", "bravo", "Zebra"};
    QTest::newRow("Swedish: Å Ä Ö after Z") << "sv_SE" << QStringList{"Öga", "Zon", "Åsa", "Ärta", "Abba"}
                                            << QStringList{"Abba", "Zon", "Åsa", "Ärta", "Öga"};
}

void TestCore::sortByTextCollates()
{
    QFETCH(QString, locale);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, sorted);
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    QStringList got;
    for (int r : orlix::sortedByText(QVector<QString>(texts.begin(), texts.end())))
        got << texts[r];
    QLocale::setDefault(before);
    QCOMPARE(got, sorted);
}

// Runs with a QCoreApplication, which gives the event loop the tests need without a display.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
