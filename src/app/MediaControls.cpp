/*
 * Puts the player on the session bus as a media player, with hooks that lead back to the windows.
 * The hooks look the windows up through the global pointers at each call, so the windows must
 * exist first.
 */
#include "app/MediaControls.h"

#include "app/CommandLine.h"
#include "app/WindowSet.h"

#include <QDBusConnection>
#include <QLoggingCategory>

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "mpris/Mpris.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"

Q_LOGGING_CATEGORY(lcMpris, "orlix.mpris")

orlix::Mpris* StartMediaControls()
{
    if (!Form2 || !Form1)
        return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcMpris, "no D-Bus session bus: media keys and the desktop's media controls are off");
        return nullptr;
    }
    orlix::MprisHooks hooks;
    hooks.quit = [] {
        // Closing the window, rather than quitting outright, sends the close event on which main
        // releases the single-instance name.
        if (Form2)
            Form2->close();
    };
    hooks.raise = ShowPlayer;   // also out of the minimised state
    // the command line's checks: a missing file is refused, not added
    hooks.appendAndPlay = [](const QByteArray& path) {
        const QString refusal = SongPathRefusal(path);
        if (!refusal.isEmpty() || !Form1)
            return refusal;
        Form1->AddSongs({path}, true);
        return QString();
    };
    auto* mpris = new orlix::Mpris(Form2->core, hooks, Form2);
    if (!mpris->registerOn(bus)) {
        qCWarning(lcMpris, "the session bus refused the media player's name: media controls are off");
        // Form2 is the parent and would otherwise keep the unregistered object until it is
        // destroyed itself.
        delete mpris;
        return nullptr;
    }
    return mpris;
}
