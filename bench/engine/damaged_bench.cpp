// What damaged songs cost: bench/engine/damaged.sh makes them and runs this.
//   orlix_damaged_bench open FILE [N]        the engine's open (best of N, ms) and the length it found
//   orlix_damaged_bench tags FILE            ReadSongTags: ms, bytes read, length
//   orlix_damaged_bench input FILE           the engine's Input of any kind: open (ms, or why it
//                                            refused), the length, and decoding it all (ms, frames)
//   orlix_damaged_bench join FIRST SECOND    FIRST then SECOND through the engine, output to
//                                            SDL_DISKAUDIOFILE; prints what was heard of FIRST
//                                            and the silence before SECOND, in ms
#include "Fixtures.h"
#include "engine/Input.h"
#include "engine/Mpg123Input.h"
#include "engine/XaudioPlayer.h"
#include "tags/SongTags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int openBench(const char* file, int runs)
{
    orlix::Mpg123Input in;
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        const bool ok = in.open(file);
        best = std::min(best, t.nsecsElapsed() / 1e6);
        if (!ok) {
            std::printf("open_failed %s\n", in.error().c_str());
            return 1;
        }
    }
    std::printf("open_ms %.2f\nlength_ms %.1f\n", best, in.lengthSamples() * 1000.0 / in.rate());
    return 0;
}

int tagsBench(const char* file)
{
    const long long before = orlixtest::bytesReadSoFar();
    QElapsedTimer t;
    t.start();
    const orlix::SongTags tags = orlix::ReadSongTags(file);
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("tags_ms %.2f\nbytes_read %lld\nlength_ms %lld\ntitle %s\n", ms, orlixtest::bytesReadSoFar() - before,
                tags.lengthMs, qPrintable(tags.title));
    return 0;
}

int inputBench(const char* file)
{
    orlix::Input in;
    in.setGainSetting({orlix::GainMode::Track});   // the song's tags read as it opens
    QElapsedTimer t;
    t.start();
    const bool ok = in.open(file);
    std::printf("open_ms %.2f\n", t.nsecsElapsed() / 1e6);
    if (!ok) {
        std::printf("refused %s\n", in.error().c_str());
        return 0;
    }
    t.restart();
    std::vector<float> buf(2 * 4096);
    long long frames = 0;
    for (bool end = false, changed = false; !end && !changed;)
        frames += (long long)in.read(buf.data(), 4096, &end, &changed);
    std::printf("length_ms %.1f\ndecode_ms %.2f\nframes %lld\n", in.lengthSamples() * 1000.0 / in.rate(),
                t.nsecsElapsed() / 1e6, frames);
    return 0;
}

int joinBench(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TXaudioPlayer::setMessageHandler([](const QString& text) { std::fprintf(stderr, "engine: %s\n", qPrintable(text)); });
    const QByteArray first = argv[2], second = argv[3];
    int ends = 0;
    {
        TXaudioPlayer player;
        QObject::connect(&player, &TXaudioPlayer::OnNotifyInputEnding, &player,
                         [&] { player.InputQueueNext(ends == 0 ? second : QByteArray()); });
        QObject::connect(&player, &TXaudioPlayer::OnNotifyPlayerState, &player, [&](orlix::EngineState s) {
            if (s != orlix::EngineState::Ended)
                return;
            if (++ends == 1) {
                player.InputOpen(second);
                player.Play();
            } else {
                QTimer::singleShot(300, &app, &QCoreApplication::quit);
            }
        });
        player.InputOpen(first);
        player.Play();
        QTimer::singleShot(20000, &app, &QCoreApplication::quit);
        app.exec();
    }
    QFile f(qgetenv("SDL_DISKAUDIOFILE"));
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray raw = f.readAll();
    const auto* s = reinterpret_cast<const std::int16_t*>(raw.constData());
    const long frames = raw.size() / 4;
    auto silent = [&](long i) { return s[2 * i] == 0 && s[2 * i + 1] == 0; };
    long start = 0;
    while (start < frames && silent(start))
        ++start;
    // The first silent stretch of 64 frames or more after the start ends
    // the first song; the next sound is the second.
    long at = start, gap = 0;
    for (long i = start; i < frames; ++i) {
        if (!silent(i))
            continue;
        long j = i;
        while (j < frames && silent(j))
            ++j;
        if (j - i >= 64) {
            at = i;
            gap = j < frames ? j - i : -1;
            break;
        }
        i = j;
    }
    std::printf("first_heard_ms %.1f\nsilence_before_next_ms %.1f\n", (at - start) * 1000.0 / 44100,
                gap < 0 ? -1.0 : gap * 1000.0 / 44100);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "open") == 0)
        return openBench(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5);
    if (argc >= 3 && std::strcmp(argv[1], "tags") == 0)
        return tagsBench(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "input") == 0)
        return inputBench(argv[2]);
    if (argc >= 4 && std::strcmp(argv[1], "join") == 0)
        return joinBench(argc, argv);
    std::fprintf(stderr, "usage: %s open FILE [N] | tags FILE | input FILE | join FIRST SECOND\n", argv[0]);
    return 2;
}
