#pragma once

namespace orlix {
class Session;
class SongNotifier;
}

// The song notifications on the session bus: off until the menu turns them
// on (kept in the settings as desktop/notify), shown only while none of the
// windows is active. Call once the windows and the session exist; nothing
// without a session bus.
void StartSongNotifications(orlix::Session* session);
// Null without a session bus.
orlix::SongNotifier* SongNotifications();
