// A folder just added: the time from the add until the facts of all its
// songs are read (tags and lengths, what the "Artist - Title" view shows),
// and the GUI thread's longest stall meanwhile (a 1 ms timer's longest gap).
//   orlix_folder_facts <folder>
// Prints: <songs> <ms until all read> <longest stall ms>
#include "adding/AddJob.h"
#include "core/Facts.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "engine/XaudioPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

namespace {
// The engine is not what is measured: none, as the windows' tests do.
class NoSound : public TXaudioPlayer {
public:
    NoSound() : TXaudioPlayer(NoEngine{}, nullptr) {}
    void InputOpen(const QByteArray&) override {}
};
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    NoSound engine;
    orlix::Player player(&engine);
    orlix::Playlist* list = player.playlist();

    QElapsedTimer clock, tick;
    qint64 longest = 0;
    QTimer beat;
    beat.setInterval(1);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longest = std::max(longest, tick.restart());
    });
    auto* job = new orlix::adding::AddJob({QFile::encodeName(QString::fromLocal8Bit(argv[1]))}, &app);
    QObject::connect(job, &orlix::adding::AddJob::found, [&](const QVector<QByteArray>& entries) {
        list->append(entries);
        player.facts()->want(entries, false);
    });
    QObject::connect(job, &orlix::adding::AddJob::finished, [&] {
        player.facts()->whenRead(list->entries(), [&] {
            std::printf("%d %lld %lld\n", int(list->count()), clock.elapsed(), longest);
            app.quit();
        });
    });
    clock.start();
    tick.start();
    beat.start();
    job->start();
    return app.exec();
}
