#include "app/KeptSession.h"

#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "engine/XaudioPlayer.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistRows.h"
#include "playlist/PlaylistWindow.h"
#include "skinfiles/SkinCatalog.h"
#include "widgets/Skin.h"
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
    // The skin chosen last; one that is gone or refused leaves the built-in,
    // and its name is kept until another skin is chosen (a skin on a disk
    // not there today comes back with it).
    static QByteArray missingSkin;
    missingSkin.clear();
    session->keepName(
        QStringLiteral("skin/name"),
        [] {
            const QString name = Skin::current().name();
            return name == Skin::builtIn().first().name ? missingSkin : name.toLatin1();
        },
        [](const QByteArray& name) {
            if (!skincatalog::apply(QString::fromLatin1(name), skincatalog::folders()))
                missingSkin = name;
        });
    QObject::connect(&Skin::current(), &Skin::changed, session.get(), [s = session.get()] {
        missingSkin.clear();
        s->keptChanged();
    });
    // The sound device by name (kept while it is away) and the output's rate.
    TXaudioPlayer* engine = Form2->player;
    session->keepName(
        QStringLiteral("output/device"), [engine] { return engine->outputDevice().toUtf8(); },
        [engine](const QByteArray& name) { engine->SetOutputDevice(QString::fromUtf8(name)); });
    session->keep(
        QStringLiteral("output/rate"), [engine] { return qint64(engine->outputRate()); },
        [engine](qint64 rate) { engine->SetOutputRate(int(rate)); });
    QObject::connect(engine, &TXaudioPlayer::outputChoiceChanged, session.get(), &orlix::Session::keptChanged);
    session->resume();
    return session;
}
