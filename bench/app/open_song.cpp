// Opening songs: for each file given, the GUI thread's time inside the open
// command (Transport::Open) and the time from the command until the
// player's song caption shows the expected text, over the real engine.
//   orlix_open_song LIST_FILE CAPTION FILE...   (CAPTION: what each file's
//   caption starts with; the list file is where the session would keep it)
// prints one line a file: "open_ms caption_ms", then the medians.
#include "app/WindowSet.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "widgets/TSkinLabel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s LIST_FILE CAPTION FILE...\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    orlix::playlistfile::setLocation(QString::fromLocal8Bit(argv[1]));
    const QByteArray caption = argv[2];
    CreateWindowSet();
    orlix::Playlist* list = Form2->core->playlist();
    QVector<QByteArray> files;
    for (int i = 3; i < argc; ++i)
        files.append(QByteArray(argv[i]));
    list->append(files);
    app.processEvents();
    std::vector<double> opens, captions;
    for (int i = 0; i < files.size(); ++i) {
        Form2->scrol1->setCaption("-");
        QElapsedTimer clock;
        clock.start();
        Form2->core->transport()->Open(i);
        const double open = clock.nsecsElapsed() / 1e6;
        while (!Form2->scrol1->caption().startsWith(caption) && clock.elapsed() < 10000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 5);
        const double shown = clock.nsecsElapsed() / 1e6;
        std::printf("%.3f %.3f\n", open, shown);
        opens.push_back(open);
        captions.push_back(shown);
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    std::printf("median %.3f %.3f\n", median(opens), median(captions));
    DestroyWindowSet();
    return 0;
}
