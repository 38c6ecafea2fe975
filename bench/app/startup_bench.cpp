// Start-up to the first painted player window, as the program starts:
//   orlix_startup_bench LIST_FILE [SETTINGS_FILE]
// (with a settings file the kept session is read and applied too)
// prints "ms_to_first_paint ms_to_list_loaded entries".
#include "app/KeptSession.h"
#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "session/Session.h"
#include "session/SettingsFile.h"
#include "widgets/TAdvListView.h"
#include "widgets/TPlasmaForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {
// Ends the run once the player's face has been painted for the first time.
class FirstPaint : public QObject {
public:
    QElapsedTimer* clock;
    double loaded = 0;
    bool done = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && !done) {
            done = true;
            // after this paint has gone through
            QTimer::singleShot(0, o, [this] {
                std::printf("%.2f %.2f %d\n", clock->nsecsElapsed() / 1e6, loaded, Form1->list->count());
                std::fflush(stdout);
                std::_Exit(0);   // no close: that would save the list
            });
        }
        return false;
    }
};
} // namespace

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIST_FILE\n", argv[0]);
        return 2;
    }
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlix"));
    orlix::playlistfile::setLocation(QString::fromLocal8Bit(argv[1]));

    CreateWindowSet();
    std::unique_ptr<orlix::Session> session;
    if (argc > 2) {
        orlix::settings::setLocation(QString::fromLocal8Bit(argv[2]));
        session = StartSession(true);
    }
    FirstPaint first;
    first.clock = &clock;
    first.loaded = clock.nsecsElapsed() / 1e6;
    Form2->PlasmaForm1->installEventFilter(&first);
    Form2->show();
    if (session)
        session->showKept();
    return app.exec();
}
