// The playlist window over a recording engine: start-up from list.txt,
// stepping, deleting, adding, opening, and the song captions.
#include "../player/WindowHarness.h"
#include "Fixtures.h"
#include "Id3v2Bytes.h"

#include "widgets/TGlowLabel.h"
#include "adding/Expand.h"
#include "app/ContextMenu.h"
#include "controls/MixerWindow.h"
#include "core/ListBounds.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "playback/PlayerWindow.h"
#include "app/KeptSession.h"
#include "playlist/JumpWindow.h"
#include "playlist/PlaylistExport.h"
#include "playlist/PlaylistRows.h"
#include "core/Facts.h"
#include "widgets/TALProgressBar.h"
#include "session/Session.h"
#include "session/SettingsFile.h"
#include "tags/ReadingMark.h"
#include "widgets/TRxLabel.h"
#include "widgets/TSkinLabel.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMenu>
#include <QDialogButtonBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Entries = QVector<QByteArray>;
using harness::click;

namespace {
// Shown as long as no song has been opened. It is compared whole, dots included.
const QByteArray kWelcome = "Welcome to Orlix ver 1.0a..................ENJOY !..........................";

struct Captions {
    QByteArray sad;
    QString pre, posle;
};
Captions captions() { return {Form1->sad->caption(), Form1->pre->caption(), Form1->posle->caption()}; }

// Local files dragged from a file manager and dropped at `at`; whether the
// drag was taken.
bool drop(QWidget* target, const QList<QUrl>& urls, QPoint at = QPoint(20, 20))
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}
} // namespace

class TestPlaylistWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startUp_data();
    void startUp();
    void previousAndNext();
    void nextCaptionNamesWhatNextPlays();
    void deleteKey_data();
    void deleteKey();
    void doubleClickOpens();
    void addSongs();
    void openDialogSettings();
    void addFoldersInTheBackground();
    void addsStopAtTheListsBounds_data();
    void addsStopAtTheListsBounds();
    void jumpFiltersAndPlays();
    void selectionActs_data();
    void selectionActs();
    void blockRemovalShownAtOnce();
    void longListShowsWhereTheFocusWent();
    void dragMovesTheSelection();
    void dropsFromAFileManager_data();
    void dropsFromAFileManager();
    void stationsDroppedOrTyped();
    void entriesShownAsAndKept();
    void sortByTags_data();
    void sortByTags();
    void jumpFollowsEditsAndTags();
    void longListsSortedAndIndexedApart();
    void menuOnRightClick();
    void savedAsM3u8AndReadBack();
    void sheetTracksSavedAsTheirSheet();
    void removeMissingOffTheWindowsThread();
    void hideAndShowKeepsState();
    void songCaptions();
    void cannotPlayIsSaid();
    void engineStreamLineStays();
    void id3v2Captions();
    void skippedSongs();
    void bytesSurviveLoadOpenAndSave();
    void linuxLineEndsReadAndSavedWithCrLf();
    void deleteInAnEditKeepsTheEntry();

private:
    QTemporaryDir songs;
    QString tagged, untagged;
    // Four songs for the sorts, in this order: titles Charlie, alpha, Bravo
    // and none (file d4.mp3); artists Bob, Zed, Bob and none.
    Entries sortable;
};

void TestPlaylistWindow::initTestCase()
{
    tagged = orlixtest::makeMp3(songs.path(), "tagged.mp3", 1,
                                {"-b", "128", "-m", "s", "--id3v1-only", "--tt", "A Title", "--ta", "The Artist"});
    untagged = orlixtest::makeMp3(songs.path(), "untagged.mp3", 1, {"-b", "128", "-m", "s"});
    QVERIFY(QFile::exists(tagged) && QFile::exists(untagged));
    const QList<QPair<const char*, QStringList>> four{{"s1", {"--tt", "Charlie", "--ta", "Bob"}},
                                                      {"s2", {"--tt", "alpha", "--ta", "Zed"}},
                                                      {"s3", {"--tt", "Bravo", "--ta", "Bob"}},
                                                      {"d4", {}}};
    for (const auto& [name, tags] : four) {
        const QString path = orlixtest::makeMp3(songs.path(), name, 0.2, QStringList{"-b", "64"} + tags);
        QVERIFY(QFile::exists(path));
        sortable << QFile::encodeName(path);
    }
}

// With no entries the welcome text stays and both neighbours are blank. As soon as a song is open,
// a missing neighbour reads "NONE !" instead.
void TestPlaylistWindow::startUp_data()
{
    QTest::addColumn<QByteArray>("file");   // null: no list.txt at all
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QByteArray>("sad");
    QTest::addColumn<QString>("pre");
    QTest::addColumn<QString>("posle");
    QTest::newRow("no file") << QByteArray() << 0 << QStringList{} << kWelcome << "" << "";
    QTest::newRow("0 entries") << QByteArray("") << 0 << QStringList{} << kWelcome << "" << "";
    QTest::newRow("1 entry") << QByteArray("/m/a.mp3\r\n") << 1 << QStringList{"InputOpen /m/a.mp3"}
                             << QByteArray("/m/a.mp3") << "NONE !" << "NONE !";
    QTest::newRow("3 entries") << QByteArray("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3") << 3
                               << QStringList{"InputOpen /m/a.mp3"} << QByteArray("/m/a.mp3") << "NONE !" << "/m/b.mp3";
    // The entry behind byte 26 is not loaded, so the list counts 1 and the open song has no next
    // one.
    QTest::newRow("stops at byte 26") << QByteArray("/m/a.mp3\r\n\x1a/m/b.mp3\r\n") << 1
                                      << QStringList{"InputOpen /m/a.mp3"} << QByteArray("/m/a.mp3") << "NONE !" << "NONE !";
    QTest::newRow("LF line ends") << QByteArray("/m/a.mp3\n/m/b.mp3\n/m/c.mp3\n") << 3
                                  << QStringList{"InputOpen /m/a.mp3"} << QByteArray("/m/a.mp3") << "NONE !" << "/m/b.mp3";
}

// Start-up opens the first entry but does not start it: the expected calls hold an InputOpen and
// no "Play".
void TestPlaylistWindow::startUp()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(QStringList, calls);
    QFETCH(QByteArray, sad);
    QFETCH(QString, pre);
    QFETCH(QString, posle);
    harness::WindowSet set(file);
    QCOMPARE(Form1->list->count(), count);
    // The open song's row is selected; -1 stands for no selection.
    QCOMPARE(Form1->list->selectedIndex(), count > 0 ? 0 : -1);
    QCOMPARE(set.engine->calls, calls);
    QCOMPARE(Form1->sad->caption(), sad);
    QCOMPARE(Form1->pre->caption(), pre);
    QCOMPARE(Form1->posle->caption(), posle);
    QVERIFY(IsPlaying);
    QVERIFY(InfoReader);
    QVERIFY(!Form1->isVisible());
    QCOMPARE(harness::transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
    if (count == 0) {
        // nothing to step to or delete
        click(Form1->ImgBtn1);
        // The key handler is called directly because the window is still hidden and has no focus
        // to receive a key press.
        Form1->listKeyDown(Qt::Key_Delete, {});
        QCOMPARE(Form1->list->count(), 0);
        QVERIFY(set.engine->calls.isEmpty());
    }
}

// "Next :" and "Previous :" name what the buttons open, however the order
// came to be: shuffle or repeat switched on after the song opened, or the
// list edited under it.
void TestPlaylistWindow::nextCaptionNamesWhatNextPlays()
{
    QByteArray file;
    for (char c = 'a'; c <= 'l'; ++c)
        file += "/m/" + QByteArray(1, c) + ".mp3\r\n";
    harness::WindowSet set(file);
    orlix::Playlist* list = Form2->core->playlist();
    auto nextOpens = [&] {
        set.engine->take();
        const QString named = captions().posle;
        click(Form1->ImgBtn2);
        const QStringList calls = set.engine->take();
        return named == (calls.isEmpty() ? QString("NONE !") : calls.last().mid(10));
    };
    const std::function<void()> changes[] = {
        [&] { list->setShuffle(true); },
        [&] { list->setShuffle(false); },
        [&] { list->setShuffle(true); },
        [&] { list->setRepeat(orlix::Repeat::All); },
        [&] { list->insert(list->current() + 1, {"/m/new.mp3"}); },
        [&] { list->setShuffle(false); list->remove(list->current() + 1); },
        [&] { list->move(list->current() + 1, list->count() - 1); },
    };
    for (const auto& change : changes) {
        change();
        QCoreApplication::processEvents();
        QVERIFY2(nextOpens(), qPrintable(captions().posle));
    }
    // Previous with shuffle on names the song played before.
    list->setShuffle(true);
    click(Form1->ImgBtn2);
    const QString heard = QString::fromUtf8(Form1->sad->caption());
    click(Form1->ImgBtn2);
    QCOMPARE(captions().pre, heard);
}

// Walks a three-song list past both ends, then checks which position the steps are counted from.
void TestPlaylistWindow::previousAndNext()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
    // Drops the InputOpen of "/m/a.mp3" that start-up recorded, so only the clicks below are
    // counted.
    set.engine->calls.clear();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    click(Form1->ImgBtn1);   // before the first: nothing
    QVERIFY(set.engine->calls.isEmpty());
    // From the first song, two steps open rows 1 and 2 in turn; the second step does not wait for
    // anything from the engine.
    click(Form1->ImgBtn2);
    click(Form1->ImgBtn2);
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen /m/b.mp3", "InputOpen /m/c.mp3"}));
    QCOMPARE(Form1->list->selectedIndex(), 2);
    QCOMPARE(captions().sad, QByteArray("/m/c.mp3"));
    QCOMPARE(captions().pre, QString("/m/b.mp3"));
    QCOMPARE(captions().posle, QString("NONE !"));
    click(Form1->ImgBtn2);   // after the last: nothing
    QVERIFY(set.engine->calls.isEmpty());
    QCOMPARE(Form1->list->selectedIndex(), 2);
    click(Form1->ImgBtn1);
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/b.mp3"});
    QCOMPARE(captions().pre, QString("/m/a.mp3"));
    QCOMPARE(captions().posle, QString("/m/c.mp3"));

    // stepping counts from the song opened, not the selection, and the
    // selection follows the song
    Form1->list->clearSelection();
    // Row 1 is the open song and nothing is selected, yet Previous still finds row 0 and selects
    // it.
    click(Form1->ImgBtn1);
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/a.mp3"});
    QCOMPARE(Form1->list->selectedIndex(), 0);
    // Row 0 is open while row 2 is selected. Counted from the selection there would be no next
    // entry; counted from the open song, Next gives row 1.
    Form1->list->selectItem(2);
    click(Form1->ImgBtn2);
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/b.mp3"});
    QCOMPARE(Form1->list->selectedIndex(), 1);
    QCOMPARE(harness::transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
}

// The selection stays at the same index, which now holds the following entry, and moves back only
// if that index is past the end. Deleting row 2 of three leaves rows 0 and 1, so row 1 is
// selected; deleting the only entry leaves -1. With nothing selected, nothing is removed.
void TestPlaylistWindow::deleteKey_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("second of three") << 3 << 1 << QStringList{"/0", "/2"} << 1;
    QTest::newRow("last of three") << 3 << 2 << QStringList{"/0", "/1"} << 1;
    QTest::newRow("first of three") << 3 << 0 << QStringList{"/1", "/2"} << 0;
    QTest::newRow("only entry") << 1 << 0 << QStringList{} << -1;
    QTest::newRow("nothing selected") << 3 << -1 << QStringList{"/0", "/1", "/2"} << -1;
}

void TestPlaylistWindow::deleteKey()
{
    QFETCH(int, count);
    QFETCH(int, selected);
    QFETCH(QStringList, left);
    QFETCH(int, selectedAfter);
    QByteArray file;
    for (int i = 0; i < count; ++i)
        file += "/" + QByteArray::number(i) + "\r\n";
    harness::WindowSet set(file);
    // Deleting touches the list only. Even when the open song's own row goes, the captions and the
    // engine must stay as they are, so the state is kept for comparison.
    const Captions before = captions();
    if (selected < 0)
        Form1->list->clearSelection();
    else
        Form1->list->selectItem(selected);
    set.engine->calls.clear();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->list->setFocus();
    // Sent with Shift held, so a modifier must not keep Delete from working.
    QTest::keyClick(Form1->list, Qt::Key_Delete, Qt::ShiftModifier);

    QStringList now;
    for (const QByteArray& e : Form1->list->items())
        now << QString::fromLatin1(e);
    QCOMPARE(now, left);
    QCOMPARE(Form1->list->selectedIndex(), selectedAfter);
    QVERIFY(set.engine->calls.isEmpty());
    QCOMPARE(captions().sad, before.sad);
    QCOMPARE(captions().pre, before.pre);
    QCOMPARE(captions().posle, before.posle);
}

void TestPlaylistWindow::doubleClickOpens()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Puts the transport into its playing state, which the last check expects to find unchanged
    // after another song is opened.
    click(Form2->ImgBtn5);   // playing: a double click only opens
    set.engine->calls.clear();
    // visualRect answers in the coordinates of the viewport, so the clicks go to the viewport and
    // not to the list widget around it.
    const QRect row = Form1->list->visualRect(Form1->list->model()->index(2, 0));
    QTest::mouseClick(Form1->list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(Form1->list->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(Form1->list->selectedIndex(), 2);
    // The click and the double click together must open the song exactly once, with no "Play" of
    // their own.
    QCOMPARE(set.engine->calls, QStringList{"InputOpen /m/c.mp3"});
    QCOMPARE(captions().sad, QByteArray("/m/c.mp3"));
    QCOMPARE(captions().pre, QString("/m/b.mp3"));
    QCOMPARE(captions().posle, QString("NONE !"));
    QCOMPARE(harness::transport(), QString("play:off,off pause:on,on stop:on,on playing:1"));
}

void TestPlaylistWindow::addSongs()
{
    harness::WindowSet set("");
    Form1->AddSongs({"/m/x.mp3", "/m/y.mp3", "/m/z.mp3"});
    Form1->AddSongs({"/m/y.mp3"});   // a duplicate is added again
    QCOMPARE(Form1->list->items(), (Entries{"/m/x.mp3", "/m/y.mp3", "/m/z.mp3", "/m/y.mp3"}));
    QCOMPARE(Form1->list->selectedIndex(), -1);
    QVERIFY(set.engine->calls.isEmpty());
    QCOMPARE(captions().sad, kWelcome);
    QCOMPARE(captions().pre, QString());
    QCOMPARE(harness::slurp(set.listPath), QByteArray());   // written only at the close

    click(Form1->ImgBtn1);   // Previous with nothing selected: nothing
    QVERIFY(set.engine->calls.isEmpty());
    click(Form1->ImgBtn2);   // Next: the first added song
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/x.mp3"});

    // files dropped on the list are appended the same way
    QVERIFY(drop(Form1->list->viewport(), {QUrl::fromLocalFile("/m/dropped.mp3")}));
    QCOMPARE(Form1->list->itemText(4), QByteArray("/m/dropped.mp3"));
    QCOMPARE(Form1->list->selectedIndex(), 0);
}

// J opens the jump window on either window; words filter without regard to
// case or accents; Enter plays the one chosen.
void TestPlaylistWindow::jumpFiltersAndPlays()
{
    // The first name has an accented letter in UTF-8 and the second a plain "e", so one search
    // word has to find both. "mar" occurs in the first name and, in capitals, in the folder of the
    // last.
    harness::WindowSet set("/m/Caf\xc3\xa9 del Mar.mp3\r\n/m/cafe latte.mp3\r\n/m/Other.mp3\r\n/m/MAR/x.mp3\r\n");
    // The key goes to Form2, while the jump window is reached through Form1.
    QTest::keyClick(Form2, Qt::Key_J);
    JumpWindow* jump = Form1->jump();
    QVERIFY(jump && jump->isVisible());
    QCOMPARE(jump->matches(""), (QVector<int>{0, 1, 2, 3}));
    QCOMPARE(jump->matches("CAFE"), (QVector<int>{0, 1}));
    // The words are matched separately, in whatever order, and extra spaces do not count. Row 0
    // has both; row 1 lacks "mar" and row 3 lacks "café".
    QCOMPARE(jump->matches("  mar   café "), (QVector<int>{0}));
    QCOMPARE(jump->matches("nothing like it"), QVector<int>{});
    set.engine->calls.clear();
    QTest::keyClicks(jump->field(), "mar");
    QCOMPARE(jump->view()->model()->rowCount(), 2);
    // "mar" leaves rows 0 and 3 of the list. Down moves to the second match, so Return must be
    // translated from match 1 back to list row 3.
    QTest::keyClick(jump->field(), Qt::Key_Down);   // the second match
    QTest::keyClick(jump->field(), Qt::Key_Return);
    QVERIFY(!jump->isVisible());
    // Unlike a double click in the list, a jump also starts the song.
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen /m/MAR/x.mp3", "Play"}));
    // The same jump window is shown again, and its field must be empty, without the "mar" typed
    // before.
    Form1->listKeyDown(Qt::Key_J, Qt::NoModifier);
    QVERIFY(jump->isVisible());
    QCOMPARE(jump->field()->text(), QString());
    QTest::keyClick(jump->field(), Qt::Key_Escape);
    QVERIFY(!jump->isVisible());
}

// Six entries a..f. Clicks: "<row>" plain, "shift <row>", "ctrl <row>";
// keys: "delete", "up"/"down" with "alt-" or "shift-" before them.
void TestPlaylistWindow::selectionActs_data()
{
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("entries");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<int>("focus");
    QTest::newRow("shift range, Delete") << "1,shift 3" << "delete" << "aef" << QVector<int>{1} << 1;
    QTest::newRow("shift range upwards") << "4,shift 2" << "" << "abcdef" << QVector<int>{2, 3, 4} << 2;
    QTest::newRow("ctrl toggles, Delete") << "0,ctrl 2,ctrl 4,ctrl 2" << "delete" << "bcdf" << QVector<int>{0} << 0;
    QTest::newRow("ctrl+Delete") << "2" << "ctrl-delete" << "abdef" << QVector<int>{2} << 2;
    QTest::newRow("alt+Delete") << "5" << "alt-delete" << "abcde" << QVector<int>{4} << 4;
    QTest::newRow("ctrl+alt+shift+Delete, a range") << "1,shift 2" << "ctrl-alt-shift-delete" << "adef" << QVector<int>{1} << 1;
    QTest::newRow("delete the last rows") << "4,shift 5" << "delete" << "abcd" << QVector<int>{3} << 3;
    QTest::newRow("shift+down extends") << "1" << "shift-down,shift-down" << "abcdef" << QVector<int>{1, 2, 3} << 3;
    QTest::newRow("one row up") << "4" << "alt-up" << "abcedf" << QVector<int>{3} << 3;
    QTest::newRow("one row down to the end") << "3" << "alt-down,alt-down,alt-down" << "abcefd" << QVector<int>{5} << 5;
    QTest::newRow("a block up") << "2,shift 3" << "alt-up" << "acdbef" << QVector<int>{1, 2} << 2;
    QTest::newRow("a block at the top stays") << "0,shift 1" << "alt-up" << "abcdef" << QVector<int>{0, 1} << 1;
    QTest::newRow("scattered rows down, twice") << "1,ctrl 3" << "alt-down,alt-down" << "acebfd" << QVector<int>{3, 5} << 5;
    QTest::newRow("scattered, one at the end: stays") << "1,ctrl 5" << "alt-down" << "abcdef" << QVector<int>{1, 5} << 5;
    QTest::newRow("scattered rows up") << "5,ctrl 2" << "alt-up" << "acbdfe" << QVector<int>{1, 4} << 1;
}

void TestPlaylistWindow::selectionActs()
{
    QFETCH(QString, clicks);
    QFETCH(QString, keys);
    QFETCH(QString, entries);
    QFETCH(QVector<int>, selected);
    QFETCH(int, focus);
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n/m/d.mp3\r\n/m/e.mp3\r\n/m/f.mp3\r\n");
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TAdvListView* view = Form1->list;
    for (const QString& c : clicks.split(',', Qt::SkipEmptyParts)) {
        const QStringList w = c.split(' ');
        const Qt::KeyboardModifiers mods = w.size() == 1 ? Qt::NoModifier
                                           : w[0] == "shift" ? Qt::ShiftModifier
                                                             : Qt::ControlModifier;
        const QRect row = view->visualRect(view->model()->index(w.last().toInt(), 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, row.center());
    }
    view->setFocus();
    for (const QString& k : keys.split(',', Qt::SkipEmptyParts)) {
        QStringList held = k.split('-');
        const QString name = held.takeLast();
        Qt::KeyboardModifiers mods;
        for (const QString& m : held)
            mods |= m == "alt" ? Qt::AltModifier : m == "shift" ? Qt::ShiftModifier : Qt::ControlModifier;
        QTest::keyClick(view, name == "delete" ? Qt::Key_Delete : name == "up" ? Qt::Key_Up : Qt::Key_Down, mods);
    }
    QCoreApplication::processEvents();
    QString now;
    for (const QByteArray& e : view->items())
        now += QChar(e.at(3));
    QCOMPARE(now, entries);
    orlix::Playlist* list = Form2->core->playlist();
    QCOMPARE(list->selectedRows(), selected);
    QCOMPARE(list->selected(), focus);
    QCOMPARE(view->selectedRows(), selected);   // the view shows the list's selection
    QCOMPARE(view->selectedIndex(), focus);
}

// Many rows removed at once (the duplicates, with shuffle on; a run of
// rows) reach the view in one go, which then shows the list and its
// selection, also where no selected row went.
void TestPlaylistWindow::blockRemovalShownAtOnce()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/a.mp3\r\n/m/c.mp3\r\n/m/b.mp3\r\n/m/d.mp3\r\n/m/a.mp3\r\n");
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TAdvListView* view = Form1->list;
    orlix::Playlist* list = Form2->core->playlist();
    list->setShuffle(true);
    list->setSelection({3, 5}, 5);   // c and d
    QSignalSpy rowsRemoved(view->model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(view->model(), &QAbstractItemModel::modelReset);
    auto shown = [&] {
        QString now;
        for (const QByteArray& e : view->items())
            now += QChar(e.at(3));
        return now;
    };
    list->removeRows(orlix::duplicateRows(list->entries()));   // rows 2, 4 and 6
    QCoreApplication::processEvents();
    QCOMPARE(shown(), QString("abcd"));
    QCOMPARE(rowsRemoved.count() + reset.count(), 1);
    QCOMPARE(view->selectedRows(), (QVector<int>{2, 3}));
    QCOMPARE(view->selectedIndex(), 3);
    list->removeRows({1, 0});
    QCoreApplication::processEvents();
    QCOMPARE(shown(), QString("cd"));
    QCOMPARE(rowsRemoved.count() + reset.count(), 2);
    QCOMPARE(rowsRemoved.count(), 1);   // a run: one removal
    QCOMPARE(view->selectedRows(), (QVector<int>{0, 1}));
    QCOMPARE(view->selectedIndex(), 1);
}

// On a long list the view shows a burst of the list's moves once (songs
// handed over and played one by one): the last selection, in view.
void TestPlaylistWindow::longListShowsWhereTheFocusWent()
{
    QByteArray file;
    for (int i = 0; i < 6000; ++i)
        file += "/m/" + QByteArray::number(i) + ".mp3\r\n";
    harness::WindowSet set(file);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TAdvListView* view = Form1->list;
    orlix::Playlist* list = Form2->core->playlist();
    list->select(10);
    list->append({"/m/new.mp3"});
    list->select(5990);
    list->setSelection({3000, 5999}, 5999);
    QCoreApplication::processEvents();
    QCOMPARE(view->selectedRows(), (QVector<int>{3000, 5999}));
    QCOMPARE(view->selectedIndex(), 5999);
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->model()->index(5999, 0)).center()));
    list->removeRows({5999, 5998});   // the focus goes to the entry after it
    QCoreApplication::processEvents();
    QCOMPARE(view->selectedRows(), (QVector<int>{3000, 5998}));
    QCOMPARE(view->selectedIndex(), 5998);
    QVERIFY(view->viewport()->rect().contains(view->visualRect(view->model()->index(5998, 0)).center()));
}

// Rows dragged with the mouse move as one block; the song playing and the
// one queued after it follow.
void TestPlaylistWindow::dragMovesTheSelection()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n/m/d.mp3\r\n/m/e.mp3\r\n/m/f.mp3\r\n");
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TAdvListView* view = Form1->list;
    orlix::Playlist* list = Form2->core->playlist();
    auto rowRect = [&](int r) { return view->visualRect(view->model()->index(r, 0)); };
    auto names = [&] {
        QString s;
        for (const QByteArray& e : list->entries())
            s += QChar(e.at(3));
        return s;
    };
    Form2->transport->Open(2);   // c
    click(Form2->ImgBtn5);
    emit set.engine->OnNotifyInputEnding();   // d queued after it
    QCOMPARE(set.engine->calls.last(), QString("InputQueueNext /m/d.mp3"));

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowRect(3).center());
    // b and d, pressed on d, let go in the lower half of f: after f
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowRect(3).center());
    QTest::mouseMove(view->viewport(), rowRect(4).center());
    QCOMPARE(view->dropGap(), 5);   // shown between e and f while held
    const QPoint end = rowRect(5).center() + QPoint(0, 3);
    QTest::mouseMove(view->viewport(), end);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
    QCoreApplication::processEvents();
    QCOMPARE(names(), QString("acefbd"));
    QCOMPARE(list->selectedRows(), (QVector<int>{4, 5}));
    QCOMPARE(view->selectedRows(), (QVector<int>{4, 5}));
    QCOMPARE(view->dropGap(), -1);
    QCOMPARE(list->at(list->current()), QByteArray("/m/c.mp3"));
    QCOMPARE(set.engine->calls.last(), QString("InputQueueNext /m/e.mp3"));

    // A row not selected is taken alone; dropped above the first row.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, rowRect(3).center());   // f
    QTest::mouseMove(view->viewport(), rowRect(1).center());
    QTest::mouseMove(view->viewport(), rowRect(0).center() - QPoint(0, 3));
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, rowRect(0).center() - QPoint(0, 3));
    QCoreApplication::processEvents();
    QCOMPARE(names(), QString("facebd"));
    QCOMPARE(list->selectedRows(), QVector<int>{0});
    QVERIFY(!view->editing());
    // A click without a move still only selects.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowRect(4).center());
    QCOMPARE(names(), QString("facebd"));
    QCOMPARE(list->selectedRows(), QVector<int>{4});

    // Entries added inside a selected block are not selected, in the view
    // as in the list.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowRect(2).center());
    list->insert(3, {"/m/n.mp3"});
    QCoreApplication::processEvents();
    QCOMPARE(list->selectedRows(), (QVector<int>{2, 4, 5}));
    QCOMPARE(view->selectedRows(), list->selectedRows());
}

// Songs, folders and playlist files dropped from a file manager, on the
// list or on the player window, are added the same way; anything else is
// refused.
void TestPlaylistWindow::dropsFromAFileManager_data()
{
    QTest::addColumn<bool>("onPlayer");
    QTest::addColumn<QStringList>("names");   // "<dir>/": a folder made with what follows in it
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("songs of each kind on the list")
        << false << QStringList{"a.FLAC", "b.Opus", "notes.txt", "c.m4a", "list.M3U8"} << true
        << QStringList{"a.FLAC", "b.Opus", "c.m4a"};
    QTest::newRow("songs on the player") << true << QStringList{"x.mp3", "y.ogg"} << true << QStringList{"x.mp3", "y.ogg"};
    QTest::newRow("a folder on the player") << true << QStringList{"disc/", "disc/1.wav", "disc/2.txt"} << true
                                           << QStringList{"disc/1.wav"};
    QTest::newRow("nothing to play") << true << QStringList{"notes.txt", "cover.jpg"} << false << QStringList{};
}

void TestPlaylistWindow::dropsFromAFileManager()
{
    QFETCH(bool, onPlayer);
    QFETCH(QStringList, names);
    QFETCH(bool, taken);
    QFETCH(QStringList, added);
    harness::WindowSet set("");
    QTemporaryDir dir;
    QList<QUrl> urls;
    for (const QString& n : names) {
        if (n.endsWith('/'))
            QVERIFY(QDir().mkpath(dir.filePath(n)));
        else
            QVERIFY(QFile(dir.filePath(n)).open(QIODevice::WriteOnly));
        if (!n.contains('/') || n.endsWith('/'))
            urls << QUrl::fromLocalFile(dir.filePath(n.endsWith('/') ? n.chopped(1) : n));
    }
    urls << QUrl("ftp://example.com/far.mp3");   // no stream: never fetched
    QWidget* target = onPlayer ? static_cast<QWidget*>(Form2) : Form1->list->viewport();
    QCOMPARE(drop(target, urls), taken);
    QTRY_VERIFY(!Form1->adding());
    QStringList now;
    for (const QByteArray& e : Form1->list->items())
        now << QDir(dir.path()).relativeFilePath(QFile::decodeName(e));
    QCOMPARE(now, added);
}

// A station's address comes in as a link or a line of text dropped, or
// typed after "Add a location..." (the menu or Ctrl+L): added as given,
// and played when typed. Other schemes and broken addresses add nothing.
void TestPlaylistWindow::stationsDroppedOrTyped()
{
    harness::WindowSet set("/m/a.mp3\r\n");
    InstallContextMenus();
    orlix::Playlist* list = Form2->core->playlist();
    QVERIFY(drop(Form1->list->viewport(), {QUrl("http://radio.example/a%20b"), QUrl("ftp://radio.example/x")}));
    QCOMPARE(list->entries(), (QVector<QByteArray>{"/m/a.mp3", "http://radio.example/a%20b"}));
    QVERIFY(!drop(Form2, {QUrl("rtsp://radio.example/x")}));
    auto dropText = [](QWidget* target, const QString& text) {
        QMimeData mime;
        mime.setText(text);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    };
    QVERIFY(dropText(Form2, "  HTTPS://Radio.Example:8000/live\n"));
    QVERIFY(!dropText(Form2, "radio.example/live"));
    QVERIFY(!dropText(Form2, "http://radio.example/with space"));
    QCOMPARE(list->entries(), (QVector<QByteArray>{"/m/a.mp3", "http://radio.example/a%20b", "HTTPS://Radio.Example:8000/live"}));

    // typed: after the menu's entry, and after Ctrl+L on either window
    auto typeIn = [](const QString& text) {
        QInputDialog* ask = nullptr;
        QTRY_VERIFY((ask = Form2->findChild<QInputDialog*>("location")) || (ask = Form1->findChild<QInputDialog*>("location")));
        QCOMPARE(ask->windowTitle(), QString("Add a location"));
        ask->setTextValue(text);
        ask->accept();
        QTRY_VERIFY(!Form2->findChild<QInputDialog*>("location") && !Form1->findChild<QInputDialog*>("location"));
    };
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        for (QAction* a : menu->actions())
            if (a->text() == QString("Add a location…")) {
                QCOMPARE(a->shortcut(), QKeySequence("Ctrl+L"));
                a->trigger();
            }
        menu->close();
    });
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), Form2->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(Form2, &e);
    set.engine->take();
    typeIn(" http://radio.example:8000/stream.pls ");
    QCOMPARE(list->at(3), QByteArray("http://radio.example:8000/stream.pls"));   // an address, not a playlist read
    QCOMPARE(list->current(), 3);
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen http://radio.example:8000/stream.pls", "Play"}));
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        typeIn("file:///m/a.mp3");
        QCOMPARE(list->count(), 4);
        QCOMPARE(Form1->sad->caption(), QByteArray("NOT ADDED - ONLY HTTP:// AND HTTPS:// ADDRESSES ARE PLAYED"));
    }
}

// Entries shown as their paths (as at a first start), their file names or
// artist and title from the tags, read in the background; the choice is kept
// in the settings.
void TestPlaylistWindow::entriesShownAsAndKept()
{
    const QString conf = songs.filePath("shown.conf");
    QFile::remove(conf);
    orlix::settings::setLocation(conf);
    const Entries entries{QFile::encodeName(tagged), sortable[2], QFile::encodeName(untagged), "/m/gone.mp3"};
    QByteArray file;
    for (const QByteArray& e : entries)
        file += e + "\r\n";
    std::optional<harness::WindowSet> set;
    set.emplace(file);
    std::unique_ptr<orlix::Session> session = StartSession(false);
    QCOMPARE(Form1->EntriesShownAs(), EntryText::Path);   // no setting: paths
    auto shown = [] {
        QStringList out;
        for (int r = 0; r < Form1->list->count(); ++r)
            out << Form1->list->model()->index(r, 0).data().toString();
        return out;
    };
    QStringList paths;
    for (const QByteArray& e : entries)
        paths << QFile::decodeName(e);
    QCOMPARE(shown(), paths);
    Form1->ShowEntriesAs(EntryText::FileName);
    QCOMPARE(shown(), (QStringList{"tagged.mp3.mp3", "s3.mp3", "untagged.mp3.mp3", "gone.mp3"}));
    Form1->ShowEntriesAs(EntryText::Tags);
    QTRY_COMPARE(shown(), (QStringList{"The Artist - A Title", "Bob - Bravo", "untagged.mp3.mp3", "gone.mp3"}));
    QCOMPARE(Form1->list->itemText(0), entries[0]);   // the entry itself is still the path
    session->close();
    session.reset();
    QVERIFY(harness::slurp(conf).contains("entries=2"));

    // Read back at the next start.
    set.reset();
    set.emplace(file);
    session = StartSession(false);
    QCOMPARE(Form1->EntriesShownAs(), EntryText::Tags);
    session->close();
    session.reset();
    orlix::settings::setLocation(QString());
}

// Sorted by the tags once they are read: the whole list, or the selected
// rows among their places; the song opened follows its entry.
void TestPlaylistWindow::sortByTags_data()
{
    QTest::addColumn<bool>("byArtist");
    QTest::addColumn<QVector<int>>("selected");
    QTest::addColumn<QVector<int>>("order");   // of the four songs, by their rows before
    QTest::newRow("by title") << false << QVector<int>{} << QVector<int>{1, 2, 0, 3};
    QTest::newRow("by artist, equal ones as they were") << true << QVector<int>{} << QVector<int>{0, 2, 1, 3};
    QTest::newRow("the selected by title") << false << QVector<int>{0, 1} << QVector<int>{1, 0, 2, 3};
    QTest::newRow("the selected by artist") << true << QVector<int>{1, 2, 3} << QVector<int>{0, 2, 1, 3};
}

void TestPlaylistWindow::sortByTags()
{
    QFETCH(bool, byArtist);
    QFETCH(QVector<int>, selected);
    QFETCH(QVector<int>, order);
    QByteArray file;
    for (const QByteArray& e : sortable)
        file += e + "\r\n";
    harness::WindowSet set(file);
    orlix::Playlist* list = Form2->core->playlist();
    Form2->transport->Open(0);
    list->setSelection(selected, selected.isEmpty() ? -1 : selected.first());
    Form1->SortByTags(byArtist, !selected.isEmpty());
    Entries expected;
    for (int r : order)
        expected << sortable[r];
    QTRY_COMPARE(list->entries(), expected);
    QCOMPARE(list->at(list->current()), sortable[0]);
    QCOMPARE(list->selectedCount(), int(selected.size()));
}

// While the jump window is open the list changes under it: its words follow
// each edit, what it shows is filtered again a moment later, and titles and
// artists read from the tags match too.
// A list long enough to be sorted and indexed on threads of their own:
// the orders are the ones found at once for a short list, the song playing
// and the selected entries go with their rows, an edit made while a sort
// runs is sorted too, and the jump window matches and follows edits before
// and after its words are in.
void TestPlaylistWindow::longListsSortedAndIndexedApart()
{
    QByteArray file;
    for (int i = 0; i < 6000; ++i)
        file += "/m/Artist " + QByteArray::number(i % 97) + "/" + QByteArray::number((i * 7919) % 6000)
                + (i == 10 ? " Caf\xc3\xa9 special.mp3\r\n" : " song.mp3\r\n");
    harness::WindowSet set(file);
    orlix::Playlist* list = Form2->core->playlist();
    Form2->transport->Open(3);
    const QByteArray playing = list->at(3);
    list->setSelection({1, 7, 4000}, 7);
    const Entries picked{list->at(1), list->at(7), list->at(4000)};
    auto selectedEntries = [&] {
        Entries out;
        for (int r : list->selectedRows())
            out << list->at(r);
        std::sort(out.begin(), out.end());
        return out;
    };
    Entries pickedSorted = picked;
    std::sort(pickedSorted.begin(), pickedSorted.end());

    Form1->SortBy(orlix::SortKey::FileName);
    list->append({"/m/late/0 added while sorting.mp3"});
    Entries all = list->entries();
    Entries expected;
    for (int r : orlix::sortedOrder(all, orlix::SortKey::FileName))
        expected << all[r];
    QTRY_COMPARE(list->entries(), expected);
    QCOMPARE(list->at(list->current()), playing);
    QCOMPARE(selectedEntries(), pickedSorted);
    QCOMPARE(list->at(list->selected()), picked[1]);

    // The selected rows only, among their places; then by title (no tags:
    // the file names).
    list->setSelection({0, 1, 2, 5999}, 0);
    Entries before = list->entries();
    Form1->SortBy(orlix::SortKey::Reverse, true);
    expected = before;
    std::swap(expected[0], expected[5999]);
    std::swap(expected[1], expected[2]);
    QTRY_COMPARE(list->entries(), expected);
    Form1->SortByTags(false);
    QVector<QString> names;
    for (const QByteArray& e : list->entries())
        names << QFile::decodeName(e.mid(e.lastIndexOf('/') + 1));
    all = list->entries();
    expected.clear();
    for (int r : orlix::sortedByText(names))
        expected << all[r];
    QTRY_COMPARE_WITH_TIMEOUT(list->entries(), expected, 20000);
    QCOMPARE(list->at(list->current()), playing);

    Form1->ShowJump();
    JumpWindow* jump = Form1->jump();
    auto rowsWith = [&](const QByteArray& word) {
        QVector<int> rows;
        for (int r = 0; r < list->count(); ++r)
            if (list->at(r).toLower().contains(word))
                rows << r;
        return rows;
    };
    QCOMPARE(jump->matches("SPECIAL cafe"), rowsWith("special"));   // before its words are in
    list->insert(0, {"/m/new/Special two.mp3"});
    list->remove(list->count() - 1);
    list->move(1, 3000);
    Form1->SortBy(orlix::SortKey::Reverse);
    QTRY_COMPARE(list->at(list->count() - 1), QByteArray("/m/new/Special two.mp3"));
    QTest::keyClicks(jump->field(), "special");
    QTRY_COMPARE(jump->view()->model()->rowCount(), 2);
    QCOMPARE(jump->matches("special"), rowsWith("special"));
    QCOMPARE(jump->matches("caf\xc3\xa9 SPECIAL"), rowsWith("caf\xc3\xa9"));
    QCOMPARE(jump->matches("song"), rowsWith("song"));
}

void TestPlaylistWindow::jumpFollowsEditsAndTags()
{
    harness::WindowSet set("/m/mar a.mp3\r\n/m/other.mp3\r\n/m/mar b.mp3\r\n");
    orlix::Playlist* list = Form2->core->playlist();
    Form1->ShowJump();
    JumpWindow* jump = Form1->jump();
    QTest::keyClicks(jump->field(), "mar");
    QCOMPARE(jump->view()->model()->rowCount(), 2);
    list->insert(0, {"/m/MAR c.mp3"});
    list->remove(2);   // other
    list->move(0, 2);
    list->append({"/m/x.mp3", "/m/Mär d.mp3"});
    QCOMPARE(jump->matches("mar"), (QVector<int>{0, 1, 2, 4}));
    QCOMPARE(jump->matches("c"), (QVector<int>{2}));
    QTRY_COMPARE(jump->view()->model()->rowCount(), 4);
    QCOMPARE(jump->view()->model()->index(1, 0).data().toString(), QString("2. /m/mar b.mp3"));

    list->append(sortable);
    QCOMPARE(jump->matches("alpha"), QVector<int>{});   // not read yet
    bool read = false;
    Form1->tags()->whenRead(sortable, [&] { read = true; });
    QTRY_VERIFY(read);
    QCOMPARE(jump->matches("alpha zed"), QVector<int>{6});
    QCOMPARE(jump->matches("bob"), (QVector<int>{5, 7}));
    QCOMPARE(jump->matches("bob s3"), QVector<int>{7});   // words from the path and the tags
    list->removeRows({5, 2, 0});   // mar a, MAR c and s1 at once
    QCOMPARE(jump->matches("mar"), (QVector<int>{0, 2}));
    QCOMPARE(jump->matches("alpha zed"), QVector<int>{3});
    QCOMPARE(jump->matches("bob"), QVector<int>{4});
    QTRY_COMPARE(jump->view()->model()->rowCount(), 2);
}

// The right-click menu holds what has no button; its entries act on the core.
void TestPlaylistWindow::menuOnRightClick()
{
    harness::WindowSet set("/m/b.mp3\r\n/m/a.mp3\r\n/m/b.mp3\r\n");
    InstallContextMenus();
    auto choose = [](QWidget* window, const QStringList& path) {
        QTimer::singleShot(0, [path] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (int i = 0; i < path.size(); ++i) {
                QAction* found = nullptr;
                for (QAction* a : menu->actions())
                    if (a->text() == path[i])
                        found = a;
                QVERIFY2(found, qPrintable(path[i]));
                if (i + 1 < path.size()) {
                    menu = found->menu();
                    continue;
                }
                found->trigger();
            }
            qobject_cast<QMenu*>(QApplication::activePopupWidget())->close();
        });
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 20), window->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(window, &e);
    };
    orlix::Playlist* list = Form2->core->playlist();
    choose(Form2, {"Shuffle"});
    QVERIFY(list->shuffle());
    choose(Form1, {"Repeat (R)", "This song"});
    QCOMPARE(list->repeat(), orlix::Repeat::One);
    choose(Form1, {"Remove duplicates"});
    QCOMPARE(list->entries(), (QVector<QByteArray>{"/m/b.mp3", "/m/a.mp3"}));
    choose(Form2, {"Sort the list", "By path"});
    QCOMPARE(list->entries(), (QVector<QByteArray>{"/m/a.mp3", "/m/b.mp3"}));
    list->append({"/m/d.mp3", "/m/c.mp3"});
    list->setSelection({0, 2}, 0);   // a and d
    choose(Form1->list->viewport(), {"Sort the selected", "Reverse"});   // a right-click on the rows
    QCOMPARE(list->entries(), (QVector<QByteArray>{"/m/d.mp3", "/m/b.mp3", "/m/a.mp3", "/m/c.mp3"}));
    choose(Form1, {"Show entries as", "File name"});
    QCOMPARE(Form1->EntriesShownAs(), EntryText::FileName);
    QCOMPARE(Form1->list->model()->index(0, 0).data().toString(), QString("d.mp3"));
    choose(Form2, {"Mixer"});
    QVERIFY(Form3->isVisible());
}

// Saved as .m3u8 with titles from the tags, read back as the same entries.
void TestPlaylistWindow::savedAsM3u8AndReadBack()
{
    QTemporaryDir dir;
    const QVector<QByteArray> entries{QFile::encodeName(tagged), QFile::encodeName(untagged), "/m/caf\xe9.mp3"};
    QByteArray file;
    for (const QByteArray& e : entries)
        file += e + "\r\n";
    harness::WindowSet set(file);
    // Off this thread, from the songs' facts: the caption tells how it went.
    const QByteArray path = QFile::encodeName(dir.filePath("saved.m3u8"));
    Form1->SaveAsM3u8(path);
    QVERIFY(captions().sad.startsWith("Saving the list..."));
    QTRY_COMPARE(captions().sad, QByteArray("List saved: 3 songs"));
    const QByteArray text = harness::slurp(dir.filePath("saved.m3u8"));
    QVERIFY2(text.startsWith("#EXTM3U\n#EXTINF:1,The Artist - A Title\n"), text.constData());
    QVERIFY2(text.contains("#EXTINF:1,untagged.mp3"), text.constData());   // no tags: the file name
    QStringList notes;
    QCOMPARE(orlix::adding::readPlaylistFile(path, &notes), entries);

    // A place it cannot be written: said with the system's reason.
    Form1->SaveAsM3u8("/proc/no-such-folder/saved.m3u8");
    QTRY_VERIFY(captions().sad.startsWith("CANNOT SAVE THE LIST - "));
    QVERIFY2(captions().sad.contains("NO SUCH FILE OR DIRECTORY"), captions().sad.constData());
}

// Other players read no track of a sheet in an M3U: a run of one sheet's
// tracks is written as the sheet, once, with the album and their lengths.
void TestPlaylistWindow::sheetTracksSavedAsTheirSheet()
{
    auto track = [](const char* album, qint64 ms) {
        auto f = std::make_shared<orlix::SongFacts>();
        f->tags.album = QString::fromUtf8(album);
        f->tags.artist = QStringLiteral("Band");
        f->tags.title = QStringLiteral("T");
        f->tags.titleFromTag = true;
        f->tags.lengthMs = ms;
        return orlix::FactsPtr(f);
    };
    const QVector<orlix::Entry> records{{"cue:/m/a.cue#1", track("Rec", 60000)}, {"cue:/m/a.cue#2", track("Rec", 30000)},
                                        {"/m/s.mp3", nullptr},                  {"cue:/m/x.flac#2", track("", 5000)},
                                        {"cue:/m/a.cue#3", nullptr}};
    QCOMPARE(orlix::playlistexport::m3u8(records),
             QByteArray("#EXTM3U\n#EXTINF:90,Band - Rec\n/m/a.cue\n#EXTINF:-1,s.mp3\n/m/s.mp3\n"
                        "#EXTINF:5,x.flac\n/m/x.flac\n#EXTINF:-1,a.cue\n/m/a.cue\n"));
}

// "Remove missing files" looks at the files on a thread of its own: the
// windows go on meanwhile, and an edit made meanwhile is looked at too.
void TestPlaylistWindow::removeMissingOffTheWindowsThread()
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("pipe.mp3"));
    QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
    const QByteArray kept[] = {QFile::encodeName(tagged), QFile::encodeName(untagged)};
    harness::WindowSet set(kept[0] + "\r\n/m/gone.mp3\r\n" + fifo + "\r\n" + QFile::encodeName(dir.path()) + "\r\n"
                           + kept[1] + "\r\nhttp://radio.example/live\r\n");
    orlix::Playlist* list = Form2->core->playlist();
    Form1->RemoveMissing();
    QCOMPARE(list->count(), 6);   // nothing looked at here
    list->append({"/m/also-gone.mp3"});
    // a station is no file, and never missing
    QTRY_COMPARE(list->entries(), (QVector<QByteArray>{kept[0], kept[1], "http://radio.example/live"}));
}

void TestPlaylistWindow::openDialogSettings()
{
    harness::WindowSet set("");
    std::unique_ptr<QFileDialog> dialog(Form1->CreateOpenDialog());
    QCOMPARE(dialog->windowTitle(), QString("Select Song(s)..."));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->defaultSuffix(), QString("mp3"));
    QCOMPARE(dialog->nameFilters().size(), 2);
    QVERIFY(dialog->nameFilters().first().startsWith("Songs and playlists ("));
    QCOMPARE(dialog->nameFilters().last(), QString("All files (*)"));
    QCOMPARE(dialog->directory().absolutePath(), QDir(TForm1::InitialFolder()).absolutePath());
    QVERIFY(QFileInfo(TForm1::InitialFolder()).isDir());

    // Songs of every kind and playlists show whatever the case of their
    // names, beside the folders; ADTS .aac, which does not play, does not.
    QTemporaryDir folder;
    const QStringList shown{"a.mp3", "B.MP3", "c.Mp3", "d.FLAC", "e.Opus", "f.oga", "g.AIFF", "h.M4A",
                            "list.M3U", "list.m3u8", "list.Pls", "sub"};
    for (const char* name : {"a.mp3", "B.MP3", "c.Mp3", "d.FLAC", "e.Opus", "f.oga", "g.AIFF", "h.M4A", "i.aac",
                             "list.M3U", "list.m3u8", "list.Pls", "notes.txt", "cover.jpg"})
        QVERIFY(QFile(folder.filePath(name)).open(QIODevice::WriteOnly));
    QVERIFY(QDir(folder.path()).mkdir("sub"));
    dialog->setDirectory(folder.path());
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    QVERIFY(view);
    QTRY_COMPARE(view->model()->rowCount(view->rootIndex()), int(shown.size()));

    // A folder chosen with Open is taken, not opened.
    const QModelIndexList sub = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                     Qt::DisplayRole, "sub", 1, Qt::MatchExactly);
    QCOMPARE(sub.size(), 1);
    view->selectionModel()->select(sub.first(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
    QVERIFY(buttons && buttons->button(QDialogButtonBox::Open));
    QVERIFY(buttons->button(QDialogButtonBox::Open)->isEnabled());
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{folder.filePath("sub")});

    // A folder's name typed and entered opens it instead.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(name);
    name->setFocus();
    name->setText("sub");
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(folder.filePath("sub")).absolutePath());
}

// A folder or a playlist file is read in the background: its songs come
// in batches, the first plays when asked, the caption shows the count, and
// Esc stops it with what was found kept.
void TestPlaylistWindow::addFoldersInTheBackground()
{
    harness::WindowSet set("/m/first.mp3\r\n");
    QTemporaryDir music;
    for (const char* name : {"disc 10/a.mp3", "disc 2/b.mp3", "disc 2/c.mp3"}) {
        QDir().mkpath(QFileInfo(music.filePath(name)).path());
        QVERIFY(QFile(music.filePath(name)).open(QIODevice::WriteOnly));
    }
    QFile list(music.filePath("mix.m3u"));
    QVERIFY(list.open(QIODevice::WriteOnly) && list.write("#EXTM3U\ndisc 2/c.mp3\nhttp://radio.example/x\n") > 0);
    list.close();
    const QByteArray root = QFile::encodeName(music.path());
    set.engine->calls.clear();
    Form1->AddSongs({root, root + "/mix.m3u"}, true);
    QVERIFY(Form1->adding());
    QVERIFY(Form1->sad->caption().startsWith("Adding songs..."));
    QTRY_VERIFY(!Form1->adding());
    QCOMPARE(Form1->list->items(), (Entries{"/m/first.mp3", root + "/disc 2/b.mp3", root + "/disc 2/c.mp3",
                                           root + "/disc 10/a.mp3", root + "/disc 2/c.mp3", "http://radio.example/x"}));
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen " + QString::fromUtf8(root) + "/disc 2/b.mp3", "Play"}));
    QCOMPARE(Form1->sad->caption(), root + "/disc 2/b.mp3");   // the song's caption again

    QTemporaryDir many;
    for (int f = 0; f < 200; ++f) {
        QDir().mkpath(many.filePath(QString::number(f)));
        for (int s = 0; s < 20; ++s)
            QFile(many.filePath(QString("%1/%2.mp3").arg(f).arg(s))).open(QIODevice::WriteOnly);
    }
    const int before = Form1->list->count();
    Form1->AddSongs({QFile::encodeName(many.path())});
    Form1->listKeyDown(Qt::Key_Escape, Qt::NoModifier);
    QTRY_VERIFY(!Form1->adding());
    QVERIFY(Form1->list->count() - before < 4000);

    // A batch found at once (a long playlist file) goes into the list a
    // part at a time, in order, with the event loop between the parts;
    // the add ends once the last is in.
    QFile longList(music.filePath("long.m3u"));
    QVERIFY(longList.open(QIODevice::WriteOnly));
    for (int i = 0; i < 25000; ++i)
        longList.write(i % 2 ? "disc 2/b.mp3\n" : "disc 2/c.mp3\n");
    longList.close();
    const int had = Form1->list->count();
    orlix::Playlist* core = Form2->core->playlist();
    QVector<int> parts;
    int passes = 0, lastPass = -1;
    QTimer pass;
    connect(&pass, &QTimer::timeout, [&] { ++passes; });
    pass.start(0);
    connect(core, &orlix::Playlist::inserted, &pass, [&](int, int n) {
        QVERIFY(passes > lastPass);   // another pass than the part before
        lastPass = passes;
        parts << n;
    });
    Form1->AddSongs({root + "/long.m3u"});
    QTRY_VERIFY(!Form1->adding());
    QCOMPARE(Form1->list->count(), had + 25000);
    QCOMPARE(std::accumulate(parts.begin(), parts.end(), 0), 25000);
    QVERIFY(*std::max_element(parts.begin(), parts.end()) <= 10000);
    QCOMPARE(core->at(had), root + "/disc 2/c.mp3");
    QCOMPARE(core->at(had + 24999), root + "/disc 2/b.mp3");
}

// An add stops where the list is full, by entries or by the bytes of its
// file, whatever the way in; it says so, and the saved list reads back
// whole. The bounds are lowered to reach them quickly.
void TestPlaylistWindow::addsStopAtTheListsBounds_data()
{
    const qint64 roomy = qint64(1) << 30;
    QTest::addColumn<qsizetype>("maxEntries");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<QByteArray>("kind");   // "m3u", "folder" or "songs": what is added
    QTest::addColumn<int>("given");         // entries the add holds
    QTest::addColumn<int>("kept");          // entries in the list after it (with the one it had); -1: by the bytes
    QTest::newRow("m3u beyond the entries") << qsizetype(1000) << roomy << QByteArray("m3u") << 1500 << 1000;
    QTest::newRow("m3u of long paths beyond the bytes") << qsizetype(1000) << qint64(100000) << QByteArray("m3u")
                                                        << 1500 << -1;
    QTest::newRow("folder beyond the entries") << qsizetype(50) << roomy << QByteArray("folder") << 80 << 50;
    QTest::newRow("folder beyond the bytes") << qsizetype(1000) << qint64(5000) << QByteArray("folder") << 80 << -1;
    QTest::newRow("songs beyond the entries") << qsizetype(3) << roomy << QByteArray("songs") << 5 << 3;
    QTest::newRow("m3u within them") << qsizetype(1000) << roomy << QByteArray("m3u") << 999 << 1000;
}

void TestPlaylistWindow::addsStopAtTheListsBounds()
{
    QFETCH(qsizetype, maxEntries);
    QFETCH(qint64, maxBytes);
    QFETCH(QByteArray, kind);
    QFETCH(int, given);
    QFETCH(int, kept);
    const orlix::ListBounds real = orlix::listBounds();
    orlix::listBounds() = {maxEntries, maxBytes};
    auto restore = qScopeGuard([&] { orlix::listBounds() = real; });

    harness::WindowSet set("/m/first.mp3\r\n");
    QTemporaryDir music;
    const QString folder = music.filePath(QString(200, 'f'));   // long paths
    QVERIFY(QDir().mkpath(folder));
    const QByteArray root = QFile::encodeName(folder);
    auto song = [&](int i) { return root + '/' + QByteArray::number(i + 1000) + ".mp3"; };
    QVector<QByteArray> paths;
    if (kind == "m3u") {
        QByteArray m3u = "#EXTM3U\n";
        for (int i = 0; i < given; ++i)
            m3u += "#EXTINF:1,Song " + QByteArray::number(i) + "\n" + QByteArray::number(i + 1000) + ".mp3\n";
        QVERIFY(harness::put(folder + "/list.m3u", m3u));
        paths = {root + "/list.m3u"};
    } else if (kind == "folder") {
        for (int i = 0; i < given; ++i)
            QVERIFY(harness::put(QFile::decodeName(song(i)), {}));
        paths = {root};
    } else {
        for (int i = 0; i < given; ++i)
            paths << song(i);
    }
    const bool full = kept < 0 || kept < given + 1;
    if (full)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the playlist is full .*left out"));
    Form1->AddSongs(paths);
    QTRY_VERIFY(!Form1->adding());
    const Entries got = Form1->list->items();
    const qint64 bytes = orlix::playlistfile::serialize(got).size();
    if (kept >= 0)
        QCOMPARE(got.size(), kept);
    else   // the first that did not fit ended the add
        QVERIFY2(bytes <= maxBytes && bytes + song(given).size() + 2 > maxBytes, qPrintable(QString::number(bytes)));
    QCOMPARE(got.first(), QByteArray("/m/first.mp3"));
    for (int i = 1; i < got.size(); ++i)
        QCOMPARE(got.at(i), song(i - 1));   // in order, none passed over
    QCOMPARE(Form1->sad->caption().startsWith("Playlist full: " + QByteArray::number(got.size()) + " songs"), full);

    Form2->SavePlaylist();
    QCOMPARE(QFileInfo(set.listPath).size(), bytes);
    Entries back;
    bool complete = false;
    QVERIFY(orlix::playlistfile::read(set.listPath, &back, &complete));
    QVERIFY(complete);
    QCOMPARE(back, got);
}

// Hiding the list window and showing it again must keep the selection, the captions and the
// transport state, and must not call the engine.
void TestPlaylistWindow::hideAndShowKeepsState()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n");
    Form2->show();
    click(Form2->ImgBtn7);
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Moves to the second song, so the state to be kept differs from the one at start-up.
    click(Form1->ImgBtn2);
    click(Form1->ImgBtn3);
    set.engine->calls.clear();
    QTest::mouseClick(Form1->GlowLabel7, Qt::LeftButton);
    QVERIFY(!Form1->isVisible());
    click(Form2->ImgBtn7);
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->list->selectedIndex(), 1);
    QCOMPARE(captions().sad, QByteArray("/m/b.mp3"));
    QVERIFY(set.engine->calls.isEmpty());
    QCOMPARE(harness::transport(), QString("play:off,off pause:on,on stop:on,on playing:1"));
}

// Tagged file: title and artist, and the format; untagged: the path, format
// kept; missing file: both kept.
void TestPlaylistWindow::songCaptions()
{
    const QByteArray missing = QFile::encodeName(songs.filePath("gone.mp3"));
    harness::WindowSet set(QFile::encodeName(tagged) + "\r\n" + QFile::encodeName(untagged) + "\r\n" + missing + "\r\n");
    const QByteArray format = "MPEG 1.0 Layer III   Stereo  ";
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("A Title - The Artist"));
    QCOMPARE(Form2->scrol2->caption(), format);

    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QFile::encodeName(untagged));
    QCOMPARE(Form2->scrol2->caption(), format);

    emit set.engine->OnNotifyInputStreamInfo(1, 3, 128, 44100, 0);
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QFile::encodeName(untagged));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Mpeg 1 Layer 3 - 128 KBps 44100 Hz"));
    QCOMPARE(captions().sad, missing);
    QCOMPARE(captions().pre, untagged);
    QCOMPARE(captions().posle, QString("NONE !"));
    QCOMPARE(set.engine->calls.last(), "InputOpen " + QString::fromLocal8Bit(missing));

    // an empty entry is not read: it counts as untagged
    Form1->AddSongs({""});
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray(""));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Mpeg 1 Layer 3 - 128 KBps 44100 Hz"));
    QCOMPARE(set.engine->calls.last(), QString("InputOpen "));
}

// A song whose reading stopped the player once: the start opens the entry
// after it; opened by hand, its caption says why nothing of it is shown,
// and so does its row.
void TestPlaylistWindow::skippedSongs()
{
    QTemporaryDir folder;
    QVERIFY(harness::put(folder.filePath(QLatin1String(orlix::readingmark::kSkippedFile)),
                         QFile::encodeName(tagged) + "\n"));
    orlix::readingmark::start(folder.path());
    {
        harness::WindowSet set(QFile::encodeName(tagged) + "\r\n" + QFile::encodeName(untagged) + "\r\n");
        QCOMPARE(set.engine->calls, QStringList{"InputOpen " + untagged});
        QCOMPARE(Form1->list->selectedIndex(), 1);
        QVERIFY(harness::songRead());
        QCOMPARE(Form2->scrol1->caption(), QFile::encodeName(untagged));
        const QAbstractItemModel* rows = Form1->list->model();
        QCOMPARE(rows->index(0, 0).data(Qt::ToolTipRole).toString(), QString(orlix::readingmark::kSkippedCaption));
        QVERIFY(rows->index(1, 0).data(Qt::ToolTipRole).isNull());
        click(Form1->ImgBtn1);   // previous: opened on purpose
        QCOMPARE(set.engine->calls.last(), "InputOpen " + tagged);
        QVERIFY(harness::songRead());
        QCOMPARE(Form2->scrol1->caption(), QByteArray(orlix::readingmark::kSkippedCaption));
    }
    orlix::readingmark::start(QString());
}

// The engine's stream line for a song opened while playing comes before
// the song is read: the ID3v1 format line read after it does not take its
// place.
void TestPlaylistWindow::engineStreamLineStays()
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh.mp3");
    QVERIFY(QFile::copy(tagged, fresh));
    harness::WindowSet set(QFile::encodeName(untagged) + "\r\n" + QFile::encodeName(fresh) + "\r\n");
    QVERIFY(harness::songRead());
    click(Form2->ImgBtn5);
    click(Form1->ImgBtn2);
    emit set.engine->OnNotifyInputStreamInfo(1, 3, 160, 48000, 0);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("A Title - The Artist"));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Mpeg 1 Layer 3 - 160 KBps 48000 Hz"));
}

// A song that cannot be played is named where the user looks: opened by
// hand, in the player's caption; passed over as the list plays on, in the
// list's caption while the song after it plays, and the bars let go of it.
void TestPlaylistWindow::cannotPlayIsSaid()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n/m/d.mp3\r\n");
    click(Form2->ImgBtn5);
    Form2->left->setPosition(50);
    emit set.engine->OnNotifyPlayerState(orlix::EngineState::Ended);   // a ended: b opens, and fails
    emit set.engine->OnNotifyInputError("/m/b.mp3", "no such file");
    QCOMPARE(set.engine->calls.filter("InputOpen").last(), QString("InputOpen /m/c.mp3"));
    QCOMPARE(captions().sad, QByteArray("CANNOT PLAY - NO SUCH FILE: b.mp3"));
    QCOMPARE(Form2->left->position(), 0);
    QVERIFY(harness::songRead());
    QCOMPARE(captions().sad, QByteArray("CANNOT PLAY - NO SUCH FILE: b.mp3"));   // not the song's reading

    click(Form1->ImgBtn2);   // d, by hand
    emit set.engine->OnNotifyInputError("/m/d.mp3", "not an audio file");
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("CANNOT PLAY - NOT AN AUDIO FILE: d.mp3"));
    QCOMPARE(captions().sad, QByteArray("/m/d.mp3"));
}

// A file with only an ID3v2 tag shows "Title - Artist" from it; beside an
// ID3v1 tag, the richer tag's title wins over the 30-byte copy (long,
// or beyond Latin-1); an ID3v1 tag alone is read as Latin-1.
void TestPlaylistWindow::id3v2Captions()
{
    const QString v2only = orlixtest::makeMp3(songs.path(), "v2only", 1,
                                              {"-b", "128", "--id3v2-only", "--tt", "Grüße", "--ta", "Mötley"});
    const QByteArray v2tag = orlixtest::id3::tag(3, orlixtest::id3::frame(3, "TIT2", orlixtest::id3::latin1("Newer")));
    const QString both = songs.filePath("both.mp3");
    QVERIFY(harness::put(both, v2tag + orlixtest::readFile(tagged)));
    const QString bare = songs.filePath("bare.mp3");
    QVERIFY(harness::put(bare, v2tag.left(12)));   // a tag that ends at once
    const QString longer = orlixtest::makeMp3(songs.path(), "longer", 1,
        {"-b", "128", "--add-id3v2", "--tt", "A Very Long Title That Goes Beyond Thirty Characters", "--ta", "½ ♪ Ансамбль"});
    // An ID3v1 tag alone, its bytes Latin-1: "Über" by "Café".
    auto field = [](const QByteArray& b, int n) { return b + QByteArray(n - b.size(), '\0'); };
    const QString latin = songs.filePath("latin.mp3");
    QVERIFY(harness::put(latin, orlixtest::readFile(untagged) + "TAG" + field("\xdc" "ber", 30) + field("Caf\xe9", 30)
                                    + field("", 30) + "1999" + field("", 30) + '\x0c'));

    harness::WindowSet set(QFile::encodeName(v2only) + "\r\n" + QFile::encodeName(both) + "\r\n" +
                           QFile::encodeName(bare) + "\r\n" + QFile::encodeName(longer) + "\r\n" +
                           QFile::encodeName(latin) + "\r\n");
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QString("Grüße - Mötley").toUtf8());
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("Newer - The Artist"));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("MPEG 1.0 Layer III   Stereo  "));
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QFile::encodeName(bare));
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QString("A Very Long Title That Goes Beyond Thirty Characters - ½ ♪ Ансамбль").toUtf8());
    click(Form2->ImgBtn4);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QString("Über - Café").toUtf8());
}

// A path that is not UTF-8 reaches the file reader and list.txt unchanged.
void TestPlaylistWindow::bytesSurviveLoadOpenAndSave()
{
    const QByteArray odd = QFile::encodeName(songs.path()) + "/m\xe9lodie \xff.mp3";
    {
        QFile from(tagged);
        QVERIFY(from.open(QIODevice::ReadOnly));
        const QByteArray data = from.readAll();
        const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, data.constData(), size_t(data.size())), ssize_t(data.size()));
        ::close(fd);
    }
    const QByteArray file = odd + "\r\n/m/plain.mp3\r\n";
    harness::WindowSet set(file);
    QCOMPARE(Form1->list->itemText(0), odd);
    QCOMPARE(Form1->sad->caption(), odd);
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("A Title - The Artist"));
    Form1->list->selectItem(1);
    Form2->SavePlaylist();
    QCOMPARE(harness::slurp(set.listPath), file);
    QCOMPARE(Form1->list->selectedIndex(), 0);
    ::unlink(odd.constData());
}

// A list saved by a Linux text editor plays, and is written back with CR LF.
void TestPlaylistWindow::linuxLineEndsReadAndSavedWithCrLf()
{
    harness::WindowSet set(QFile::encodeName(tagged) + "\n" + QFile::encodeName(untagged) + "\n\n/m/c.mp3");
    QCOMPARE(Form1->list->count(), 4);
    QCOMPARE(set.engine->calls, QStringList{"InputOpen " + tagged});
    QVERIFY(harness::songRead());
    QCOMPARE(Form2->scrol1->caption(), QByteArray("A Title - The Artist"));
    Form2->SavePlaylist();
    QCOMPARE(harness::slurp(set.listPath),
             QFile::encodeName(tagged) + "\r\n" + QFile::encodeName(untagged) + "\r\n\r\n/m/c.mp3\r\n");
}

// A click on the row already selected opens an edit; Delete there empties
// the edit's text, as in any text field; committing that empty text keeps
// the entry's path, so no blank line reaches list.txt.
void TestPlaylistWindow::deleteInAnEditKeepsTheEntry()
{
    const QByteArray file = "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n";
    harness::WindowSet set(file);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    TAdvListView* list = Form1->list;
    // The row is selected beforehand, because only a click on a row already selected opens the
    // edit.
    list->selectItem(1);
    list->setFocus();
    const QPoint row1 = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    // The edit does not open within the click itself, so the test waits for it and then for its
    // focus; keys sent earlier could go elsewhere.
    QTRY_VERIFY(list->editing());
    auto* editor = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
    QVERIFY(editor);
    QTRY_VERIFY(editor->hasFocus());
    // The whole path is selected when the edit opens, which is why a single Delete empties it.
    QCOMPARE(editor->selectedText(), QString("/m/b.mp3"));
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), QString());
    // Still three entries: the key went to the text field and did not also remove the row through
    // the list's own Delete.
    QCOMPARE(list->count(), 3);
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!list->editing());   // the editor commits and closes a turn later
    QCOMPARE(list->items(), (Entries{"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"}));
    Form2->SavePlaylist();
    QCOMPARE(harness::slurp(set.listPath), file);

    // An edit to a new path still takes.
    list->selectItem(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F2);
    QTRY_VERIFY(list->editing());
    editor = qobject_cast<QLineEdit*>(list->indexWidget(list->currentIndex()));
    QVERIFY(editor);
    editor->setText("/m/new.mp3");
    QTest::keyClick(editor, Qt::Key_Return);
    // The commit comes a turn later here as well, so the new text is waited for.
    QTRY_COMPARE(list->itemText(1), QByteArray("/m/new.mp3"));
}

// These tests show widgets, so they need a full QApplication, unlike the tests of the file
// functions.
QTEST_MAIN(TestPlaylistWindow)
#include "test_playlistwindow.moc"
