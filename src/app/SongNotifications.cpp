/*
 * Creates the song notifier as a child of the player window and, given a session, has its on/off
 * state kept there; without a player window or session bus the getter gives null.
 */
#include "app/SongNotifications.h"

#include "mpris/SongNotifier.h"
#include "playback/PlayerWindow.h"
#include "session/Session.h"

#include <QApplication>
#include <QDBusConnection>
#include <QPointer>

namespace {
// Turns null by itself when the player window deletes the notifier.
QPointer<orlix::SongNotifier> notifier;
}

void StartSongNotifications(orlix::Session* session)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!Form2 || !bus.isConnected())
        return;
    notifier = new orlix::SongNotifier(Form2->core, bus, [] { return QApplication::activeWindow() != nullptr; }, Form2);
    if (!session)
        return;
    orlix::SongNotifier* n = notifier;
    session->keep(
        QStringLiteral("desktop/notify"), [n] { return qint64(n->enabled()); },
        [n](qint64 on) { n->setEnabled(on != 0); });
    QObject::connect(n, &orlix::SongNotifier::enabledChanged, session, &orlix::Session::keptChanged);
}

orlix::SongNotifier* SongNotifications() { return notifier; }
