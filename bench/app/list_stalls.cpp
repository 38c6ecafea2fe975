// The player as main() makes it (windows, session, media controls, the
// org.orlix.Orlix service), given a large list and one thing to do with it,
// for bench/app/list_stalls.sh, which polls it over MPRIS meanwhile.
//   orlix_list_stalls SCENARIO LIST_FILE SETTINGS_FILE [ARG ...]
// SCENARIO (done as the menus, keys and the bus do it):
//   sortname | sorttitle     sort the list by file name / by title
//   jump                     open the jump window, then type three letters
//   add DIR | addshuffle DIR add a folder, shuffle off / on
//   bus COUNT                wait while others hand songs over the bus,
//                            until the list holds COUNT entries
//   clicks DIR1 DIR2         add two folders while clicking rows
//   dups                     Remove duplicates with shuffle on (the list
//                            file holds them)
//   delall | delhalf         select all, then Delete / Delete with every
//                            other row selected (before the measured part)
// Prints "start NS" when the measured part begins, then at its end
// "window START_NS END_NS LONGEST_GAP_MS ENTRIES" (CLOCK_MONOTONIC; the
// gap is a 1 ms timer's longest, the program's own view of its stalls).
#include "app/ContextMenu.h"
#include "app/KeptSession.h"
#include "app/MediaControls.h"
#include "app/SingleInstance.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "playback/PlayerWindow.h"
#include "playlist/JumpWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "session/Session.h"
#include "session/SettingsFile.h"
#include "widgets/TAdvListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <random>

namespace {
qint64 monotonicNs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void click(QWidget* target, const QPoint& at, Qt::KeyboardModifiers mods)
{
    const QPointF local(at), global(target->mapToGlobal(at));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(target, &release);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SCENARIO LIST_FILE SETTINGS_FILE [ARG ...]\n", argv[0]);
        return 2;
    }
    qputenv("QT_XCB_NO_MITSHM", "1");
    QCoreApplication::setApplicationName(QStringLiteral("Orlix"));
    QApplication app(argc, argv);
    const QByteArray scenario = argv[1];
    orlix::playlistfile::setLocation(QString::fromLocal8Bit(argv[2]));
    orlix::settings::setLocation(QString::fromLocal8Bit(argv[3]));
    const QByteArray arg1 = argc > 4 ? argv[4] : "", arg2 = argc > 5 ? argv[5] : "";

    SingleInstance instance;
    if (instance.start({}) != SingleInstance::Role::First) {
        std::fprintf(stderr, "orlix_list_stalls: not the session's player\n");
        return 1;
    }
    CreateWindowSet();
    std::unique_ptr<orlix::Session> session = StartSession(false);
    InstallContextMenus();
    StartMediaControls();
    QObject::connect(&instance, &SingleInstance::filesArrived, Form2, &PlayAddedSongs);
    Form2->show();
    Form1->show();
    orlix::Playlist* list = Form2->core->playlist();

    // The program's own measure: a 1 ms timer's longest gap.
    qint64 last = -1, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = monotonicNs();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    });
    qint64 started = 0;
    auto begin = [&] {
        started = monotonicNs();
        last = -1;
        longest = 0;
        tick.start(1);
        std::printf("start %lld\n", static_cast<long long>(started));
        std::fflush(stdout);
    };
    // The end of the measured part, once what it set off has been painted.
    auto finish = [&] {
        QTimer::singleShot(300, [&] {
            std::printf("window %lld %lld %.1f %d\n", static_cast<long long>(started),
                        static_cast<long long>(monotonicNs()), std::max<qint64>(0, longest - 1000000) / 1e6,
                        list->count());
            std::fflush(stdout);
            std::_Exit(0);
        });
    };
    // Calls `done` once `ready` holds, looking every 20 ms.
    QTimer watch;
    std::function<bool()> ready;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (ready && ready()) {
            watch.stop();
            finish();
        }
    });
    auto endWhen = [&](std::function<bool()> f) {
        ready = std::move(f);
        watch.start(20);
    };

    std::mt19937 random(7);
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        TAdvListView* view = Form1->list;
        const int r = int(random() % 12);
        if (r == 0)   // now and then somewhere else in the list
            view->verticalScrollBar()->setValue(int(random() % unsigned(view->verticalScrollBar()->maximum() + 1)));
        const QPoint at(20, 4 + 13 * int(random() % 10));
        click(view->viewport(), at, r == 1 ? Qt::ShiftModifier : r == 2 ? Qt::ControlModifier : Qt::NoModifier);
    });

    bool sorted = false;
    QObject::connect(list, &orlix::Playlist::reordered, [&] { sorted = true; });
    QTimer::singleShot(1500, [&] {
        if (scenario == "sortname") {
            begin();
            // After the timer's first ticks, so that it sees the stall.
            QTimer::singleShot(50, [&] {
                Form1->SortBy(orlix::SortKey::FileName);
                endWhen([&] { return sorted; });
            });
        } else if (scenario == "sorttitle") {
            begin();
            QTimer::singleShot(50, [] { Form1->SortByTags(false); });
            endWhen([&] { return sorted; });
        } else if (scenario == "jump") {
            begin();
            QTimer::singleShot(50, [] { Form1->ShowJump(); });
            for (int i = 0; i < 3; ++i)
                QTimer::singleShot(1000 + 150 * i, [i] {
                    QLineEdit* field = Form1->jump()->field();
                    field->setText(field->text() + QLatin1Char("t12"[i]));
                });
            QTimer::singleShot(2000, [&] { finish(); });
        } else if (scenario == "add" || scenario == "addshuffle") {
            list->setShuffle(scenario == "addshuffle");
            begin();
            Form1->AddSongs({arg1});
            endWhen([&] { return !Form1->adding(); });
        } else if (scenario == "bus") {
            begin();
            const int target = arg1.toInt();
            endWhen([&, target] { return list->count() >= target; });
        } else if (scenario == "clicks") {
            begin();
            Form1->AddSongs({arg1});
            Form1->AddSongs({arg2});
            clicker.start(40);
            endWhen([&] { return !Form1->adding(); });
        } else if (scenario == "dups") {
            list->setShuffle(true);
            const int before = list->count();
            begin();
            // As the menu entry does it.
            QTimer::singleShot(50, [list] { list->removeRows(orlix::duplicateRows(list->entries())); });
            endWhen([list, before] { return list->count() < before; });
        } else if (scenario == "delall" || scenario == "delhalf") {
            const int before = list->count();
            TAdvListView* view = Form1->list;
            view->setFocus();
            if (scenario == "delhalf") {
                // Picked before the measured part, as ctrl-clicks would.
                QVector<int> rows;
                for (int r = 1; r < list->count(); r += 2)
                    rows.append(r);
                list->setSelection(rows, 1);
            }
            QTimer::singleShot(500, [&, list, view, before] {
                begin();
                QTimer::singleShot(50, [&, view] {
                    if (scenario == "delall") {
                        QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
                        QApplication::sendEvent(view, &all);
                    }
                    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                    QApplication::sendEvent(view, &del);
                });
                endWhen([list, before] { return list->count() < before; });
            });
        } else {
            std::fprintf(stderr, "orlix_list_stalls: no scenario %s\n", scenario.constData());
            std::_Exit(2);
        }
    });
    return app.exec();
}
