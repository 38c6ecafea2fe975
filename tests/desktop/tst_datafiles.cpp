// What the desktop is told the player takes (menu entry, AppStream file,
// package text, --help) against the one list in the code, and that list
// against what the engine really plays.
#include "adding/Expand.h"
#include "adding/MediaKinds.h"
#include "engine/Formats.h"
#include "engine/ModuleDecoder.h"

#include "Fixtures.h"

#include <QFile>
#include <QMimeDatabase>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace orlix::adding;

namespace {
QString dataDir;   // the build's data/ folder
QString program;   // the built program

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QSet<QString> asSet(const QStringList& list) { return {list.begin(), list.end()}; }
} // namespace

class TestDataFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void filesNameEveryType();
    void typesAreTheSuffixesTypes();
    void textsNameEveryKind();
    void offeredSuffixesPlay_data();
    void offeredSuffixesPlay();

private:
    QTemporaryDir dir_;
};

void TestDataFiles::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY2(QFile::exists(dataDir + "/org.orlix.orlix.desktop"), qPrintable(dataDir));
}

// The menu entry's MimeType and AppStream's <provides> hold exactly the
// list's types, each once.
void TestDataFiles::filesNameEveryType()
{
    const QStringList types = mediaMimeTypes();
    for (const char* wanted : {"audio/mpeg", "audio/mp2", "audio/flac", "audio/x-vorbis+ogg", "audio/x-opus+ogg",
                               "audio/x-wav", "audio/x-aiff", "audio/mp4", "audio/x-mpegurl", "audio/x-scpls"})
        QVERIFY2(types.contains(wanted), wanted);
    QCOMPARE(asSet(types).size(), types.size());

    const QString entry = readText(dataDir + "/org.orlix.orlix.desktop");
    const QRegularExpressionMatch line = QRegularExpression("^MimeType=(.*);$", QRegularExpression::MultilineOption)
                                             .match(entry);
    QVERIFY2(line.hasMatch(), qPrintable(entry));
    QCOMPARE(line.captured(1).split(';'), types);

    const QString appstream = readText(dataDir + "/org.orlix.orlix.metainfo.xml");
    QStringList provided;
    for (const auto& m : QRegularExpression("<mediatype>([^<]*)</mediatype>").globalMatch(appstream))
        provided << m.captured(1);
    QCOMPARE(provided, types);
    QVERIFY(appstream.contains("<id>org.orlix.orlix</id>"));
    QVERIFY(appstream.contains("<launchable type=\"desktop-id\">org.orlix.orlix.desktop</launchable>"));
    QVERIFY2(!appstream.contains("example."), "no placeholder address");
    QVERIFY(!appstream.contains("{{") && !appstream.contains('@'));
}

// Each kind's first type is what the MIME database calls a file with its
// suffix, so a file manager offers the player for exactly those files;
// every other type is one the database knows (a name or an alias).
void TestDataFiles::typesAreTheSuffixesTypes()
{
    QMimeDatabase db;
    for (const MediaKind& kind : mediaKinds()) {
        for (const QByteArray& suffix : kind.suffixes) {
            // .mp1 is not in the database (audio/mpeg by content); .mp4 is
            // video/mp4, which a music player does not claim
            if (suffix == "mp1" || suffix == "mp4")
                continue;
            // a suffix two types claim (.opus: Ogg, Opus in Ogg) gives both
            QStringList known;
            for (const QMimeType& type : db.mimeTypesForFileName("x." + QString::fromLatin1(suffix)))
                known << type.name();
            bool ours = false;
            for (const QString& type : known)
                ours = ours || kind.mimeTypes.contains(type);
            QVERIFY2(ours, qPrintable(suffix + " is " + known.join(' ')));
        }
        for (const QString& type : kind.mimeTypes)
            if (type != "audio/opus" && type != "audio/aiff")   // newer names the database here lacks
                QVERIFY2(db.mimeTypeForName(type).isValid(), qPrintable(type));
    }
}

// The package text and --help name every kind played.
void TestDataFiles::textsNameEveryKind()
{
    const QString kinds = songKindsText();
    QVERIFY(kinds.startsWith("MP3, MP2, FLAC,"));
    QVERIFY(kinds.endsWith(", and AAC or ALAC in MP4"));

    const QString package = readText(dataDir + "/PackageText.cmake");
    QVERIFY2(QString(package).replace(QRegularExpression("\\s+"), " ").contains(kinds), qPrintable(package));
    QVERIFY(package.contains("reads M3U and PLS playlists"));
    QVERIFY(!package.contains("MP3 files in"));
    // Debian's tools want each line of the description within 80 columns
    const QString description = package.section("CPACK_PACKAGE_DESCRIPTION \"", 1).section('"', 0, 0);
    QVERIFY(description.size() > 200);
    for (const QString& line : description.split('\n'))
        QVERIFY2(line.size() < 80, qPrintable(line));

    QProcess p;
    p.start(program, {"--help"});
    QVERIFY(p.waitForFinished(20000));
    const QString help = QString::fromUtf8(p.readAllStandardOutput()).replace(QRegularExpression("\\s+"), " ");
    QVERIFY2(help.contains("music player: it plays " + kinds + " files."), qPrintable(help));
    QVERIFY2(help.contains("playlists (.m3u, .m3u8, .pls, .cue), folders, file:// URIs or http(s):// addresses of internet streams"),
             qPrintable(help));
    QVERIFY(!help.contains("MP3 player") && !help.contains("MP3 files"));
}

// A file of every suffix offered is one the engine opens and decodes;
// ADTS .aac, which it does not, is not offered.
void TestDataFiles::offeredSuffixesPlay_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("offered");
    for (const QByteArray& s : songExtensions())
        QTest::newRow(s.constData()) << QString::fromLatin1(s) << true;
    QTest::newRow("aac (ADTS)") << "aac" << false;
}

void TestDataFiles::offeredSuffixesPlay()
{
    QFETCH(QString, suffix);
    QFETCH(bool, offered);
    QCOMPARE(songExtensions().contains(suffix.toLatin1()), offered);
    const QString wav = orlixtest::makeWav(dir_.path(), "tone.wav", 1.0);
    QVERIFY(!wav.isEmpty());
    const QString song = dir_.filePath("song." + suffix);
    QFile::remove(song);
    const QStringList ffmpeg{"-v", "error", "-y", "-i", wav};
    bool made = false;
    if (suffix == "mp3" || suffix == "mpga")
        made = orlixtest::run("lame", {"--quiet", wav, song});
    else if (suffix == "mp2")
        made = orlixtest::run("ffmpeg", ffmpeg + QStringList{"-c:a", "mp2", "-f", "mp2", song});
    else if (suffix == "mp1") {
        // no encoder writes Layer I: silent 32 kbit/s mono frames by hand
        QFile f(song);
        made = f.open(QIODevice::WriteOnly);
        for (int i = 0; i < 200; ++i)
            f.write(QByteArray("\xff\xff\x10\xc0", 4) + QByteArray(28, '\0'));
    } else if (suffix == "flac" || suffix == "ogg" || suffix == "oga" || suffix == "wav" || suffix == "aif"
               || suffix == "aiff")
        made = orlixtest::run("sox", {wav, "-t", suffix == "oga" ? "ogg" : suffix, song});
    else if (suffix == "opus")
        made = orlixtest::run("opusenc", {"--quiet", wav, song});
    else if (suffix == "m4a" || suffix == "mp4")
        made = orlixtest::run("ffmpeg", ffmpeg + QStringList{"-c:a", "aac", "-f", "mp4", song});
    else if (suffix == "aac")
        made = orlixtest::run("ffmpeg", ffmpeg + QStringList{"-c:a", "aac", "-f", "adts", song});
    QVERIFY2(made, qPrintable("no way to make a ." + suffix + " here"));

    std::string why;
    const orlix::AudioFormat format = orlix::sniffFile(QFile::encodeName(song).toStdString(), &why);
    if (!offered) {
        QCOMPARE(format, orlix::AudioFormat::Unknown);
        return;
    }
    QVERIFY2(format != orlix::AudioFormat::Unknown, why.c_str());
    std::unique_ptr<orlix::Decoder> decoder = format == orlix::AudioFormat::Mp4 ? orlix::loadMp4Decoder(&why)
                                                                                 : orlix::makeDecoder(format);
    QVERIFY2(decoder, why.c_str());
    QVERIFY2(decoder->open(QFile::encodeName(song).toStdString()), decoder->error().c_str());
    float frames[2 * 4096];
    bool end = false, rateChanged = false;
    QVERIFY(decoder->read(frames, 4096, &end, &rateChanged) > 0);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: tst_datafiles DATA-FOLDER PROGRAM [QTest options]\n", stderr);
        return 2;
    }
    dataDir = QString::fromLocal8Bit(argv[1]);
    program = QString::fromLocal8Bit(argv[2]);
    TestDataFiles test;
    return QTest::qExec(&test, QStringList{QString::fromLocal8Bit(argv[0])} + app.arguments().mid(3));
}

#include "tst_datafiles.moc"
