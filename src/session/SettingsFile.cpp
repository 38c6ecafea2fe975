#include "session/SettingsFile.h"

#include "adding/Files.h"
#include "playlist/PlaylistFile.h"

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

enum class Kind { Number, Flag, Bytes };
struct Key {
    const char* name;
    Kind kind;
    qint64 min, max;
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
    {"playback/path", Kind::Bytes, 0, 65536},
    {"playback/position", Kind::Number, 0, 100LL * 3600 * 1000},
    {"playback/playing", Kind::Flag, 0, 1},
    {"playback/shuffle", Kind::Flag, 0, 1},
    {"playback/repeat", Kind::Number, 0, 2},   // off, all, one
    {"replaygain/mode", Kind::Number, 0, 2},   // off, track, album
    {"replaygain/preamp", Kind::Number, -15, 15},   // dB
    {"replaygain/noclip", Kind::Flag, 0, 1},
};

const Key* find(const QString& key)
{
    for (const Key& k : kKeys)
        if (key == QLatin1String(k.name))
            return &k;
    return nullptr;
}

// The largest file taken as settings: ours is under 2 KiB.
constexpr qint64 kMaxSize = 1 << 20;

QString& overridePath()
{
    static QString path;
    return path;
}

void makeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    struct stat st;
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
    const QString text = utf8(bytes);
    return !utf8.hasError();
}

} // namespace

QString chooseLocation(const QString& listPath, const QString& programDir, const QString& xdgConfigHome,
                       const QString& home)
{
    if (!listPath.isEmpty() && !programDir.isEmpty()
        && QFileInfo(listPath).absolutePath() == QDir(programDir).absolutePath())
        return QDir(programDir).absolutePath() + QStringLiteral("/orlix.conf");
    if (QDir::isAbsolutePath(xdgConfigHome))
        return QDir::cleanPath(xdgConfigHome) + QStringLiteral("/orlix/orlix.conf");
    if (QDir::isAbsolutePath(home))
        return QDir::cleanPath(home) + QStringLiteral("/.config/orlix/orlix.conf");
    return QString();
}

QString location()
{
    if (!overridePath().isEmpty())
        return overridePath();
    static const QString chosen = chooseLocation(playlistfile::location(), QCoreApplication::applicationDirPath(),
                                                 qEnvironmentVariable("XDG_CONFIG_HOME"),
                                                 qEnvironmentVariable("HOME", QDir::homePath()));
    return chosen;
}

void setLocation(const QString& path) { overridePath() = path; }

bool known(const QString& key) { return find(key) != nullptr; }

Values read(const QString& path, bool* writable, QStringList* complaints)
{
    *writable = true;
    Values values;
    if (path.isEmpty())
        return values;
    bool missing = false;
    QString why;
    const QByteArray bytes = files::readRegularFile(QFile::encodeName(path), kMaxSize, &why, &missing);
    if (missing)
        return values;
    if (why.isEmpty() && !isText(bytes))
        why = QStringLiteral("not a settings file");
    if (!why.isEmpty()) {
        *writable = false;
        complaints->append(QStringLiteral("orlix: cannot read the settings %1: %2; starting without them, "
                                          "and they are not saved in this session")
                               .arg(path, why));
        return values;
    }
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
        const QString text = file.value(key).toString().trimmed();
        bool ok = false;
        if (k.kind == Kind::Bytes) {
            const QByteArray hex = text.toLatin1();
            const QByteArray raw = QByteArray::fromHex(hex);
            ok = !text.isEmpty() && hex.size() % 2 == 0 && raw.toHex() == hex.toLower() && raw.size() <= k.max;
            if (ok)
                values.insert(key, raw);
        } else {
            qint64 n = 0;
            if (k.kind == Kind::Flag && (text == QLatin1String("true") || text == QLatin1String("false"))) {
                n = text == QLatin1String("true");
                ok = true;
            } else {
                n = text.toLongLong(&ok);
            }
            ok = ok && n >= k.min && n <= k.max;
            if (ok)
                values.insert(key, n);
        }
        if (!ok)
            complaints->append(QStringLiteral("orlix: %1: %2 = \"%3\" is not usable; not taken")
                                   .arg(path, key, text.left(40)));
    }
    return values;
}

QByteArray serialize(const Values& values)
{
    QByteArray out;
    QByteArray group;
    for (const Key& k : kKeys) {
        const QString key = QLatin1String(k.name);
        const auto it = values.constFind(key);
        if (it == values.constEnd())
            continue;
        const QByteArray name(k.name);
        const QByteArray g = name.left(name.indexOf('/'));
        if (g != group) {
            out += (group.isEmpty() ? "[" : "\n[") + g + "]\n";
            group = g;
        }
        out += name.mid(g.size() + 1) + '=';
        if (k.kind == Kind::Bytes)
            out += it->toByteArray().toHex();
        else if (k.kind == Kind::Flag)
            out += it->toLongLong() ? "true" : "false";
        else
            out += QByteArray::number(it->toLongLong());
        out += '\n';
    }
    return out;
}

bool write(const QString& path, const Values& values, QString* error)
{
    if (path.isEmpty()) {
        *error = QStringLiteral("no place for them");
        return false;
    }
    makeFolders(QFileInfo(path).absolutePath());
    QSaveFile file(path);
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
