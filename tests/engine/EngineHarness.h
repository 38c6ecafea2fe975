#pragma once
// Shared helpers of the engine tests: where the output goes, and measuring
// captured 16-bit stereo audio.
#include "Fixtures.h"
#include "engine/PeakSource.h"
#include "engine/XaudioPlayer.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace enginetest {

// Output through SDL's disk driver into `file`, at real-time pace unless
// unpaced; or through the dummy driver when file is empty. Players made
// from now on open it in `format`.
inline void routeOutput(orlix::OutputChoice format, const QString& file, bool paced = true)
{
    TXaudioPlayer::setStartOutputFormat(format);
    if (file.isEmpty()) {
        qputenv("SDL_AUDIODRIVER", "dummy");
        qunsetenv("SDL_DISKAUDIOFILE");
        return;
    }
    QFile::remove(file);
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", file.toLocal8Bit());
    if (paced)
        qunsetenv("SDL_DISKAUDIODELAY");
    else
        qputenv("SDL_DISKAUDIODELAY", "0");
}

// Every notification of one engine, recorded.
struct Spies {
    explicit Spies(TXaudioPlayer* p)
        : state(p, &TXaudioPlayer::OnNotifyPlayerState), position(p, &TXaudioPlayer::OnNotifyInputPosition),
          timecode(p, &TXaudioPlayer::OnNotifyInputTimecode), duration(p, &TXaudioPlayer::OnNotifyInputDuration),
          stream(p, &TXaudioPlayer::OnNotifyInputStreamInfo), balance(p, &TXaudioPlayer::OnNotifyOutputBalance),
          pcm(p, &TXaudioPlayer::OnNotifyOutputPcmLevel), master(p, &TXaudioPlayer::OnNotifyOutputMasterLevel)
    {
    }
    QSignalSpy state, position, timecode, duration, stream, balance, pcm, master;

    QList<int> states() const
    {
        QList<int> out;
        for (const auto& args : state)
            out << int(args.at(0).value<orlix::EngineState>());
        return out;
    }
    int lastState() const { return state.isEmpty() ? -1 : int(state.last().at(0).value<orlix::EngineState>()); }
};

using Pcm = std::vector<std::int16_t>;

inline Pcm samples(const QByteArray& bytes)
{
    Pcm out(static_cast<std::size_t>(bytes.size()) / 2);
    if (!out.empty())
        std::memcpy(out.data(), bytes.constData(), out.size() * 2);
    return out;
}

inline Pcm monoToStereo(const Pcm& mono)
{
    Pcm out(mono.size() * 2);
    for (std::size_t i = 0; i < mono.size(); ++i)
        out[2 * i] = out[2 * i + 1] = mono[i];
    return out;
}

// Where the reference (from frame refFrame on, a stretch of `frames`
// frames) first occurs in the capture, as a frame index; -1 if nowhere.
inline long findFrames(const Pcm& capture, const Pcm& ref, std::size_t refFrame, std::size_t frames = 2048)
{
    if ((refFrame + frames) * 2 > ref.size())
        return -1;
    const auto begin = ref.begin() + static_cast<long>(refFrame * 2);
    for (std::size_t at = 0; at + frames * 2 <= capture.size(); at += 2) {
        if (capture[at] == *begin && std::equal(begin, begin + static_cast<long>(frames * 2),
                                                capture.begin() + static_cast<long>(at)))
            return static_cast<long>(at / 2);
    }
    return -1;
}

inline bool allZero(const Pcm& p, std::size_t fromFrame, std::size_t toFrame)
{
    toFrame = std::min(toFrame, p.size() / 2);
    for (std::size_t i = fromFrame * 2; i < toFrame * 2; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Drops every run of at least `minRun` silent frames: what is left is the
// audio that was played, without the silence written while stopped/paused.
inline Pcm withoutSilence(const Pcm& p, std::size_t minRun = 64)
{
    Pcm out;
    out.reserve(p.size());
    const std::size_t frames = p.size() / 2;
    std::size_t i = 0;
    while (i < frames) {
        std::size_t j = i;
        while (j < frames && p[2 * j] == 0 && p[2 * j + 1] == 0)
            ++j;
        if (j - i < minRun)
            out.insert(out.end(), p.begin() + static_cast<long>(2 * i), p.begin() + static_cast<long>(2 * j));
        if (j < frames) {
            out.push_back(p[2 * j]);
            out.push_back(p[2 * j + 1]);
        }
        i = j + 1;
    }
    return out;
}

inline int peak(const Pcm& p, int channel)
{
    int m = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < p.size(); i += 2)
        m = std::max(m, std::abs(static_cast<int>(p[i])));
    return m;
}

inline double rms(const Pcm& p, int channel)
{
    double s = 0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < p.size(); i += 2, ++n)
        s += double(p[i]) * p[i];
    return n ? std::sqrt(s / n) : 0.0;
}

inline double db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-9)); }

// Amplitude of one frequency in one channel (Goertzel).
inline double toneLevel(const Pcm& p, int channel, double hz, int rate = 44100)
{
    const double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    std::size_t n = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < p.size(); i += 2, ++n) {
        const double s0 = p[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return n ? 2 * std::sqrt(std::max(power, 0.0)) / n : 0.0;
}

// Captured output, read after the engine has closed the device.
inline Pcm readCapture(const QString& file) { return samples(orlixtest::readFile(file)); }

// The engine's error boxes, captured for the length of a test.
struct Messages {
    Messages()
    {
        TXaudioPlayer::setMessageHandler([this](const QString& t) { texts << t; });
    }
    ~Messages() { TXaudioPlayer::setMessageHandler({}); }
    QStringList texts;
};

// The engine's log lines (category orlix.engine), captured for the length
// of a test; other messages go on as before.
struct EngineLog {
    EngineLog()
    {
        current() = this;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& c, const QString& m) {
            if (c.category && QByteArray(c.category) == "orlix.engine" && current())
                current()->lines << m;
            else if (current() && current()->previous_)
                current()->previous_(type, c, m);
        });
    }
    ~EngineLog()
    {
        qInstallMessageHandler(previous_);
        current() = nullptr;
    }
    QStringList matching(const QString& part) const { return lines.filter(part); }
    QStringList lines;

private:
    static EngineLog*& current()
    {
        static EngineLog* log = nullptr;
        return log;
    }
    QtMessageHandler previous_ = nullptr;
};

} // namespace enginetest
