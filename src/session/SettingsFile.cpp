#include "session/SettingsFile.h"

#include "adding/Files.h"
#include "core/PlaylistFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlix::settings {

namespace {

enum class Kind { Number, Flag, Bytes, Name, Text, Rate, Word };
struct Key {
    const char* name;
    Kind kind;
    qint64 min, max;
    const char* words = nullptr; // Word: the values it takes, space-separated
};

// Window places are X coordinates (16 bits); the song's place is at most
// a hundred hours in.
constexpr qint64 kCoord = 32767;
const Key kKeys[] = {
    {"volume/master", Kind::Number, 0, 100},
    {"volume/pcm", Kind::Number, 0, 100},
    {"volume/balance", Kind::Number, 0, 100},
    {"volume/muted", Kind::Flag, 0, 1},
    {"equalizer/on", Kind::Flag, 0, 1},
    {"equalizer/band1", Kind::Number, 0, 100},
    {"equalizer/band2", Kind::Number, 0, 100},
    {"equalizer/band3", Kind::Number, 0, 100},
    {"equalizer/band4", Kind::Number, 0, 100},
    {"equalizer/band5", Kind::Number, 0, 100},
    {"equalizer/band6", Kind::Number, 0, 100},
    {"equalizer/band7", Kind::Number, 0, 100},
    {"equalizer/band8", Kind::Number, 0, 100},
    {"equalizer/band9", Kind::Number, 0, 100},
    {"equalizer/band10", Kind::Number, 0, 100},
    {"equalizer/band11", Kind::Number, 0, 100},
    {"equalizer/band12", Kind::Number, 0, 100},
    {"equalizer/band13", Kind::Number, 0, 100},
    {"equalizer/band14", Kind::Number, 0, 100},
    {"equalizer/band15", Kind::Number, 0, 100},
    {"equalizer/band16", Kind::Number, 0, 100},
    {"equalizer/x", Kind::Number, -kCoord, kCoord},
    {"equalizer/y", Kind::Number, -kCoord, kCoord},
    {"equalizer/shown", Kind::Flag, 0, 1},
    {"player/x", Kind::Number, -kCoord, kCoord},
    {"player/y", Kind::Number, -kCoord, kCoord},
    {"playlist/x", Kind::Number, -kCoord, kCoord},
    {"playlist/y", Kind::Number, -kCoord, kCoord},
    {"playlist/shown", Kind::Flag, 0, 1},
    {"playlist/entries", Kind::Number, 0, 2},   // shown as path, file name, artist - title
    {"mixer/x", Kind::Number, -kCoord, kCoord},
    {"mixer/y", Kind::Number, -kCoord, kCoord},
    {"mixer/shown", Kind::Flag, 0, 1},
    {"playback/selected", Kind::Number, 0, playlistfile::kMaxEntries},
    {"playback/current", Kind::Number, 0, playlistfile::kMaxEntries},
    {"playback/path", Kind::Bytes, 0, kMaxSongPath},
    {"playback/position", Kind::Number, 0, 100LL * 3600 * 1000},
    {"playback/playing", Kind::Flag, 0, 1},
    {"playback/shuffle", Kind::Flag, 0, 1},
    {"playback/repeat", Kind::Number, 0, 2},   // off, all, one
    {"replaygain/mode", Kind::Number, 0, 2},   // off, track, album
    {"replaygain/preamp", Kind::Number, -15, 15},   // dB
    {"replaygain/noclip", Kind::Flag, 0, 1},
    {"skin/name", Kind::Name, 1, 64},   // letters, digits, space . _ - as a skin's file name
    {"desktop/notify", Kind::Flag, 0, 1},   // song notifications
    {"desktop/tray", Kind::Flag, 0, 1},     // the tray icon
    {"output/device", Kind::Text, 1, 256},  // the sound device's name as listed; none: the system default
    {"output/rate", Kind::Rate, 8000, 768000},   // device, follow, or hertz
    {"output/format", Kind::Word, 0, 0, "auto f32 s32 s16"},   // the output's samples
};

// Words of output/rate and what they stand for (the hertz otherwise).
constexpr std::pair<const char*, qint64> kRateWords[] = {{"device", 0}, {"follow", -1}};

// A device's name: printable, any script; control characters never.
bool plainText(const QString& text, qint64 max)
{
    if (text.isEmpty() || text.size() > max || text.trimmed() != text)
        return false;
    for (QChar c : text)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            return false;
    return true;
}

bool plainName(const QString& text, qint64 max)
{
    if (text.isEmpty() || text.size() > max || text.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ' || u == '.'
              || u == '_' || u == '-'))
            return false;
    }
    return true;
}

const Key* find(const QString& key)
{
    for (const Key& k : kKeys)
        if (key == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// The largest file taken as settings: ours is under 2 KiB.
constexpr qint64 kMaxSize = 1 << 20;
// Keys of our sections that this build does not know (a later version's,
// or the user's) are kept and written back as they were, up to this many;
// a file with more is not taken for ours and is left alone.
constexpr int kMaxUnknownKeys = 256;

bool ourSection(const QByteArray& name)
{
    for (const Key& k : kKeys) {
        const QByteArray key(k.name);
        if (key.left(key.indexOf('/')) == name)
            return true;
    }
    return false;
}

// Whether the text is plainly a settings file of ours: nothing but blank
// lines, sections of ours and key=value lines in them. Anything else (a
// note, a README, another program's INI) is someone else's text. The keys
// in our sections that are not known are added to *unknown, their values
// as they stand, to be written back.
bool plainlyOurs(const QByteArray& bytes, Values* unknown, QString* why)
{
    QByteArray section;
    int unknownCount = 0;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (i == 0 && line.startsWith("\xef\xbb\xbf"))
            line.remove(0, 3);
        const QByteArray text = line.trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith('[') && text.endsWith(']')) {
            section = text.mid(1, text.size() - 2).trimmed();
            if (!ourSection(section)) {
                *why = QStringLiteral("line %1 starts a section [%2] of another program").arg(i + 1)
                           .arg(QString::fromUtf8(section.left(40)));
                return false;
            }
            continue;
        }
        const qsizetype eq = text.indexOf('=');
        const QByteArray name = eq > 0 ? text.left(eq).trimmed() : QByteArray();
        // An escaped name could read as a known key and be written back
        // beside it.
        if (section.isEmpty() || name.isEmpty() || name.contains('%') || name.contains('\\')) {
            *why = QStringLiteral("line %1 is not a setting of this program").arg(i + 1);
            return false;
        }
        const QString key = QString::fromUtf8(section + '/' + name);
        if (known(key))
            continue;
        if (!unknown->contains(key) && ++unknownCount > kMaxUnknownKeys) {
            *why = QStringLiteral("more than %1 keys this program does not know").arg(kMaxUnknownKeys);
            return false;
        }
        unknown->insert(key, text.mid(eq + 1).trimmed());
    }
    return true;
}

QString& overridePath()
{
    // One static behind a reference, so location() reads what setLocation() assigned.
    static QString path;
    return path;
}

void makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    // The recursion climbs until a folder exists, then creates the missing ones on the way back,
    // parents first. A failed mkdir is not reported here; opening the file in write() then fails.
    if (clean.isEmpty() || ::stat(QFile::encodeName(clean).constData(), &st) == 0)
        return;
    makeFolders(QFileInfo(clean).path());
    ::mkdir(QFile::encodeName(clean).constData(), 0700);
}

bool isText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works lazily: converting to a QString does the decoding, and hasError() means
    // something only after it.
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

QString chooseLocation(const QString& listPath, const QString& programDir, const QString& xdgConfigHome,
                       const QString& home)
{
    // A playlist kept beside the program puts the settings there too: a list in /opt/orlix with
    // the program in /opt/orlix gives /opt/orlix/orlix.conf. Otherwise the user's configuration
    // folder is used.
    if (!listPath.isEmpty() && !programDir.isEmpty()
        && QFileInfo(listPath).absolutePath() == QDir(programDir).absolutePath())
        return QDir(programDir).absolutePath() + QStringLiteral("/orlix.conf");
    // A relative or empty XDG_CONFIG_HOME is passed over, as the XDG rules ask.
    if (QDir::isAbsolutePath(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome) + QStringLiteral("/orlix/orlix.conf");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home) + QStringLiteral("/.config/orlix/orlix.conf");
    // An empty path means no settings: read() returns nothing and write() fails with a message.
    return QString();
}

QString location()
{
    if (!overridePath().isEmpty())
        return overridePath();
    // Worked out at the first call without an override; later changes to the environment have no
    // effect.
    static const QString chosen = chooseLocation(playlistfile::location(), QCoreApplication::applicationDirPath(),
                                                 qEnvironmentVariable("XDG_CONFIG_HOME"),
                                                 qEnvironmentVariable("HOME", QDir::homePath()));
    return chosen;
}

void setLocation(const QString& path) { overridePath() = path; }

bool known(const QString& key) { return find(key) != nullptr; }

bool take(const QString& key, const QString& text, Values* values)
{
    const Key* k = find(key);
    if (!k)
        return false;
    if (k->kind == Kind::Word) {
        if (!QString::fromLatin1(k->words).split(QLatin1Char(' ')).contains(text))
            return false;
        values->insert(key, text.toLatin1());
        return true;
    }
    if (k->kind == Kind::Name) {
        if (!plainName(text, k->max))
            return false;
        values->insert(key, text.toLatin1());
        return true;
    }
    if (k->kind == Kind::Text) {
        if (!plainText(text, k->max))
            return false;
        values->insert(key, text.toUtf8());
        return true;
    }
    if (k->kind == Kind::Rate) {
        for (const auto& [word, n] : kRateWords)
            if (text == QLatin1String(word)) {
                values->insert(key, n);
                return true;
            }
    }
    if (k->kind == Kind::Bytes) {
        const QByteArray hex = text.toLatin1();
        const QByteArray raw = QByteArray::fromHex(hex);
        if (text.isEmpty() || hex.size() % 2 != 0 || raw.toHex() != hex.toLower() || raw.size() > k->max)
            return false;
        values->insert(key, raw);
        return true;
    }
    qint64 n = 0;
    bool ok = false;
    if (k->kind == Kind::Flag && (text == QLatin1String("true") || text == QLatin1String("false"))) {
        n = text == QLatin1String("true");
        ok = true;
    } else {
        n = text.toLongLong(&ok);
    }
    if (!ok || n < k->min || n > k->max)
        return false;
    values->insert(key, n);
    return true;
}

QByteArray valueText(const QString& key, const QVariant& value)
{
    const Key* k = find(key);
    if (!k)
        return value.toByteArray();   // unknown: as it stood
    if (k->kind == Kind::Bytes)
        return value.toByteArray().toHex();
    if (k->kind == Kind::Name || k->kind == Kind::Word)
        return value.toByteArray();
    if (k->kind == Kind::Text) {
        // Quoted, so that a comma in the name does not make it a list.
        QByteArray t = value.toByteArray();
        t.replace('\\', "\\\\").replace('"', "\\\"");
        return '"' + t + '"';
    }
    if (k->kind == Kind::Rate)
        for (const auto& [word, n] : kRateWords)
            if (value.toLongLong() == n)
                return word;
    if (k->kind == Kind::Flag)
        return value.toLongLong() ? "true" : "false";
    return QByteArray::number(value.toLongLong());
}

Values read(const QString& path, bool* writable, QStringList* complaints)
{
    *writable = true;
    Values values;
    if (path.isEmpty())
        return values;
    bool missing = false;
    QString why;
    const QByteArray name = QFile::encodeName(path);
    const QByteArray bytes = files::readRegularFile(name, kMaxSize, &why, &missing);
    struct stat st;
    if (missing && ::lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode))
        why = QStringLiteral("a link to a file that is not there");   // a save would create its target
    else if (missing)
        return values;
    Values unknown;
    if (why.isEmpty() && !isText(bytes))
        why = QStringLiteral("not a settings file");
    else if (why.isEmpty() && !plainlyOurs(bytes, &unknown, &why))
        why = QStringLiteral("not a settings file of this program (%1); it is left as it is").arg(why);
    if (!why.isEmpty()) {
        *writable = false;
        complaints->append(QStringLiteral("orlix: cannot read the settings %1: %2; starting without them, "
                                          "and they are not saved in this session")
                               .arg(path, why));
        return values;
    }
    values = unknown;
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        *writable = false;
        complaints->append(QStringLiteral("orlix: the settings %1 are damaged; what can be read is used, "
                                          "and they are not saved in this session")
                               .arg(path));
    }
    for (const Key& k : kKeys) {
        const QString key = QLatin1String(k.name);
        if (!file.contains(key))
            continue;
        // A value with a comma that is not quoted reads as a list.
        const QVariant raw = file.value(key);
        const QString text = (raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QStringLiteral(", "))
                                                                     : raw.toString()).trimmed();
        if (!take(key, text, &values))
            complaints->append(QStringLiteral("orlix: %1: %2 = \"%3\" is not usable; not taken")
                                   .arg(path, key, text.left(40)));
    }
    return values;
}

QByteArray serialize(const Values& values)
{
    // Each section of ours in turn: the known keys in a fixed order, then
    // the unknown ones kept from the file, as they were.
    QByteArray out;
    QByteArray group;
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        const Key& k = kKeys[i];
        const QByteArray name(k.name);
        const QByteArray g = name.left(name.indexOf('/'));
        auto line = [&](const QByteArray& key, const QByteArray& value) {
            if (g != group) {
                out += (group.isEmpty() ? "[" : "\n[") + g + "]\n";
                group = g;
            }
            out += key + '=' + value + '\n';
        };
        const auto it = values.constFind(QLatin1String(k.name));
        if (it != values.constEnd())
            line(name.mid(g.size() + 1), valueText(it.key(), *it));
        const bool lastOfGroup = i + 1 == std::size(kKeys) || !QByteArray(kKeys[i + 1].name).startsWith(g + '/');
        if (!lastOfGroup)
            continue;
        const QString prefix = QString::fromLatin1(g + '/');
        for (auto u = values.lowerBound(prefix); u != values.constEnd() && u.key().startsWith(prefix); ++u)
            if (!known(u.key()))
                line(u.key().mid(prefix.size()).toUtf8(), u->toByteArray());
    }
    return out;
}

bool write(const QString& path, const Values& values, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no place for them");
        return false;
    }
    // A link is written through to the file it names, kept a link; only
    // to a regular file that is there (never creating the target elsewhere).
    bool dangling = false;
    const QByteArray target = files::saveTarget(QFile::encodeName(path), error, &dangling);
    if (target.isEmpty())
        return false;
    const QString targetName = QFile::decodeName(target);
    makeFolders(QFileInfo(targetName).absolutePath());
    QSaveFile file(targetName);
    file.setDirectWriteFallback(false);
    const QByteArray bytes = serialize(values);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace orlix::settings
