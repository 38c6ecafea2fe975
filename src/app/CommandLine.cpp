/*
 * Turns the program's arguments into a CommandLine: the files, folders and stream addresses to
 * add, as bytes, or a wish to exit with a code. Qt's parser works on QString, which cannot hold
 * names that are not UTF-8, so ArgumentFromBytes escapes their odd bytes and BytesFromArgument
 * restores them after parsing. Each positional argument then goes through SongPathFromArgument,
 * which makes it absolute and asks SongPathRefusal whether it can be added. ParseCommandLine at
 * last looks into the songs' content, and reports what it refuses on stderr without giving up the
 * rest.
 */
#include "app/CommandLine.h"

#include "adding/Expand.h"
#include "adding/Locations.h"
#include "adding/MediaKinds.h"
#include "engine/Formats.h"

#include "adding/Files.h"

#include "core/PlaylistFile.h"
#include "files/Where.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Goes through fputs, not a format, so a % in the text is printed as it stands.
void say(FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

// Qt's own options, taken by the application object from the arguments we
// get; listed so they are not mistaken for ours or for files.
void addQtOptions(QCommandLineParser* parser)
{
    // These take the next word as their value. Were "platform" listed as a plain flag, the "xcb"
    // of "-platform xcb" would be taken for a file.
    const char* const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                     "qwindowgeometry", "geometry", "qwindowicon", "icon",
                                     "qwindowtitle", "title", "session", "display", "name",
                                     "style", "stylesheet", "qmljsdebugger"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char* name : withValue) {
        QCommandLineOption o(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser->addOption(o);
    }
    for (const char* name : flags) {
        QCommandLineOption o(QString::fromLatin1(name));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        parser->addOption(o);
    }
}

} // namespace

// Decodes UTF-8 by hand so that no byte is lost: valid sequences become their characters, and each
// byte that fits none becomes a lone low surrogate, U+DC80 to U+DCFF. Valid input never yields
// such a lone surrogate, which lets BytesFromArgument tell the escapes apart.
QString ArgumentFromBytes(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        // the length of a valid UTF-8 sequence here, or 0
        const uchar b = p[i];
        // Bytes 0x80 to 0xBF only continue a sequence, 0xC0 and 0xC1 could only start overlong
        // ones, and those above 0xF4 would pass U+10FFFF; all get 0.
        int len = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        // The lead byte's payload bits; each continuation byte adds six. For C3 A9: 0x03, then
        // 0x03 << 6 | 0x29 = 0xE9, "é".
        char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
        if (len > 1) {
            if (i + len > n) {
                len = 0;
            } else {
                for (int k = 1; k < len && len; ++k) {
                    if ((p[i + k] & 0xC0) != 0x80)
                        len = 0;
                    c = (c << 6) | (p[i + k] & 0x3F);
                }
                // The smallest character that needs this many bytes. A longer spelling, such as E0
                // 80 80, is refused, since encoding it again would give other bytes; so are
                // encoded surrogates, which would mix with the escapes.
                const char32_t least = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
                if (len && (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
                    len = 0;
            }
        }
        if (len == 0) {
            // Only a byte from 0x80 up gets here: 0xE9 becomes U+DCE9. Just this one byte is used
            // up, so the next may start a valid sequence of its own.
            out.append(QChar(char16_t(0xDC00 + b)));
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
        i += len;
    }
    return out;
}

// The inverse of ArgumentFromBytes: the stretches between escapes are encoded as UTF-8, and each
// escape becomes its single byte, U+DCE9 giving 0xE9.
QByteArray BytesFromArgument(const QString& argument)
{
    QByteArray out;
    qsizetype from = 0;
    // Runs one step past the end, so that the stretch after the last escape is written too.
    for (qsizetype i = 0; i <= argument.size(); ++i) {
        // A low surrogate after a high one is half of a real character, not an escape: U+1F480 is
        // stored as D83D DC80 and must stay whole.
        const bool escaped = i < argument.size() && argument.at(i).unicode() >= 0xDC80
                             && argument.at(i).unicode() <= 0xDCFF
                             && (i == 0 || !argument.at(i - 1).isHighSurrogate());
        if (i == argument.size() || escaped) {
            out += QStringView(argument).mid(from, i - from).toUtf8();
            if (escaped)
                out += char(argument.at(i).unicode() - 0xDC00);
            from = i + 1;
        }
    }
    return out;
}

namespace {

// The current folder as bytes, the buffer doubled until the name fits. Empty when the system
// cannot name it, as when it was deleted.
QByteArray currentFolder()
{
    QByteArray buf(4096, Qt::Uninitialized);
    while (!::getcwd(buf.data(), size_t(buf.size()))) {
        if (errno != ERANGE)
            return {};
        buf.resize(buf.size() * 2);
    }
    // Built from the C string, so the unused rest of the buffer is left out.
    return QByteArray(buf.constData());
}

} // namespace

// Why a path cannot be added, or an empty string when it can. Streams are answered first, since an
// address would fail the test for a leading slash. The tests on the text come before stat, which
// would stop reading at a zero byte and look at another name.
QString SongPathRefusal(const QByteArray& path)
{
    if (orlix::isStream(std::string_view(path.constData(), size_t(path.size()))))
        return orlix::adding::streamRefusal(path);   // an address: nothing on the disk to look at
    if (path.isEmpty())
        return QStringLiteral("no such file");
    if (!path.startsWith('/'))
        return QStringLiteral("not an absolute path");
    if (path.contains('\0'))
        return QStringLiteral("no such file");   // the system could never name it
    if (!orlix::playlistfile::canHold(path))
        return QStringLiteral("its name holds a line break, which the playlist cannot keep");
    // stat only: opening a FIFO or a device could block
    struct stat st;
    if (::stat(path.constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("no such file") : QString::fromLocal8Bit(std::strerror(errno));
    // A folder needs both rights: read to list its names, search to reach the files under them.
    if (S_ISDIR(st.st_mode))
        return ::access(path.constData(), R_OK | X_OK) == 0 ? QString() : QStringLiteral("cannot be read");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("not a regular file");
    if (::access(path.constData(), R_OK) != 0)
        return QStringLiteral("cannot be read");
    return {};
}

// Gives the absolute path or the address to add, or empty with *refusal set; exactly one of the
// two is filled. A stream returns early, its bytes untouched, because cleanPath would fold the
// "//" after its scheme.
QByteArray SongPathFromArgument(const QByteArray& argument, QString* refusal)
{
    refusal->clear();
    if (orlix::isStream(std::string_view(argument.constData(), size_t(argument.size())))) {
        *refusal = orlix::adding::streamRefusal(argument);
        return refusal->isEmpty() ? argument : QByteArray();
    }
    QByteArray path = argument;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (argument.left(5).compare("file:", Qt::CaseInsensitive) == 0) {
        QUrl url(QString::fromUtf8(argument));
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile()
            || (!host.isEmpty() && host != QLatin1String("localhost") && host != QSysInfo::machineHostName())) {
            *refusal = QStringLiteral("not a local file");
            return {};
        }
        // escaped bytes come back as they were: names need not be UTF-8
        path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    } else if (argument.contains("://") && scheme.match(QString::fromUtf8(argument)).hasMatch()) {
        *refusal = QStringLiteral("not a local file");
        return {};
    }
    if (path.isEmpty()) {
        *refusal = QStringLiteral("no such file");
        return {};
    }
    // The current folder is asked for only when the path is relative, so absolute names still work
    // after that folder is gone.
    QByteArray folder;
    if (!path.startsWith('/') && (folder = currentFolder()).isEmpty()) {
        *refusal = QStringLiteral("the current folder is gone");
        return {};
    }
    const QByteArray absolute = orlix::files::cleanPath(path.startsWith('/') ? path : folder + '/' + path);
    *refusal = SongPathRefusal(absolute);
    return refusal->isEmpty() ? absolute : QByteArray();
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    // Lets a single dash start a long name, as Qt's own options are written: "-style" is one
    // option, not five letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("A small skinned music player: it plays %1 files.").arg(orlix::adding::songKindsText()));
    QStringList playlists;
    for (const QByteArray& ext : orlix::adding::playlistExtensions())
        playlists << QStringLiteral(".") + QString::fromLatin1(ext);
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("Songs, playlists (%1), folders, file:// URIs or http(s):// "
                                                "addresses of internet streams: added to the "
                                                "playlist, the first of them played. A player already running "
                                                "takes them over.")
                                     .arg(playlists.join(QStringLiteral(", "))),
                                 QStringLiteral("[FILE|URI|URL...]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addQtOptions(&parser);

    // parse only records an error, where process would print it and exit. Help and version are
    // looked at before the error, so they answer even beside an unknown option.
    const bool parsed = parser.parse(arguments);
    const QString program = arguments.isEmpty() ? QStringLiteral("orlix") : QFileInfo(arguments.first()).fileName();
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // no application object yet: name the program ourselves
        say(stdout, parser.helpText().replace(QLatin1String("<executable_name>"), program));
        result.exit = true;
        return result;
    }
    if (parser.isSet(version)) {
        say(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
                        + QLatin1Char('\n'));
        result.exit = true;
        return result;
    }
    if (!parsed) {
        say(stderr, QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, parser.errorText()));
        result.exit = true;
        result.exitCode = 1;
        return result;
    }
    for (const QString& argument : parser.positionalArguments()) {
        QString refusal;
        QByteArray name = BytesFromArgument(argument);
        QByteArray path = SongPathFromArgument(name, &refusal);
        // A song is told by its content, here and now, so that the reason
        // reaches the one who typed the name rather than the running player.
        if (!path.isEmpty() && !orlix::isStream(std::string_view(path.constData(), size_t(path.size())))
            && !orlix::adding::isPlaylistName(path)) {
            // Folders and empty files are not sniffed. Clearing the path sends an unknown format
            // to the same report as the other refusals.
            struct stat st;
            std::string why;
            if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
                && orlix::sniffFile(path.toStdString(), &why) == orlix::AudioFormat::Unknown) {
                refusal = QString::fromStdString(why);
                path.clear();
            }
        }
        if (!path.isEmpty()) {
            result.files.append(path);
            continue;
        }
        // the name as given, on one line
        name.replace('\n', "\\n").replace('\r', "\\r");
        std::fprintf(stderr, "%s: skipped %s: %s\n", program.toLocal8Bit().constData(), name.constData(),
                     refusal.toLocal8Bit().constData());
    }
    return result;
}
