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
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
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

} // namespace orlixtest

QStringList orlixtest::makeAlbumHalves(const QString& dir, double seconds, double cutAt, const QStringList& synth)
{
    const QString whole = makeWav(dir, "whole", seconds, synth);
    if (whole.isEmpty())
        return {};
    const QString cut = QString::number(cutAt);
    QStringList mp3s;
    for (const auto& [name, trim] : {std::pair{QString("first"), QStringList{"0", cut}},
                                     std::pair{QString("second"), QStringList{cut}}}) {
        const QString wav = QDir(dir).filePath(name + ".wav"), mp3 = QDir(dir).filePath(name + ".mp3");
        if (!run("sox", QStringList{whole, wav, "trim"} + trim) || !run("lame", {"--quiet", wav, mp3}))
            return {};
        mp3s << mp3;
    }
    return mp3s;
}
