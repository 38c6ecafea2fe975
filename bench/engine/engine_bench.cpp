// Plays one file through the engine and prints what it cost:
//   orlix_engine_bench play FILE [SECONDS]   CPU seconds for the whole run
//   orlix_engine_bench create [N]             engine creation time in ms
//   orlix_engine_bench idle [SECONDS]         CPU per second with nothing playing
// The audio driver comes from SDL_AUDIODRIVER as usual.
#include "engine/XaudioPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <map>
#include <string>

#include <cstdio>
#include <cstring>

// Adds user and system time of the whole process, threads that have already ended included. A
// single reading means little here, so callers subtract an earlier one from a later one.
static double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of each live thread of this process, by thread name
// (schedstat counts nanoseconds on the CPU).
static std::map<std::string, double> threadCpu()
{
    std::map<std::string, double> out;
    // The kernel keeps one directory per live thread here, so a thread that has ended no longer
    // shows up.
    for (const QString& tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm"), stat("/proc/self/task/" + tid + "/schedstat");
        // A thread can end between the listing and these opens; it is then left out.
        if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
            continue;
        const std::string name = comm.readAll().trimmed().toStdString();
        // Threads sharing a name are summed into one entry. The first field is the time on the
        // CPU: 250000000 becomes 0.25.
        out[name] += stat.readAll().split(' ').value(0).toDouble() / 1e9;
        // The switch count goes into the same map under its own key, so a "wake-ups" entry is a
        // count, not seconds.
        QFile status("/proc/self/task/" + tid + "/status");
        if (status.open(QIODevice::ReadOnly))
            for (const QByteArray& l : status.readAll().split('\n'))
                if (l.startsWith("voluntary_ctxt_switches"))
                    out[name + " wake-ups"] += l.mid(l.indexOf(':') + 1).trimmed().toDouble();
    }
    return out;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before any player exists, so messages from its creation are caught too; stderr keeps
    // them out of the figures on stdout.
    TXaudioPlayer::setMessageHandler([](const QString& text) {
        std::fprintf(stderr, "engine: %s\n", qPrintable(text));
    });
    if (argc >= 2 && std::strcmp(argv[1], "create") == 0) {
        const int n = argc >= 3 ? std::atoi(argv[2]) : 20;
        double worst = 0, total = 0;
        for (int i = 0; i < n; ++i) {
            QElapsedTimer t;
            t.start();
            auto* p = new TXaudioPlayer;
            // Read before the delete, so tearing the player down is not timed.
            const double ms = t.nsecsElapsed() / 1e6;
            delete p;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("create_ms_avg %.3f\ncreate_ms_max %.3f\n", total / n, worst);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "idle") == 0) {
        // The floor: the output open and running, nothing playing.
        const double seconds = argc >= 3 ? std::atof(argv[2]) : 5;
        TXaudioPlayer player;
        // The first half second lets start-up work pass before the first reading.
        QTimer::singleShot(500, &app, [&] {
            const double cpu0 = cpuSeconds();
            // cpu0 is captured by copy because the outer lambda has returned by the time this one
            // runs.
            QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&, cpu0] {
                std::printf("idle_cpu_per_s %.6f\n", (cpuSeconds() - cpu0) / seconds);
                app.quit();
            });
        });
        app.exec();
        return 0;
    }
    if (argc < 3 || std::strcmp(argv[1], "play") != 0) {
        std::fprintf(stderr, "usage: %s play FILE [SECONDS] | create [N]\n", argv[0]);
        return 2;
    }
    const double limit = argc >= 4 ? std::atof(argv[3]) : 0;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    double audioSeconds = 0, steadyFrom = -1, steadyCpu = 0;
    // Stays 1 unless the song ends or the time limit is reached; a Stopped state quits with it
    // unchanged.
    int exitCode = 1;
    {
        TXaudioPlayer player;
        QObject::connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &app, [&](orlix::EngineState state) {
            if (state == orlix::EngineState::Ended) {
                exitCode = 0;
                app.quit();
            } else if (state == orlix::EngineState::Stopped) {
                app.quit();
            }
        });
        QObject::connect(&player, &TXaudioPlayer::OnNotifyInputTimecode, &app,
                         [&](quint8 h, quint8 m, quint8 s, quint8 f) {
                             // The last field counts hundredths: 0, 1, 2, 50 gives 62.5 seconds.
                             audioSeconds = h * 3600 + m * 60 + s + f / 100.0;
                             // Steady state: from the first second on, after
                             // start-up, opening and the first fill.
                             if (steadyFrom < 0 && audioSeconds >= 1.0) {
                                 steadyFrom = audioSeconds;
                                 steadyCpu = cpuSeconds();
                             }
                         });
        if (player.outputDeviceCount() == 0)
            return 1;
        player.setPriority(4);
        player.InputOpen(QByteArray(argv[2]));
        player.Play();
        // Without a limit, or with 0, only the player's state ends the run.
        if (limit > 0)
            QTimer::singleShot(static_cast<int>(limit * 1000), &app, [&] {
                exitCode = 0;
                app.quit();
            });
        app.exec();
        // Must run while the player still lives, since its threads leave the listing once they
        // end.
        for (const auto& [name, cpu] : threadCpu())
            std::printf("thread[%s] %.3f\n", name.c_str(), cpu);
    }
    // Taken after the player's scope has closed, so cpu_s includes its destruction.
    const double cpu1 = cpuSeconds();
    std::printf("cpu_s %.4f\nwall_s %.4f\naudio_s %.2f\n", cpu1 - cpu0, wall.nsecsElapsed() / 1e9, audioSeconds);
    // Songs that never get past the first second print no steady figure, which also avoids
    // dividing by zero. With steadyFrom 1.0, audioSeconds 11.0 and 0.2 s of CPU between, it prints
    // 0.020000.
    if (steadyFrom >= 0 && audioSeconds > steadyFrom)
        std::printf("steady_cpu_per_audio_s %.6f\n", (cpu1 - steadyCpu) / (audioSeconds - steadyFrom));
    return exitCode;
}
