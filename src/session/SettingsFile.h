#pragma once
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

// orlix.conf: the settings kept between runs, as INI. Each value is checked
// on its own against its kind and range; one that does not pass is left
// out (the program then starts as it would without it).
namespace orlix::settings {

// Values by key ("volume/master"): qint64 for numbers and flags, QByteArray
// for the song's path.
using Values = QMap<QString, QVariant>;

// The longest song path the settings keep ("playback/path"); a longer one
// is not read back.
inline constexpr int kMaxSongPath = 65536;

// Beside the program when the playlist lives there (a portable copy), else
// $XDG_CONFIG_HOME/orlix/orlix.conf, else ~/.config/orlix/orlix.conf.
// Tests may point it elsewhere; an empty path restores the default.
QString location();
void setLocation(const QString& path);
QString chooseLocation(const QString& listPath, const QString& programDir, const QString& xdgConfigHome,
                       const QString& home);

// The keys known and their ranges.
bool known(const QString& key);

// One value from its text, checked against its key's kind and range (the
// song's path as hex), put in *values; false when it cannot be used.
bool take(const QString& key, const QString& text, Values* values);
// A value as the file holds it.
QByteArray valueText(const QString& key, const QVariant& value);

// Reads what can be read. *writable is false when a file is there that is
// not plainly our settings (not a regular file, unreadable, not text, text
// with lines or sections that are not ours, a link to nothing): nothing is
// taken from it and this run never replaces it. Keys of our sections that
// are not known are returned as they stand (QByteArray), so that a save
// keeps them. Each value or file refused adds a line to *complaints.
Values read(const QString& path, bool* writable, QStringList* complaints);

// The INI text for the values, in a fixed order; unknown keys of a section
// after its known ones.
QByteArray serialize(const Values& values);

// Replaces the file atomically (a temporary file renamed over it), making
// missing folders. A link is written through to the regular file it names,
// never to a missing one. On failure the old file stays and *error says why.
bool write(const QString& path, const Values& values, QString* error);

} // namespace orlix::settings
