// The list saved while a song plays: a 100 000-entry list edited once every
// 1.5 s, each edit saved by the session. Measures the GUI thread's longest
// stall (a 1 ms timer's longest gap) and counts gaps in the output.
//   orlix_save_stall LIST_FILE SETTINGS_FILE CAPTURE_FILE SECONDS
// (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=CAPTURE_FILE set by the caller)
// prints "longest_stall_ms saves".
#include "app/KeptSession.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistFile.h"
#include "session/Session.h"
#include "session/SettingsFile.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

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
    int edits = 0;
    QTimer edit;
    QObject::connect(&edit, &QTimer::timeout, [&] {
        Form2->core->playlist()->append({QByteArray("/music/added ") + QByteArray::number(++edits) + ".mp3"});
    });
    // Measured after start-up has settled.
    QTimer::singleShot(1000, [&] {
        clock.start();
        tick.start(1);
        edit.start(1500);
    });
    QTimer::singleShot(1000 + seconds * 1000, [&] {
        std::printf("%.1f %d\n", std::max<qint64>(0, longest - 1000000) / 1e6, edits);
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}
