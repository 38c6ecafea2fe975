// The playlist toolkit's costs:
//   orlix_toolkit_bench FOLDER
// adds every song below FOLDER (as the Add folder entry does, in the
// background job) and prints the wall time and the peak memory; then, on a
// 100 000-entry list, the jump window's time per keystroke (median and
// worst over a typed word) and the shuffle's time per step.
#include "adding/AddJob.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "engine/XaudioPlayer.h"
#include "playlist/JumpWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
struct QuietEngine : TXaudioPlayer {
    QuietEngine() : TXaudioPlayer(NoEngine{}, nullptr) {}
};
double peakMiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QuietEngine engine;
    orlix::Player player(&engine);
    orlix::Playlist* list = player.playlist();

    QElapsedTimer clock;
    clock.start();
    orlix::adding::AddJob job({QByteArray(argv[1])});
    QEventLoop loop;
    QObject::connect(&job, &orlix::adding::AddJob::found, [&](const QVector<QByteArray>& e) { list->append(e); });
    QObject::connect(&job, &orlix::adding::AddJob::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    std::printf("add_folder_ms %.1f entries %d peak_mib %.1f\n", clock.nsecsElapsed() / 1e6, list->count(), peakMiB());

    QVector<QByteArray> many;
    many.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        many.append(QByteArray("/home/user/Music/Artist ") + QByteArray::number(i % 997) + "/Album "
                    + QByteArray::number(i % 31) + "/" + QByteArray::number(i) + " - A song with a longer title.mp3");
    list->clear();
    list->append(many);
    JumpWindow jump(&player, nullptr);
    clock.restart();
    jump.open();   // indexes the entries once
    const double openMs = clock.nsecsElapsed() / 1e6;
    QList<double> keys;
    QString typed;
    for (const QChar c : QStringLiteral("artist 42 song")) {
        typed += c;
        clock.restart();
        jump.matches(typed);
        keys << clock.nsecsElapsed() / 1e6;
    }
    std::sort(keys.begin(), keys.end());
    std::printf("jump_open_ms %.1f keystroke_median_ms %.2f keystroke_worst_ms %.2f\n", openMs,
                keys[keys.size() / 2], keys.last());

    list->setShuffle(true);
    clock.restart();
    const int steps = 100000;
    for (int i = 0; i < steps; ++i)
        list->setCurrent(list->neighbour(+1) >= 0 ? list->neighbour(+1) : 0);
    std::printf("shuffle_step_us %.3f\n", clock.nsecsElapsed() / 1e3 / steps);
    return 0;
}
