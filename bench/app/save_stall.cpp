// The list saved while a song plays: a large list edited every 0.25 to
// 1.75 s (an entry added), each edit saved by the session. Measures the GUI
// thread's longest stall (a 1 ms timer's longest gap), the time from each
// edit to the list on disk holding it (list.txt's size watched every
// millisecond from a thread of its own), and counts gaps in the output.
//   orlix_save_stall LIST_FILE SETTINGS_FILE CAPTURE_FILE SECONDS
// (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=CAPTURE_FILE set by the caller)
// prints "longest_stall_ms saves longest_to_disk_ms median_to_disk_ms".
#include "app/KeptSession.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "session/Session.h"
#include "session/SettingsFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s LIST_FILE SETTINGS_FILE CAPTURE_FILE SECONDS\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    orlix::playlistfile::setLocation(QString::fromLocal8Bit(argv[1]));
    orlix::settings::setLocation(QString::fromLocal8Bit(argv[2]));
    const int seconds = std::atoi(argv[4]);

    CreateWindowSet();
    std::unique_ptr<orlix::Session> session = StartSession(false);
    Form2->show();
    Form2->core->transport()->Play();

    QElapsedTimer clock;
    qint64 last = -1, longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last >= 0)
            longest = std::max(longest, now - last);
        last = now;
    });
    // The list file's size as it changes on disk, with when.
    const QByteArray listPath = argv[1];
    std::mutex seenLock;
    std::vector<std::pair<qint64, qint64>> seen;   // ns since the clock started, size
    std::atomic<bool> watching{false};
    std::thread watcher([&] {
        qint64 last = -1;
        while (!watching)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (;;) {
            struct stat st;
            if (::stat(listPath.constData(), &st) == 0 && st.st_size != last) {
                last = st.st_size;
                std::lock_guard lk(seenLock);
                seen.emplace_back(clock.nsecsElapsed(), last);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    watcher.detach();

    int edits = 0;
    qint64 size = 0;   // the list file's size once the edits so far are in
    std::vector<std::pair<qint64, qint64>> made;   // when, size that holds it
    std::mt19937 random(7);
    QTimer edit;
    edit.setSingleShot(true);
    QObject::connect(&edit, &QTimer::timeout, [&] {
        const QByteArray entry = QByteArray("/music/added ") + QByteArray::number(++edits) + ".mp3";
        Form2->core->playlist()->append({entry});
        size += entry.size() + 2;
        made.emplace_back(clock.nsecsElapsed(), size);
        edit.start(250 + int(random() % 1500));
    });
    // Measured after start-up has settled (the list read, the view filled).
    QTimer::singleShot(3000, [&] {
        size = orlix::playlistfile::serialize(Form2->core->playlist()->entries()).size();
        clock.start();
        watching = true;
        tick.start(1);
        edit.start(500);
    });
    QTimer::singleShot(3000 + seconds * 1000, [&] {
        edit.stop();
        // The last edits reach the disk too.
        QTimer::singleShot(4000, [&] {
            std::vector<double> delays;
            std::lock_guard lk(seenLock);
            for (const auto& [when, holds] : made) {
                const auto on = std::find_if(seen.begin(), seen.end(),
                                             [&](const auto& s) { return s.first >= when && s.second >= holds; });
                if (on != seen.end())
                    delays.push_back((on->first - when) / 1e6);
            }
            std::sort(delays.begin(), delays.end());
            const double worst = delays.empty() ? -1 : delays.back();
            const double median = delays.empty() ? -1 : delays[delays.size() / 2];
            std::printf("%.1f %d %.0f %.0f\n", std::max<qint64>(0, longest - 1000000) / 1e6, int(delays.size()),
                        worst, median);
            std::fflush(stdout);
            std::_Exit(0);
        });
    });
    return app.exec();
}
