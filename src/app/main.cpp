#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"

#include <QApplication>
#include <QByteArray>
#include <cstring>

int main(int argc, char** argv)
{
#ifdef Q_OS_LINUX
    // Only X11 lets a program place and shape its own windows; under Wayland
    // this means XWayland (Wayland itself only when there is no XWayland).
    // A platform the user chose is left alone.
    bool platformGiven = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strncmp(argv[i], "-platform=", 10) == 0)
            platformGiven = true;
    if (!platformGiven)
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
    // Painting into the shared-memory image that the X server may still be
    // reading makes Qt wait for a round trip to the server before each
    // paint. Our frames are a few small rectangles: sending them costs less
    // than that wait, 50 times a second. A choice the user made stands.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#endif
    // Skin bitmaps scale by whole factors only.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orlix"));
    QApplication::setQuitOnLastWindowClosed(true);

    CreateWindowSet();
    Form2->show();
    const int rc = app.exec();
    DestroyWindowSet();
    return rc;
}
