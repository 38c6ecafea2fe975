/*
 * Makes audio files for tests by running sox, lame and mpg123, and builds damaged copies byte by
 * byte. The tools are started through run(), and its false is passed on as an empty string, list
 * or array, which callers must check for. The MP3 makers start from a WAV by makeWav(), while the
 * damaged copies read an existing MP3 whole and write it out again with bytes added before or
 * after.
 */
#include "Fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace orlixtest {

bool run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    // A program that reads its standard input sees the end at once instead of waiting until the
    // timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        // Waits for the killed process to end, so that p is not destroyed while it still runs.
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    // The exit code means nothing after a crash, so the exit status is checked first. *out is
    // already filled by then, even when false is returned.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString makeWav(const QString& dir, const QString& name, double seconds, const QStringList& synth,
                int rate, int channels, double gainDb)
{
    const QString wav = QDir(dir).filePath(name + ".wav");
    // -R: the same dither on every run, so a failure can be run again.
    QStringList args{"-R", "-n", "-r", QString::number(rate), "-c", QString::number(channels),
                     "-b", "16", wav, "synth", QString::number(seconds)};
    args << synth << "gain" << QString::number(gainDb);
    return run("sox", args) ? wav : QString();
}

QString makeMp3(const QString& dir, const QString& name, double seconds, const QStringList& lameArgs,
                const QStringList& synth, int rate, int channels, double gainDb)
{
    const QString wav = makeWav(dir, name, seconds, synth, rate, channels, gainDb);
    if (wav.isEmpty())
        return {};
    const QString mp3 = QDir(dir).filePath(name + ".mp3");
    QStringList args{"--quiet"};
    args << lameArgs << wav << mp3;
    if (!run("lame", args))
        return {};
    QFile::remove(wav);
    return mp3;
}

QByteArray decodeWithMpg123(const QString& mp3)
{
    QByteArray pcm;
    if (!run("mpg123", {"-q", "-s", mp3}, &pcm))
        return {};
    return pcm;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

namespace {
QString writeFile(const QString& path, const QByteArray& head, const QByteArray& body, const QByteArray& tail)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size()
        || f.write(body) != body.size() || f.write(tail) != tail.size())
        return {};
    return path;
}
} // namespace

QString withHugeTag(const QString& mp3, const QString& dir, const QString& name, const QString& title,
                    qint64 tagBytes)
{
    const QByteArray audio = readFile(mp3);
    const QByteArray text = '\0' + title.toLatin1();
    // A tag's size leaves out its own 10-byte header, while a frame's counts only its body.
    const quint32 size = quint32(tagBytes - 10), n = quint32(text.size());
    QByteArray tag("ID3\3\0\0", 6);
    // Seven bits go in each byte, so none looks like a frame sync. The default 64 MiB gives
    // 67108854, stored as 31, 127, 127, 118. The frame size below uses all eight bits, as version
    // 2.3 wants.
    for (int shift : {21, 14, 7, 0})
        tag.append(char((size >> shift) & 0x7f));
    tag += "TIT2";
    for (int shift : {24, 16, 8, 0})
        tag.append(char((n >> shift) & 0xff));
    tag += QByteArray(2, '\0') + text;
    // Fills up to tagBytes in all, which must therefore be at least 21 plus the title's length.
    tag += QByteArray(tagBytes - tag.size(), '\0');
    return audio.isEmpty() ? QString() : writeFile(QDir(dir).filePath(name), tag, audio, {});
}

QString withJunkTail(const QString& mp3, const QString& dir, const QString& name, qint64 junkBytes, quint32 seed)
{
    const QByteArray audio = readFile(mp3);
    QByteArray junk(junkBytes, '\0');
    quint32 x = seed;
    for (char& c : junk) {
        x = x * 1664525u + 1013904223u;
        // Takes the top byte because the low bits of such a generator repeat after short periods.
        c = char(x >> 24);
    }
    return audio.isEmpty() ? QString() : writeFile(QDir(dir).filePath(name), {}, audio, junk);
}

qint64 bytesReadSoFar()
{
    QFile io("/proc/self/io");
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace orlixtest

QStringList orlixtest::makeAlbumHalves(const QString& dir, double seconds, double cutAt, const QStringList& synth)
{
    const QString whole = makeWav(dir, "whole", seconds, synth);
    if (whole.isEmpty())
        return {};
    const QString cut = QString::number(cutAt);
    QStringList mp3s;
    // With a cut at 4, the first half is the 4 seconds from 0 and the second runs from 4 to the
    // end, so no sound is lost or doubled between them.
    for (const auto& [name, trim] : {std::pair{QString("first"), QStringList{"0", cut}},
                                     std::pair{QString("second"), QStringList{cut}}}) {
        const QString wav = QDir(dir).filePath(name + ".wav"), mp3 = QDir(dir).filePath(name + ".mp3");
        if (!run("sox", QStringList{whole, wav, "trim"} + trim) || !run("lame", {"--quiet", wav, mp3}))
            return {};
        mp3s << mp3;
    }
    return mp3s;
}
