// Internet streams through the engine: the time from the command to sound,
// and memory over a long play.
//   orlix_stream_bench sound URL           time to Playing and to the first sound
//   orlix_stream_bench memory URL SECONDS EVERY   RSS every EVERY seconds
#include "engine/PeakSource.h"
#include "engine/XaudioPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static long rssKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The line reads like "VmRSS:   12345 kB": cutting the six characters of the label and the
    // padding leaves the number first. -1 stands for a figure that could not be read.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s sound URL | memory URL SECONDS EVERY\n", argv[0]);
        return 2;
    }
    const bool memory = std::strcmp(argv[1], "memory") == 0;
    TXaudioPlayer player;
    QElapsedTimer clock;
    // Stays 1 unless a mode reaches its proper end, so an input error or a timeout is seen in the
    // exit code.
    int code = 1;
    QObject::connect(&player, &TXaudioPlayer::OnNotifyInputError, &app, [&](const QByteArray&, const QString& why) {
        std::fprintf(stderr, "failed: %s\n", qPrintable(why));
        app.quit();
    });
    QObject::connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &app, [&](orlix::EngineState s) {
        if (s == orlix::EngineState::Playing && !memory)
            std::printf("to_playing_s %.3f\n", clock.nsecsElapsed() / 1e9);
    });
    QTimer poll;
    if (!memory) {
        // The first output block that is not silence.
        poll.setInterval(1);
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            // While there is no source yet, the peaks stay zero and the tick counts as silence.
            const orlix::PeakSource* p = player.peakSource();
            std::int32_t peaks[2] = {0, 0};
            if (p)
                p->readPeaks(peaks, 2);
            // The threshold keeps faint noise from passing for the first sound.
            if (std::abs(peaks[0]) > 100 || std::abs(peaks[1]) > 100) {
                std::printf("to_sound_s %.3f\n", clock.nsecsElapsed() / 1e9);
                code = 0;
                app.quit();
            }
        });
        // Gives up after 20 seconds without sound, leaving the exit code at 1.
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    } else {
        const double seconds = argc >= 4 ? std::atof(argv[3]) : 600;
        const double every = argc >= 5 ? std::atof(argv[4]) : 30;
        // The timer takes milliseconds, so 0.5 becomes 500. The first reading comes after one full
        // interval, not at the start.
        poll.setInterval(static_cast<int>(every * 1000));
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            std::printf("t_s %.0f rss_kb %ld\n", clock.nsecsElapsed() / 1e9, rssKb());
            // Sends each reading out at once, even when the output goes to a pipe or a file and
            // would be held in a buffer.
            std::fflush(stdout);
        });
        QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
            code = 0;
            app.quit();
        });
    }
    if (player.outputDeviceCount() == 0)
        return 1;
    // Started before the open, so both times include opening the stream as well as the start of
    // playback.
    clock.start();
    player.InputOpen(QByteArray(argv[2]));
    player.Play();
    poll.start();
    // The timers fire only while this loop runs. The handlers refer to locals of main, which
    // outlive it.
    app.exec();
    return code;
}
