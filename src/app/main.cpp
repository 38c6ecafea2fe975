#include "app/CommandLine.h"
#include "app/ContextMenu.h"
#include "app/KeptSession.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/SongNotifications.h"
#include "app/TrayIcon.h"
#include "app/MediaControls.h"
#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"
#include "session/Session.h"
#include "session/SettingsFile.h"
#include "tags/ReadingMark.h"
#include "widgets/SkinnedAccessible.h"

#include <QApplication>
#include <QByteArray>
#include <QFileInfo>
#include <QVector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Messages Qt gives while the application object connects to the display.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};
QVector<HeldMessage>* heldMessages = nullptr;
QByteArray displayOption;   // -display NAME, which Qt takes over $DISPLAY
bool platformChosen = false;   // by the user: QT_QPA_PLATFORM or -platform

// Without a display Qt aborts after several lines; say it in one and end
// with status 1. Other messages are held and passed on once connected.
void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        const QByteArray x = displayOption.isEmpty() ? qgetenv("DISPLAY") : displayOption;
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        if (x.isEmpty() && wayland.isEmpty())
            std::fputs("orlix: no display to open (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
        else
            std::fprintf(stderr, "orlix: cannot open the display %s\n", (x.isEmpty() ? wayland : x).constData());
        std::_Exit(1);
    }
    heldMessages->append({type, QByteArray(context.category ? context.category : "default"), text});
}

std::unique_ptr<QApplication> openDisplay(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if ((a == "-display" || a == "--display") && i + 1 < argc)
            displayOption = argv[++i];
        else if (a.startsWith("-display=") || a.startsWith("--display="))
            displayOption = a.mid(a.indexOf('=') + 1);
        else if (a == "--")
            break;
    }
#ifdef Q_OS_LINUX
    // Nothing to connect to: said in one line before any platform plugin
    // tries (a library under one may print its own complaint first).
    if (!platformChosen && displayOption.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("orlix: no display to open (DISPLAY and WAYLAND_DISPLAY are not set)\n", stderr);
        std::exit(1);
    }
#endif
    QVector<HeldMessage> held;
    heldMessages = &held;
    const QtMessageHandler previous = qInstallMessageHandler(startupMessage);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    heldMessages = nullptr;
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, m.category.constData());
        qt_message_output(m.type, context, m.text);
    }
    return app;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    // Only X11 lets a program place and shape its own windows; under Wayland
    // this means XWayland (Wayland itself only when there is no XWayland).
    // A platform the user chose is left alone.
    platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            platformChosen = true;
    // Wayland only where a session names one and no X display was asked
    // for: a plugin that cannot connect may print a line of its own.
    bool xDisplayAsked = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-display") == 0 || std::strncmp(argv[i], "-display=", 9) == 0
            || std::strcmp(argv[i], "--display") == 0 || std::strncmp(argv[i], "--display=", 10) == 0)
            xDisplayAsked = true;
    if (!platformChosen)
        qputenv("QT_QPA_PLATFORM",
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || xDisplayAsked ? "xcb" : "xcb;wayland");
    // Painting into the shared-memory image that the X server may still be
    // reading makes Qt wait for a round trip to the server before each
    // paint. Our frames are a few small rectangles: sending them costs less
    // than that wait, 50 times a second. A choice the user made stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    // Skin bitmaps scale by whole factors only.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
    QCoreApplication::setApplicationName(QStringLiteral("Orlix"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORLIX_VERSION));

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << ArgumentFromBytes(QByteArray(argv[i]));
    const CommandLine commandLine = ParseCommandLine(arguments);
    if (commandLine.exit)
        return commandLine.exitCode;

    // A signal that closed the player ends it once all below is torn down,
    // as a return would have: a sanitizer build checks for leaks there.
    struct EndBySignal {
        ~EndBySignal() { QuitSignals::endBySignal(); }
    } endBySignal;
    const std::unique_ptr<QApplication> app = openDisplay(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    // the menu entry installed (org.orlix.orlix.desktop): Wayland's app id
    QGuiApplication::setDesktopFileName(QStringLiteral("org.orlix.orlix"));
    InstallSkinnedAccessibility();

    SingleInstance instance;
    switch (instance.start(commandLine.files)) {
    case SingleInstance::Role::HandedOver: return 0;
    case SingleInstance::Role::Refused:
    case SingleInstance::Role::Unanswered: return 1;
    default: break;
    }

    // Before anything reads a song: a song being read when the last run
    // died is skipped from now on.
    const QString kept = orlix::settings::location();
    orlix::readingmark::start(kept.isEmpty() ? QString() : QFileInfo(kept).absolutePath());

    // From here a signal closes the player; one that comes while the windows
    // are made waits in the pipe for the event loop.
    QuitSignals::install();
    CreateWindowSet();
    std::unique_ptr<orlix::Session> session = StartSession(false);
    InstallContextMenus();
    StartMediaControls();
    StartSongNotifications(session.get());
    StartTrayIcon(session.get());
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, Form2, &TForm2::CloseWithoutSlide);
    QObject::connect(&instance, &SingleInstance::filesArrived, Form2, &PlayAddedSongs);
    QObject::connect(&instance, &SingleInstance::activateRequested, Form2, &ShowPlayer);
    // A closing player lets the next launch become the player.
    struct CloseWatch : QObject {
        SingleInstance* instance;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Close)
                instance->release();
            return false;
        }
    } closeWatch;
    closeWatch.instance = &instance;
    Form2->installEventFilter(&closeWatch);

    Form2->show();
    session->showKept();
    PlayAddedSongs(commandLine.files);
    const int rc = app->exec();
    instance.release();
    Form2->removeEventFilter(&closeWatch);
    session.reset();
    DestroyWindowSet();
    orlix::readingmark::finish();
    return rc;
}
