#pragma once
#include <QString>

#include "session/SettingsFile.h"

// The place in the song, kept while it plays in a small file of its own
// beside the settings ("orlix.conf": "orlix.place"), so that the settings
// file is rewritten and synced only when a setting changes. It is written
// in place and never synced: a killed program loses nothing of it, and
// after a power cut the place in the settings, synced when they were last
// written, is good enough.
namespace orlix::place {

// The keys it holds, the same as the settings' ("playback/position", ...).
bool holds(const QString& key);

QString locationFor(const QString& settingsPath);

// The place, when the file holds a whole one (its check sum matches, each
// value passes) written after the settings file was: a place written
// when a setting changed shares the settings file's time and is the same.
// False otherwise; *place is then untouched.
bool readNewer(const QString& path, const QString& settingsPath, settings::Values* place);

// The file's text for the values' place keys, its check sum last.
QByteArray serialize(const settings::Values& values);

// Overwrites the file where it is, without a sync; never through a link.
// Missing folders are not made (the settings' first save makes them).
bool write(const QString& path, const settings::Values& values, QString* error);

} // namespace orlix::place
