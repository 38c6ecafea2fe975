// The player window over a recording engine: transport, reports, seeking,
// the step at the end of a song and the close.
#include "WindowHarness.h"
#include "layout/Layout.h"

#include <QLineEdit>

#include "about/AboutWindow.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TSlideBar.h"
#include "widgets/TTrackBar.h"
#include "widgets/TGlowLabel.h"

using harness::click;
using harness::transport;

// Drives the player window and its playlist with clicks, keys and direct handler calls, and checks
// them against an engine that records its calls as text. A harness::WindowSet builds the windows
// around that engine, optionally from the text of a list file. Input travels from a button through
// the windows to set.engine->calls; reports travel back when a test emits the engine's signals by
// hand. Building with songs in the list already opens the first one, so tests clear or take the
// calls before the part they check.
class TestPlayerWindow : public QObject {
    Q_OBJECT
private slots:
    void startUp();
    void transportTable_data();
    void transportTable();
    void guardsRefuse();
    void reports_data();
    void reports();
    void stateReports_data();
    void stateReports();
    void reportDoesNotSeek();
    void userMoveSeeks();
    void streamFace();
    void endOfSong_data();
    void endOfSong();
    void nextAndPrevious();
    void nothingToPlay();
    void unplayableEntries_data();
    void unplayableEntries();
    void queuesTheNextSong();
    void keys_data();
    void keys();
    void tooltips();
    void showsTheOtherWindows();
    void closeStopsThenSavesThenSlides();
    void closeSavesAnEditStillOpen();
};

// Checks the state before any song or report, then what showing, activating and clicking change.
// The order matters: the masks must be read as empty before the first show, and the bars' colour
// before the activation event.
void TestPlayerWindow::startUp()
{
    harness::WindowSet set;
    QCOMPARE(Form2->windowTitle(), QString("Orlix"));
    QCOMPARE(Form1->windowTitle(), QString("Orlix Playlist"));
    QCOMPARE(Form2->pos(), orlix::layout::player::kPlace);
    QCOMPARE(Form1->pos(), orlix::layout::playlist::kPlace);
    QCOMPARE(Form3->pos(), orlix::layout::mixer::kPlace);
    QCOMPARE(Form4->pos(), orlix::layout::equalizer::kPlace);
    // The three side windows are tools parented to the player, which is the one ordinary window.
    // Qt keeps such children above their parent and hides them with it, so changing the type or
    // the parent changes how the set behaves on the desktop.
    QCOMPARE(Form1->windowType(), Qt::Tool);
    QCOMPARE(Form3->windowType(), Qt::Tool);
    QCOMPARE(Form4->windowType(), Qt::Tool);
    QCOMPARE(Form2->windowType(), Qt::Window);
    QVERIFY(Form2->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(Form1->parentWidget(), Form2);
    QCOMPARE(Form2->player, set.engine);
    QCOMPARE(set.engine->priority(), 4);
    QVERIFY(!Form2->Timer1->isActive());   // the meter is closed: nothing to read yet
    QCOMPARE(Form2->Timer1->interval(), FrameTimer::kFrameMs);

    QCOMPARE(Form2->infotext->text(), QString("Stopped"));
    // Captions are compared byte for byte, so the 44 trailing spaces are part of the expected text
    // and trimming them in the window would fail here.
    QCOMPARE(Form2->scrol1->caption(), "Welcome to Orlix ver 1.0a ! ! !" + QByteArray(44, ' '));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Arno Kessel - - - Version 1.0a"));
    // The wording before any report differs from the wording a report sets: reports() expects
    // "Total length : " and "Current position : " in these same two labels. Both texts have to be
    // kept apart when either is edited.
    QCOMPARE(Form2->total->caption(), QByteArray("Total time : 00:00:00"));
    QCOMPARE(Form2->curent->caption(), QByteArray(" Curent position : 00:00:00"));
    QVERIFY(Form2->scrol1->active());
    QVERIFY(!Form2->total->active());
    QVERIFY(Form2->Scope1->active());
    // The seek bar runs from 0 to 400, and this is the scale of the position reports and of the
    // seeks in userMoveSeeks(): 200 is the middle of the song.
    QCOMPARE(Form2->slidebar1->max(), 400);
    QCOMPARE(Form2->left->max(), 100);
    QCOMPARE(Form2->ImgBtn5->geometry(), orlix::layout::player::ImgBtn5);
    QCOMPARE(Form2->ImgBtn1->geometry(), orlix::layout::player::ImgBtn1);
    // At rest both windows agree: the harness line gives each button twice, as an on/off pair for
    // the two windows. The playing flag is 1 here too; in the tables of this class it is 0 just
    // for the paused state.
    QCOMPARE(transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
    QVERIFY(set.engine->calls.isEmpty());

    // the skin sets the size and the shape: the outline leaves the corners out
    // Hidden windows hold no decoded face: each is shaped when it first shows.
    QVERIFY(Form1->mask().isEmpty());
    // Showing is what makes the window decode its face and set its mask, so the shape can be read
    // from here on and not earlier.
    Form2->show();
    Form1->show();
    // The casts give the braced list a single element type; Form2 and Form1 are pointers to
    // different classes, from which the compiler could not deduce one.
    for (QWidget* w : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form1)}) {
        QCOMPARE(w->size(), w == Form2 ? orlix::layout::player::kSize : orlix::layout::playlist::kSize);
        const QRegion shape = w->mask();
        QVERIFY(!shape.isEmpty());
        // Three points are enough to tell a shaped window from a plain rectangle: the middle lies
        // inside the outline, while the top left and bottom right corner pixels lie outside it.
        QVERIFY(shape.contains(QPoint(w->width() / 2, w->height() / 2)));
        QVERIFY(!shape.contains(QPoint(0, 0)));
        QVERIFY(!shape.contains(QPoint(w->width() - 1, w->height() - 1)));
    }
    Form1->hide();
    Form2->hide();

    // Activation blackens the level bars' background.
    QVERIFY(Form2->left->backgroundColor() != QColor(Qt::black));
    // The event is sent straight to the window, so the check does not wait for a window manager to
    // grant activation. The colour was seen not to be black just before, which shows that the
    // handler changed it.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Form2, &activate);
    QCOMPARE(Form2->left->backgroundColor(), QColor(Qt::black));
    QCOMPARE(Form2->right->backgroundColor(), QColor(Qt::black));

    // a click on a scrolling caption stops it, the next starts it again
    Form2->show();
    // Mouse events need a window that is really on screen, and this one was hidden again above, so
    // the test waits for it to be exposed before clicking.
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QTest::mouseClick(Form2->scrol1, Qt::LeftButton);
    QVERIFY(!Form2->scrol1->active());
    QTest::mouseClick(Form2->scrol1, Qt::LeftButton);
    QVERIFY(Form2->scrol1->active());
    QTest::mouseClick(Form2->scrol2, Qt::LeftButton);
    QVERIFY(!Form2->scrol2->active());
}

// Each row is a sequence of clicks with the engine calls it must cause, in order, and the state
// left at the end. The engine list is the exact sequence, so a refused click shows as a missing
// entry and not as an error.
void TestPlayerWindow::transportTable_data()
{
    QTest::addColumn<QString>("actions");   // P/U/S player, p/u/s playlist, end = last song ended
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("buttons");
    QTest::addColumn<bool>("scope");
    const QString playing = "play:off,off pause:on,on stop:on,on playing:1";
    // Pausing leaves the buttons as they are while playing, with Pause still enabled so that it
    // can resume; what tells the two states apart is the flag at the end.
    const QString paused = "play:off,off pause:on,on stop:on,on playing:0";
    const QString stopped = "play:on,on pause:off,off stop:on,on playing:1";
    QTest::newRow("player play") << "P" << QStringList{"Play"} << playing << true;
    QTest::newRow("playlist play") << "p" << QStringList{"Play"} << playing << true;
    QTest::newRow("second play refused") << "P p P" << QStringList{"Play"} << playing << true;
    // Pause is a toggle, and resuming has no call of its own: the first click gives "Pause", the
    // second gives "Play" again.
    QTest::newRow("pause twice") << "P U U" << QStringList{"Play", "Pause", "Play"} << playing << true;
    // The two windows share one transport state, so a song started in one can be paused from the
    // other, and both sets of buttons follow.
    QTest::newRow("pause from playlist after player play") << "P u" << QStringList{"Play", "Pause"} << paused << true;
    QTest::newRow("pause from player after playlist play") << "p U" << QStringList{"Play", "Pause"} << paused << true;
    QTest::newRow("player stop") << "P S" << QStringList{"Play", "Stop"} << stopped << true;
    QTest::newRow("playlist stop") << "P s" << QStringList{"Play", "Stop"} << stopped << true;
    QTest::newRow("playlist stop then player pause refused") << "p s U u" << QStringList{"Play", "Stop"} << stopped << true;
    QTest::newRow("stop while paused, play again") << "P U S P" << QStringList{"Play", "Pause", "Stop", "Play"} << playing << true;
    // Stop stays enabled while stopped, and both clicks reach the engine; unlike Play and Pause,
    // it has no guard that drops a repeated call.
    QTest::newRow("stop twice") << "S s" << QStringList{"Stop", "Stop"} << stopped << true;
    // The list holds one song, so its end is the end of the list: the engine is sent back to the
    // start with "InputSeek 0 1", no Stop is called, and the scope goes off.
    QTest::newRow("end of the list") << "P end" << QStringList{"Play", "InputSeek 0 1"} << stopped << false;
    QTest::newRow("end of the list while paused") << "P U end" << QStringList{"Play", "Pause", "InputSeek 0 1"}
                                                  << stopped << false;
    // Play after the end needs no new InputOpen, since the song is still open and was rewound. It
    // also turns the scope on again.
    QTest::newRow("play after the end, from the player") << "P end P" << QStringList{"Play", "InputSeek 0 1", "Play"} << playing << true;
    // Stop does not touch the scope: it was switched off by the end of the list and stays off
    // here, while in the rows that stop a playing song it stays on.
    QTest::newRow("stop from the playlist after the end") << "p end s" << QStringList{"Play", "InputSeek 0 1", "Stop"} << stopped << false;
}

void TestPlayerWindow::transportTable()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, calls);
    QFETCH(QString, buttons);
    QFETCH(bool, scope);
    harness::WindowSet set("/m/a.mp3\r\n");
    // Drops the InputOpen made while the windows were built, so that the expected lists start with
    // the first action.
    set.engine->calls.clear();
    Form2->show();
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    // Capital letters click in the player and small ones in the playlist, which puts the same
    // transport under test from both sides. Only "end" comes from the engine.
    for (const QString& a : actions.split(' ', Qt::SkipEmptyParts)) {
        if (a == "P") click(Form2->ImgBtn5);
        else if (a == "U") click(Form2->ImgBtn3);
        else if (a == "S") click(Form2->ImgBtn2);
        else if (a == "p") click(Form1->ImgBtn3);
        else if (a == "u") click(Form1->ImgBtn4);
        else if (a == "s") click(Form1->ImgBtn5);
        else if (a == "end") emit set.engine->OnNotifyPlayerState(orlix::EngineState(3));
    }
    QCOMPARE(set.engine->calls, calls);
    QCOMPARE(transport(), buttons);
    QCOMPARE(Form2->Scope1->active(), scope);
}

// The handlers keep their guards even when called with the button enabled
// by hand (a stale click, a keyboard shortcut).
void TestPlayerWindow::guardsRefuse()
{
    harness::WindowSet set("/m/a.mp3\r\n");
    set.engine->calls.clear();
    // Calling the slot directly goes past the disabled button, so the refusal has to come from the
    // handler itself. The same holds for the repeated play below: three calls must leave one
    // "Play".
    Form2->ImgBtn3Click();   // pause while stopped
    Form1->ImgBtn4Click();
    QVERIFY(set.engine->calls.isEmpty());
    Form2->ImgBtn5Click();
    Form2->ImgBtn5Click();   // play while playing
    Form1->ImgBtn3Click();
    QCOMPARE(set.engine->take(), QStringList{"Play"});
}

// Values are the raw arguments of the signal named by kind, and text is the whole caption they
// must produce. Lengths arrive in seconds and are split by the window: 3725 = 1 x 3600 + 2 x 60 +
// 5, hence 01:02:05.
void TestPlayerWindow::reports_data()
{
    QTest::addColumn<int>("kind");   // 0 duration, 1 timecode, 2 stream info
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("length 3725 s") << 0 << QList<int>{3725} << QByteArray("Total length : 01:02:05");
    // 360000 / 3600 is exactly 100 hours. Two digits are a minimum width and not a limit: the
    // hours neither wrap nor get cut.
    QTest::newRow("length 360000 s") << 0 << QList<int>{360000} << QByteArray("Total length : 100:00:00");
    QTest::newRow("length 0") << 0 << QList<int>{0} << QByteArray("Total length : 00:00:00");
    // The timecode comes already split. Its fourth value, 99 here, does not appear in the caption
    // and does not round the seconds up.
    QTest::newRow("time 1:02:03") << 1 << QList<int>{1, 2, 3, 99} << QByteArray("Current position : 01:02:03");
    QTest::newRow("time 0:00:59") << 1 << QList<int>{0, 0, 59, 0} << QByteArray("Current position : 00:00:59");
    // The fifth value does not appear in the expected text; the rate is shown in plain Hz, without
    // conversion to kHz.
    QTest::newRow("stream 1/3/128/44100") << 2 << QList<int>{1, 3, 128, 44100, 1}
                                          << QByteArray("Mpeg 1 Layer 3 - 128 KBps 44100 Hz");
    QTest::newRow("stream 2/2/8/22050") << 2 << QList<int>{2, 2, 8, 22050, 3}
                                        << QByteArray("Mpeg 2 Layer 2 - 8 KBps 22050 Hz");
}

void TestPlayerWindow::reports()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, values);
    QFETCH(QByteArray, text);
    harness::WindowSet set("");
    const auto& v = values;
    if (kind == 0) {
        emit set.engine->OnNotifyInputDuration(quint32(v[0]));
        QCOMPARE(Form2->total->caption(), text);
    } else if (kind == 1) {
        emit set.engine->OnNotifyInputTimecode(quint8(v[0]), quint8(v[1]), quint8(v[2]), quint8(v[3]));
        QCOMPARE(Form2->curent->caption(), text);
    } else {
        emit set.engine->OnNotifyInputStreamInfo(quint8(v[0]), quint8(v[1]), quint16(v[2]), quint16(v[3]), quint8(v[4]));
        QCOMPARE(Form2->scrol2->caption(), text);
    }
    // Reports flow one way. If showing one called the engine, each report could set off another,
    // so the call list must stay empty.
    QVERIFY(set.engine->calls.isEmpty());
}

// States are passed as plain numbers, which allows one that the window does not know. State 9
// falls back to the text "Stopped" but, unlike state 0, does not rewind the song.
void TestPlayerWindow::stateReports_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("stopped rewinds") << 0 << "Stopped" << QStringList{"InputSeek 0 1"};
    QTest::newRow("playing") << 1 << "Playing" << QStringList{};
    QTest::newRow("paused") << 2 << "Paused" << QStringList{};
    QTest::newRow("unknown state") << 9 << "Stopped" << QStringList{};
}

void TestPlayerWindow::stateReports()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    QFETCH(QStringList, calls);
    harness::WindowSet set("");
    Form2->Scope1MouseDown();   // stop the trace: a playing report starts it again
    // Sets a known text first. For the rows that expect "Playing" or "Paused" this proves that the
    // report changed it.
    Form2->infotext->setText("Stopped");
    emit set.engine->OnNotifyPlayerState(orlix::EngineState(state));
    QCOMPARE(Form2->infotext->text(), text);
    QCOMPARE(set.engine->calls, calls);
    QCOMPARE(Form2->Scope1->active(), state == 1);
    // These reports leave the buttons alone, even the playing one: the buttons follow the
    // transport commands, and no command was given in this test.
    QCOMPARE(harness::transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
}

// The engine's position moves the bar through the same widget that the user drags, so the bar must
// tell the two apart. If a report were taken for a user's move, playback would seek to its own
// position again and again.
void TestPlayerWindow::reportDoesNotSeek()
{
    harness::WindowSet set("");
    emit set.engine->OnNotifyInputPosition(200, 400);
    QCOMPARE(Form2->slidebar1->position(), 200);
    // 5000 lies past the end of the 400 scale and is held at 400. The next report shows that the
    // bar comes back down from there.
    emit set.engine->OnNotifyInputPosition(5000, 400);
    QCOMPARE(Form2->slidebar1->position(), 400);
    emit set.engine->OnNotifyInputPosition(0, 400);
    QCOMPARE(Form2->slidebar1->position(), 0);
    QVERIFY(set.engine->calls.isEmpty());
}

// A drag seeks while it moves and once more when it ends; the last seek must match where the thumb
// rests, or sound and bar would disagree.
void TestPlayerWindow::userMoveSeeks()
{
    harness::WindowSet set("");
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    TTrackBar* bar = Form2->slidebar1;
    const int y = bar->height() / 2;
    // The press starts near the left end and the moves go to a quarter and then half of the width,
    // so each stage lands on a different position and causes its own seek.
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(2, y));
    QTest::mouseMove(bar, QPoint(bar->width() / 4, y));
    // a report while the thumb is held is shown but does not seek
    const QStringList duringDrag = set.engine->calls;
    emit set.engine->OnNotifyInputPosition(10, 400);
    QCOMPARE(set.engine->calls, duringDrag);
    QTest::mouseMove(bar, QPoint(bar->width() / 2, y));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, y));

    const QStringList calls = set.engine->take();
    QVERIFY2(calls.size() >= 3, qPrintable(calls.join('|')));   // steps of the drag and its end
    for (const QString& c : calls)
        QVERIFY2(c.startsWith("InputSeek ") && c.endsWith(" 400"), qPrintable(c));
    QCOMPARE(calls.last(), QString("InputSeek %1 400").arg(bar->position()));
    // Half of the width is about 200 on the 0 to 400 scale. The margin of 50 either way leaves
    // room for the thumb's width and for rounding to pixels.
    QVERIFY(bar->position() > 150 && bar->position() < 250);

    bar->setFocus();
    // The key goes to the bar and not to the window, so it moves the thumb and seeks on the 400
    // scale without any length having been reported. Sent to the window it seeks by time instead,
    // as keys() shows.
    QTest::keyClick(bar, Qt::Key_Right);
    const QStringList keyCalls = set.engine->take();
    QVERIFY(!keyCalls.isEmpty());
    QCOMPARE(keyCalls.last(), QString("InputSeek %1 400").arg(bar->position()));
}

// The advance counts from the entry that played, wherever the selection
// went meanwhile; the selection follows the song opened.
// A station: no length and nowhere to seek; the captions say what the
// station says, "BUFFERING" while it fills. A file after it seeks again.
void TestPlayerWindow::streamFace()
{
    harness::WindowSet set("/m/a.mp3\r\nhttp://radio.example/\r\n");
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    // Goes to the transport directly by row number. The LIVE length, the disabled bar and the
    // stream text must appear at once, before the engine has reported anything.
    Form2->core->transport()->OpenAndPlay(1);
    QCOMPARE(Form2->total->caption(), QByteArray("Total length : LIVE"));
    QVERIFY(!Form2->slidebar1->isEnabled());
    QCOMPARE(Form2->scrol2->caption(), QByteArray("INTERNET STREAM"));
    // The last argument is how far the buffer has filled, in percent: 40 gives "BUFFERING 40%".
    // With -1, as in the next reports, the names take the caption back.
    emit set.engine->OnNotifyStreamNews("", "", 0, 40);
    QCOMPARE(Form2->scrol1->caption(), QByteArray("BUFFERING 40%"));
    emit set.engine->OnNotifyStreamNews("", "Radio Ünï", 0, -1);
    QCOMPARE(Form2->scrol1->caption(), QByteArray("Radio Ünï"));
    // A song title takes the scrolling caption from the station's name. The name then shows in the
    // second caption together with the rate, 128 here.
    emit set.engine->OnNotifyStreamNews("Artist - Song", "Radio Ünï", 128, -1);
    QCOMPARE(Form2->scrol1->caption(), QByteArray("Artist - Song"));
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Radio Ünï - 128 KBPS"));
    // the decoder's reports of a file's length, place and format are not
    // the station's
    emit set.engine->OnNotifyInputStreamInfo(1, 3, 128, 44100, 0);
    emit set.engine->OnNotifyInputDuration(3600);
    emit set.engine->OnNotifyInputPosition(200, 400);
    QCOMPARE(Form2->scrol2->caption(), QByteArray("Radio Ünï - 128 KBPS"));
    QCOMPARE(Form2->total->caption(), QByteArray("Total length : LIVE"));
    QCOMPARE(Form2->slidebar1->position(), 0);
    // neither a key nor the bar seeks
    set.engine->take();
    QTest::keyClick(Form2, Qt::Key_Right);
    TTrackBar* bar = Form2->slidebar1;
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() / 2));
    QVERIFY2(!set.engine->calls.join(" ").contains("InputSeek"), qPrintable(set.engine->calls.join(" | ")));
    // a failed station is named by its whole address
    emit set.engine->OnNotifyInputError("http://radio.example/", "the server does not answer");
    QCOMPARE(Form2->scrol1->caption(), QByteArray("CANNOT PLAY - THE SERVER DOES NOT ANSWER: http://radio.example/"));
    // Opening a file must undo the station's state: the bar is enabled again and length reports
    // count again, so 61 seconds reads 00:01:01.
    Form2->core->transport()->OpenAndPlay(0);
    QVERIFY(Form2->slidebar1->isEnabled());
    emit set.engine->OnNotifyInputDuration(61);
    QCOMPARE(Form2->total->caption(), QByteArray("Total length : 00:01:01"));
}

// Separates the entry that is playing from the entry that is selected, because the advance must
// count from the first. The lists begin after the playing report, so they hold just what the end
// of the song causes.
void TestPlayerWindow::endOfSong_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<int>("opened");     // entry opened before Play
    QTest::addColumn<int>("selected");   // then selected by a click; -1 none
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("text");
    const QByteArray abc = "/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n";
    QTest::newRow("next entry") << abc << 0 << 0 << QStringList{"InputOpen /m/b.mp3", "Play"} << 1 << "Playing";
    // Song 0 plays while row 2 is selected. The next song is 0 + 1 = 1 and not the end of the
    // list, and the selection jumps from 2 to 1 to follow it.
    QTest::newRow("another entry selected") << abc << 0 << 2 << QStringList{"InputOpen /m/b.mp3", "Play"} << 1
                                            << "Playing";
    QTest::newRow("nothing selected") << abc << 1 << -1 << QStringList{"InputOpen /m/c.mp3", "Play"} << 2
                                      << "Playing";
    QTest::newRow("last entry") << abc << 2 << 2 << QStringList{"InputSeek 0 1"} << 2 << "End";
    // No song is opened at the end of the list, so there is nothing for the selection to follow:
    // it stays on row 0, and playback does not start over from there.
    QTest::newRow("last entry, the first selected") << abc << 2 << 0 << QStringList{"InputSeek 0 1"} << 0 << "End";
    QTest::newRow("empty list") << QByteArray("") << -1 << -1 << QStringList{"InputSeek 0 1"} << -1 << "End";
}

void TestPlayerWindow::endOfSong()
{
    QFETCH(QByteArray, list);
    QFETCH(int, opened);
    QFETCH(int, selected);
    QFETCH(QStringList, calls);
    QFETCH(int, selectedAfter);
    QFETCH(QString, text);
    harness::WindowSet set(list);
    // Opening works on the selected row, so the song is selected and opened first and the
    // selection is moved only afterwards. The other order would open the wrong song.
    if (opened >= 0) {
        Form1->list->selectItem(opened);
        Form1->OpenSelectedSong();
    }
    if (selected < 0)
        Form1->list->clearSelection();
    else
        Form1->list->selectItem(selected);
    QCOMPARE(Form1->list->selectedIndex(), selected);
    click(Form2->ImgBtn5);
    // The recorder reports nothing by itself, so the playing report that would follow a Play is
    // sent by hand to bring the window to "Playing" before the song ends.
    emit set.engine->OnNotifyPlayerState(orlix::EngineState(1));
    set.engine->calls.clear();

    emit set.engine->OnNotifyPlayerState(orlix::EngineState(3));
    QCOMPARE(set.engine->calls, calls);
    QCOMPARE(Form1->list->selectedIndex(), selectedAfter);
    QCOMPARE(Form2->infotext->text(), text);
    if (text == "End") {
        QCOMPARE(transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
        QVERIFY(!Form2->Scope1->active());
    } else {
        QCOMPARE(transport(), QString("play:off,off pause:on,on stop:on,on playing:1"));
        QVERIFY(Form2->Scope1->active());
    }
}

// Stepping while stopped opens the song and moves the selection but does not start it: no "Play"
// may appear, and the buttons stay as they were.
void TestPlayerWindow::nextAndPrevious()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/a.mp3"});
    click(Form2->ImgBtn6);   // before the first: nothing
    QVERIFY(set.engine->calls.isEmpty());
    // Three clicks from the first of three songs give two opens, b and c. The third is ignored,
    // with no wrap to the start and no second open of c.
    click(Form2->ImgBtn4);
    click(Form2->ImgBtn4);
    click(Form2->ImgBtn4);   // after the last: nothing
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen /m/b.mp3", "InputOpen /m/c.mp3"}));
    QCOMPARE(Form1->list->selectedIndex(), 2);
    click(Form2->ImgBtn6);
    QCOMPARE(set.engine->take(), QStringList{"InputOpen /m/b.mp3"});
    QCOMPARE(Form1->list->selectedIndex(), 1);
    QCOMPARE(transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
}

// Play with nothing it can play keeps both windows stopped, so Play works
// again as soon as there is a song.
void TestPlayerWindow::nothingToPlay()
{
    harness::WindowSet set("");
    click(Form2->ImgBtn5);
    click(Form1->ImgBtn3);
    // Neither click may reach the engine or switch the buttons. Had Play been disabled here, the
    // click after adding a song would be refused.
    QVERIFY(set.engine->calls.isEmpty());
    QCOMPARE(transport(), QString("play:on,on pause:off,off stop:on,on playing:1"));
    Form1->AddSongs({"/m/a.mp3"});
    click(Form2->ImgBtn4);
    click(Form2->ImgBtn5);
    QCOMPARE(set.engine->take(), (QStringList{"InputOpen /m/a.mp3", "Play"}));
    QCOMPARE(transport(), QString("play:off,off pause:on,on stop:on,on playing:1"));
}

// Entries the engine cannot open: the end-of-song advance passes over them;
// opened by hand they leave the player stopped, ready for the next Play.
// Actions: P play, N next, end = the song ended, fail = the engine reports
// that the song last opened cannot be opened (then stopped, as it does).
void TestPlayerWindow::unplayableEntries_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buttons");
    const QString playing = "play:off,off pause:on,on stop:on,on playing:1";
    const QString stopped = "play:on,on pause:off,off stop:on,on playing:1";
    const QByteArray abc = "/m/a.mp3\r\n/x/b.mp3\r\n/m/c.mp3\r\n";
    // The end of a opens b and plays it. The error for b then opens and plays c at once, without a
    // rewind or a stop in between.
    QTest::newRow("advance passes a missing song")
        << abc << "P end fail" << QStringList{"Play", "InputOpen /x/b.mp3", "Play", "InputOpen /m/c.mp3", "Play"}
        << 2 << "Playing" << playing;
    // the song heard last is current again, from its start, and Play plays it
    QTest::newRow("advance onto a missing last song ends the list")
        << QByteArray("/m/a.mp3\r\n/x/b.mp3\r\n") << "P end fail"
        << QStringList{"Play", "InputOpen /x/b.mp3", "Play", "InputOpen /m/a.mp3"} << 0 << "End" << stopped;
    // Two errors in a row use up the list, after which a is opened again. The last Play then needs
    // no further open and gives a single "Play".
    QTest::newRow("play after the list ended on missing songs")
        << QByteArray("/m/a.mp3\r\n/x/b.mp3\r\n/x/c.mp3\r\n") << "P end fail fail P"
        << QStringList{"Play", "InputOpen /x/b.mp3", "Play", "InputOpen /x/c.mp3", "Play", "InputOpen /m/a.mp3", "Play"}
        << 0 << "Playing" << playing;
    // Next opens b without a new "Play". Its error opens nothing, so the stopped report comes
    // through, rewinds and leaves row 1 selected for the user to see.
    QTest::newRow("next onto a missing song while playing stops")
        << abc << "P N fail" << QStringList{"Play", "InputOpen /x/b.mp3", "InputSeek 0 1"} << 1 << "Stopped" << stopped;
    QTest::newRow("play refused on a missing song, next then play")
        << abc << "N fail P N P" << QStringList{"InputOpen /x/b.mp3", "InputSeek 0 1", "InputOpen /m/c.mp3", "Play"}
        << 2 << "Playing" << playing;
    // Play on an entry that cannot be opened plays the next one that can
    QTest::newRow("missing first song at start-up, Play")
        << QByteArray("/x/a.mp3\r\n/m/b.mp3\r\n") << "fail P" << QStringList{"InputSeek 0 1", "InputOpen /m/b.mp3", "Play"}
        << 1 << "Playing" << playing;
    // The first error is answered by stopping, as nobody has asked to play yet. The click on Play
    // tries b, and because that attempt was a Play, the error for b moves on to c.
    QTest::newRow("Play over two missing songs")
        << QByteArray("/x/a.mp3\r\n/x/b.mp3\r\n/m/c.mp3\r\n") << "fail P fail"
        << QStringList{"InputSeek 0 1", "InputOpen /x/b.mp3", "Play", "InputOpen /m/c.mp3", "Play"} << 2 << "Playing"
        << playing;
}

void TestPlayerWindow::unplayableEntries()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, actions);
    QFETCH(QStringList, calls);
    QFETCH(int, selected);
    QFETCH(QString, text);
    QFETCH(QString, buttons);
    harness::WindowSet set(list);
    QByteArray opened = Form1->list->itemText(0);
    set.engine->calls.clear();
    // Each action is followed by the report a working engine would give: if the newest call is
    // "Play", a playing report is sent. The windows thus see calls and reports in turn.
    for (const QString& a : actions.split(' ')) {
        if (a == "P") {
            click(Form2->ImgBtn5);
        } else if (a == "N") {
            click(Form2->ImgBtn4);
        } else if (a == "end") {
            emit set.engine->OnNotifyPlayerState(orlix::EngineState(3));
        } else if (a == "fail") {
            opened = Form1->list->itemText(Form1->list->selectedIndex());
            // Remembers how many calls came before the error, so that only those caused by it are
            // searched. An older InputOpen further up the list must not suppress the stopped
            // report.
            const qsizetype before = set.engine->calls.size();
            emit set.engine->OnNotifyInputError(opened, "no such file");
            // The stopped report that follows belongs to the failed song; the
            // engine drops it once another song has been opened.
            if (!set.engine->calls.mid(before).join(' ').contains("InputOpen"))
                emit set.engine->OnNotifyPlayerState(orlix::EngineState(0));
        }
        // The engine's reports that follow a Play or an open that works.
        if (set.engine->calls.endsWith("Play"))
            emit set.engine->OnNotifyPlayerState(orlix::EngineState(1));
    }
    QCOMPARE(set.engine->calls, calls);
    QCOMPARE(Form1->list->selectedIndex(), selected);
    QCOMPARE(Form2->infotext->text(), text);
    QCOMPARE(transport(), buttons);
}

// When the engine has decoded a song to its end it is told which song
// follows, so the advance can be heard without a gap.
void TestPlayerWindow::queuesTheNextSong()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n");
    click(Form2->ImgBtn5);
    set.engine->calls.clear();
    emit set.engine->OnNotifyInputEnding();
    QCOMPARE(set.engine->take(), QStringList{"InputQueueNext /m/b.mp3"});
    click(Form2->ImgBtn4);   // the last song: nothing follows it
    set.engine->calls.clear();
    emit set.engine->OnNotifyInputEnding();
    QVERIFY(set.engine->calls.isEmpty());
}

// Each key does what its button or slider does. Actions: a key name, or
// "at S/D" for the engine's reports of S seconds played of D.
void TestPlayerWindow::keys_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("space plays, pauses, resumes")
        << "Space Space Space" << QStringList{"Play", "Pause", "Play"};
    QTest::newRow("x c v: play, pause, stop") << "X C V" << QStringList{"Play", "Pause", "Stop"};
    QTest::newRow("b z: next, previous")
        << "B B Z" << QStringList{"InputOpen /m/b.mp3", "InputOpen /m/c.mp3", "InputOpen /m/b.mp3"};
    // from the place reported to the hundredth, in milliseconds of the song
    QTest::newRow("arrows seek five seconds")
        << "at 42.85/100 Right Left at 3/100 Left at 98/100 Right"
        << QStringList{"InputSeek 47850 100000", "InputSeek 42850 100000", "InputSeek 0 100000",
                       "InputSeek 100000 100000"};
    QTest::newRow("no seek without a length") << "Left Right" << QStringList{};
    // The level starts at 50, set in keys(), and moves by 5: up to 55, then 50, then 45. The level
    // is the last number of the call.
    QTest::newRow("up and down move the master level")
        << "Up Down Down" << QStringList{"SetOutputVolume 255 255 55", "SetOutputVolume 255 255 50",
                                         "SetOutputVolume 255 255 45"};
}

void TestPlayerWindow::keys()
{
    QFETCH(QString, actions);
    QFETCH(QStringList, calls);
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n/m/c.mp3\r\n");
    // Fixes the starting level for the up and down row. It comes before the calls are cleared, so
    // that a call it may cause is not counted.
    Form3->SlideBar1->setPosition(50);
    set.engine->calls.clear();
    const QMap<QString, Qt::Key> keys{{"Space", Qt::Key_Space}, {"X", Qt::Key_X}, {"C", Qt::Key_C},
                                      {"V", Qt::Key_V},         {"B", Qt::Key_B}, {"Z", Qt::Key_Z},
                                      {"Left", Qt::Key_Left},   {"Right", Qt::Key_Right},
                                      {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down}};
    const QStringList words = actions.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        if (words[i] == "at") {
            // The word after "at" is its argument. Advancing i here keeps the loop from taking it
            // for a key name.
            const QStringList sd = words[++i].split('/');
            // Rounds to whole hundredths, because a product such as 42.85 x 100 may fall just
            // short of 4285 in binary and would lose one when cut. The result splits into 42
            // seconds and 85 hundredths.
            const int hundredths = qRound(sd[0].toDouble() * 100);
            const int sec = hundredths / 100;
            emit set.engine->OnNotifyInputDuration(sd[1].toUInt());
            emit set.engine->OnNotifyInputTimecode(sec / 3600, sec / 60 % 60, sec % 60, hundredths % 100);
        } else {
            QTest::keyClick(Form2, keys.value(words[i]));
        }
    }
    QCOMPARE(set.engine->calls, calls);
}

void TestPlayerWindow::tooltips()
{
    harness::WindowSet set("");
    const QList<QPair<QWidget*, QString>> tips{
        {Form2->ImgBtn5, "Play"},          {Form2->ImgBtn3, "Pause"},     {Form2->ImgBtn2, "Stop"},
        {Form2->ImgBtn4, "Next song"},     {Form2->ImgBtn6, "Previous song"},
        {Form2->ImgBtn7, "Show playlist"}, {Form2->ImgBtn8, "Mixer"},     {Form2->ImgBtn9, "Equalizer"},
        {Form2->ImgBtn10, "About"},        {Form2->ImgBtn1, "Close"},
        {Form1->ImgBtn1, "Previous song"}, {Form1->ImgBtn2, "Next song"}, {Form1->ImgBtn3, "Play"},
        {Form1->ImgBtn4, "Pause"},         {Form1->ImgBtn5, "Stop"},      {Form1->ImgBtn6, QString::fromUtf8("Add songs\u2026")},
        {Form1->GlowLabel7, "Close"},      {Form3->GlowLabel1, "Close"},  {Form4->GlowLabel1, "Close"},
    };
    for (const auto& [widget, tip] : tips)
        QCOMPARE(widget->toolTip(), tip);
}

void TestPlayerWindow::showsTheOtherWindows()
{
    harness::WindowSet set("");
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    QVERIFY(!Form1->isVisible() && !Form3->isVisible() && !Form4->isVisible() && !Form5->isVisible());
    click(Form2->ImgBtn7);
    QVERIFY(Form1->isVisible());
    click(Form2->ImgBtn8);
    QVERIFY(Form3->isVisible());
    click(Form2->ImgBtn9);
    QVERIFY(Form4->isVisible());
    // The button shows and never toggles: a second click on an open playlist must not close it.
    click(Form2->ImgBtn7);   // already shown: stays
    QVERIFY(Form1->isVisible());
    QCOMPARE(Form1->pos(), orlix::layout::playlist::kPlace);
    QCOMPARE(Form3->pos(), orlix::layout::mixer::kPlace);
    QCOMPARE(Form4->pos(), orlix::layout::equalizer::kPlace);

    // the about window is modal and closes itself; close it from inside
    QTimer::singleShot(200, Form5, [] {
        QVERIFY(Form5->isVisible());
        QVERIFY(Form5->isModal());
        Form5->reject();
    });
    click(Form2->ImgBtn10);
    QVERIFY(!Form5->isVisible());
}

// The engine is stopped before list.txt is written, the list is saved,
// and the window slides up off the screen.
void TestPlayerWindow::closeStopsThenSavesThenSlides()
{
    // Reads the list file at the very moment the engine is stopped. The order of the stop and the
    // save cannot be seen afterwards from the calls and the file alone.
    struct OrderPlayer : RecordingPlayer {
        QString path;
        QByteArray fileAtStop;
        void Stop() override
        {
            RecordingPlayer::Stop();
            fileAtStop = harness::slurp(path);
        }
    };
    auto* engine = new OrderPlayer;
    harness::WindowSet set("/m/a.mp3\r\n", engine);
    // The path is known once the set has been built, so it is handed over here; Stop() reads from
    // it and needs it before the window closes.
    engine->path = set.listPath;
    Form1->AddSongs({"/m/new.mp3"});
    Form1->list->selectItem(1);
    Form2->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form2));
    engine->calls.clear();

    QVERIFY(Form2->close());
    QCOMPARE(engine->calls.first(), QString("Stop"));
    // At the stop the file still held one song although two were in the list, so saving had not
    // begun. After the close it holds both.
    QCOMPARE(engine->fileAtStop, QByteArray("/m/a.mp3\r\n"));
    QCOMPARE(harness::slurp(set.listPath), QByteArray("/m/a.mp3\r\n/m/new.mp3\r\n"));
    QCOMPARE(Form1->list->selectedIndex(), 0);
    QCOMPARE(Form2->y(), 6 - 276);
}

// An entry being edited in place when the program closes is saved as edited.
void TestPlayerWindow::closeSavesAnEditStillOpen()
{
    harness::WindowSet set("/m/a.mp3\r\n/m/b.mp3\r\n", new RecordingPlayer);
    Form1->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form1));
    Form1->list->selectItem(1);
    // Opens the editor in the row, as a user would. Its text is replaced below without Enter, so
    // the list still has the old entry when the close begins, and the close has to take over the
    // edit before writing.
    Form1->list->edit(Form1->list->currentIndex());
    auto* editor = Form1->list->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("/m/edited.mp3");

    QVERIFY(Form2->close());
    QCOMPARE(harness::slurp(set.listPath), QByteArray("/m/a.mp3\r\n/m/edited.mp3\r\n"));
}

QTEST_MAIN(TestPlayerWindow)
#include "test_playerwindow.moc"
