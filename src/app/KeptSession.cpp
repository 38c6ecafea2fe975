#include "app/KeptSession.h"

#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistRows.h"
#include "playlist/PlaylistWindow.h"
#include "session/Session.h"
#include "session/SettingsFile.h"

std::unique_ptr<orlix::Session> StartSession(bool readOnly)
{
    auto session = std::make_unique<orlix::Session>(Form2->core, orlix::settings::location(),
                                                    orlix::playlistfile::location());
    if (readOnly)
        session->readOnly();
    session->load();
    session->apply({{"player", Form2, false},
                    {"playlist", Form1, true},
                    {"mixer", Form3, true},
                    {"equalizer", Form4, true}});
    session->keep(
        QStringLiteral("playlist/entries"), [] { return qint64(Form1->EntriesShownAs()); },
        [](qint64 how) { Form1->ShowEntriesAs(EntryText(how)); });
    QObject::connect(Form1, &TForm1::entriesShownAsChanged, session.get(), &orlix::Session::keptChanged);
    session->resume();
    return session;
}
