#include "app/CommandLine.h"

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

void say(FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
}

// Qt's own options, taken by the application object from the arguments we
// get; listed so they are not mistaken for ours or for files.
void addQtOptions(QCommandLineParser* parser)
{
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

QByteArray SongPathFromArgument(const QString& argument, QString* refusal)
{
    refusal->clear();
    QString path = argument;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        QUrl url(argument);
        const QString host = url.host();
        if (!url.isValid() || !url.isLocalFile()
            || (!host.isEmpty() && host != QLatin1String("localhost") && host != QSysInfo::machineHostName())) {
            *refusal = QStringLiteral("not a local file");
            return {};
        }
        url.setHost(QString());   // our own host: a plain path, not a network share
        path = url.toLocalFile();
    } else if (argument.contains(QLatin1String("://")) && scheme.match(argument).hasMatch()) {
        *refusal = QStringLiteral("not a local file");
        return {};
    }
    if (path.isEmpty()) {
        *refusal = QStringLiteral("no such file");
        return {};
    }
    const QByteArray absolute = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // stat only: opening a FIFO or a device could block
    struct stat st;
    if (::stat(absolute.constData(), &st) != 0) {
        *refusal = errno == ENOENT ? QStringLiteral("no such file") : QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    if (S_ISDIR(st.st_mode)) {
        *refusal = QStringLiteral("is a folder");
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        *refusal = QStringLiteral("not a regular file");
        return {};
    }
    if (::access(absolute.constData(), R_OK) != 0) {
        *refusal = QStringLiteral("cannot be read");
        return {};
    }
    return absolute;
}

CommandLine ParseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("A small skinned MP3 player."));
    parser.addPositionalArgument(QStringLiteral("files"),
                                 QStringLiteral("MP3 files or file:// URIs: added to the playlist, the first of them "
                                                "played. A player already running takes them over."),
                                 QStringLiteral("[FILE|URI...]"));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    addQtOptions(&parser);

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
        const QByteArray path = SongPathFromArgument(argument, &refusal);
        if (path.isEmpty())
            say(stderr, QStringLiteral("%1: skipped %2: %3\n").arg(program, argument, refusal));
        else
            result.files.append(path);
    }
    return result;
}
