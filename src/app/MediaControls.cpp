#include "app/MediaControls.h"

#include "app/CommandLine.h"
#include "app/WindowSet.h"

#include <QCheckBox>
#include <QDBusConnection>
#include <QLoggingCategory>

#include "controls/MixerWindow.h"
#include "mpris/Mpris.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TAdvListView.h"

Q_LOGGING_CATEGORY(lcMpris, "orlix.mpris")

orlix::Mpris* StartMediaControls()
{
    if (!Form2 || !Form1 || !Form3)
        return nullptr;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        qCWarning(lcMpris, "no D-Bus session bus: media keys and the desktop's media controls are off");
        return nullptr;
    }
    orlix::MprisHooks hooks;
    hooks.quit = [] {
        if (Form2)
            Form2->close();
    };
    hooks.raise = ShowPlayer;   // also out of the minimised state
    // the command line's checks: a missing file is refused, not added
    hooks.appendAndPlay = [](const QByteArray& path) {
        const QString refusal = SongPathRefusal(path);
        if (!refusal.isEmpty() || !Form1)
            return refusal;
        Form1->AddSongs({path});
        Form2->transport->OpenAndPlay(Form1->list->count() - 1);
        return QString();
    };
    hooks.muted = [] { return Form3 && Form3->CheckBox1->isChecked(); };
    auto* mpris = new orlix::Mpris(Form2->transport, Form2->player, Form3->SlideBar1, Form2->slidebar1, hooks, Form2);
    QObject::connect(Form3->CheckBox1, &QCheckBox::toggled, mpris, &orlix::Mpris::muteChanged);
    if (!mpris->registerOn(bus)) {
        qCWarning(lcMpris, "the session bus refused the media player's name: media controls are off");
        delete mpris;
        return nullptr;
    }
    return mpris;
}
