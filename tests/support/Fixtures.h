#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlixtest {

// Decoded samples (full scale 1.0) on the 16-bit scale, rounded half up
// and clamped as the reference decoders do.
inline void appendS16(std::vector<std::int16_t>& out, const float* in, std::size_t samples)
{
    for (std::size_t i = 0; i < samples; ++i) {
        const double v = std::floor(static_cast<double>(in[i]) * 32768.0 + 0.5);
        out.push_back(static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v));
    }
}

// Runs a program, returns true when it exits with 0. Output goes to *out.
bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
         int timeoutMs = 60000);

// A WAV of sine tones made by sox: `synth` arguments after the length,
// e.g. {"sine", "440"}. Rate and channel count as given.
QString makeWav(const QString& dir, const QString& name, double seconds,
                const QStringList& synth = {"sine", "440"}, int rate = 44100,
                int channels = 2, double gainDb = -6.0);

// An MP3 made by lame from a sox tone; lameArgs e.g. {"-b","128"}, {"-V","2"},
// {"-V","2","-t"} (no Xing block), {"--id3v1-only","--tt","Title","--ta","Artist"}.
QString makeMp3(const QString& dir, const QString& name, double seconds,
                const QStringList& lameArgs = {"-b", "128"},
                const QStringList& synth = {"sine", "440"}, int rate = 44100,
                int channels = 2, double gainDb = -6.0);

// Two tracks of one recording without a pause: a sox tone of `seconds`
// cut at `cutAt` seconds, each half encoded by lame (with its encoder delay
// and padding in its header) as <dir>/first.mp3 and <dir>/second.mp3.
// Returns both paths, or an empty list on failure.
QStringList makeAlbumHalves(const QString& dir, double seconds, double cutAt, const QStringList& synth);

// The PCM that mpg123 decodes from a file: signed 16-bit native, interleaved.
QByteArray decodeWithMpg123(const QString& mp3);

// Raw signed 16-bit stereo (or mono) samples, read from a file.
QByteArray readFile(const QString& path);

// Damaged copies of an MP3, written as <dir>/<name>; empty on failure.
// Behind an ID3v2.3 tag of `tagBytes` in all whose first frame is a TIT2
// of `title`, the rest padding:
QString withHugeTag(const QString& mp3, const QString& dir, const QString& name, const QString& title,
                    qint64 tagBytes = 64 << 20);
// Followed by `junkBytes` pseudo-random bytes from `seed`:
QString withJunkTail(const QString& mp3, const QString& dir, const QString& name, qint64 junkBytes = 300000,
                     quint32 seed = 2024);

// Bytes this process has read so far (rchar in /proc/self/io): what a
// call reads is the difference. -1 when not known.
qint64 bytesReadSoFar();

} // namespace orlixtest
