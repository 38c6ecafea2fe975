// The resampler's quality and cost: libsoxr (the engine's) beside the old
// windowed sinc and beside `sox rate -v` on the same input. Prints figures;
// bench/engine/resampler.sh runs it. Output: 16-bit stereo.
#include "KaiserResampler.h"
#include "engine/Resampler.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using Pcm = std::vector<std::int16_t>;

Pcm tone(int rate, double hz, int frames, double amplitude = 16000)
{
    Pcm p(std::size_t(frames) * 2);
    // Both channels carry the same sample, which is why the measurements below can read the left
    // one alone. At 48000 Hz a 1 kHz tone has a period of 48 frames, so frame 12 holds the full
    // amplitude. The amplitude must stay within 32767 to fit the sample type.
    for (int i = 0; i < frames; ++i)
        p[std::size_t(i) * 2] = p[std::size_t(i) * 2 + 1] = std::int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    return p;
}

// The engine's resampler works in float (full scale 1.0), the old one in
// 16 bits: the float one's output is rounded to 16 bits as the device would.
struct FloatResampler {
    orlix::Resampler r;
    std::vector<float> in, out;
    void reset(long from, long to) { r.reset(from, to); }
    void push(const std::int16_t* p, std::size_t n)
    {
        // n counts frames, so the buffer needs two floats for each. As a member it keeps its
        // capacity between calls, and the timed runs do not pay for an allocation at every push.
        in.resize(n * 2);
        for (std::size_t i = 0; i < n * 2; ++i)
            in[i] = p[i] / 32768.0f;
        r.push(in.data(), n);
    }
    void finish() { r.finish(); }
    std::size_t pull(std::int16_t* p, std::size_t max)
    {
        out.resize(max * 2);
        const std::size_t n = r.pull(out.data(), max);
        // The clamp comes before the cast because 1.0 scales to 32768, one more than 16 bits hold;
        // it becomes 32767 instead of wrapping to a negative sample.
        for (std::size_t i = 0; i < n * 2; ++i)
            p[i] = static_cast<std::int16_t>(std::lrint(std::fmax(-32768.0f, std::fmin(32767.0f, out[i] * 32768.0f))));
        return n;
    }
};

template <class R> Pcm run(R& r, const Pcm& in, long from, long to)
{
    r.reset(from, to);
    Pcm out;
    std::int16_t buf[2 * 4096];
    // `at` counts frames, hence the doubled offset into the samples. The last push takes what is
    // left: 44100 frames make 19 pushes of 2304 and one of 324. Draining after each push keeps
    // output from piling up in the resampler.
    for (std::size_t at = 0; at < in.size() / 2; at += 2304) {
        r.push(in.data() + at * 2, std::min<std::size_t>(2304, in.size() / 2 - at));
        while (std::size_t n = r.pull(buf, 4096))
            out.insert(out.end(), buf, buf + n * 2);
    }
    // The end of the input has to be announced before the last drain, so that frames still held
    // back come out too.
    r.finish();
    while (std::size_t n = r.pull(buf, 4096))
        out.insert(out.end(), buf, buf + n * 2);
    return out;
}

Pcm withSox(const Pcm& in, long from, long to)
{
    const std::string a = "/tmp/orlix-resampler-bench-in.raw", b = "/tmp/orlix-resampler-bench-out.raw";
    FILE* f = std::fopen(a.c_str(), "wb");
    std::fwrite(in.data(), 2, in.size(), f);
    std::fclose(f);
    // Raw files have no header, so rate, sample format and channels are spelled out for both
    // sides. -D turns off sox's dither, whose added noise would otherwise count against it in the
    // THD+N figure.
    const std::string cmd = "sox -D -t raw -r " + std::to_string(from) + " -e signed -b 16 -c 2 " + a + " -t raw -r "
                            + std::to_string(to) + " -e signed -b 16 -c 2 " + b + " rate -v";
    if (std::system(cmd.c_str()) != 0)
        return {};
    Pcm out;
    f = std::fopen(b.c_str(), "rb");
    std::int16_t buf[4096];
    while (std::size_t n = std::fread(buf, 2, 4096, f))
        out.insert(out.end(), buf, buf + n);
    std::fclose(f);
    std::remove(a.c_str());
    std::remove(b.c_str());
    return out;
}

// A tone's level (dB against `ref` amplitude) over the middle, Blackman
// windowed.
double level(const Pcm& p, int rate, double hz, double ref = 16000)
{
    // Skips the first and last tenth, where the tone's abrupt start and end disturb the filters:
    // of 48000 frames, 38400 are measured from frame 4800 on.
    const std::size_t frames = p.size() / 2, from = frames / 10, n = frames * 8 / 10;
    double re = 0, im = 0, wsum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = double(i) / (n - 1);
        // The taper to zero at both ends keeps a tone that does not fill whole cycles from leaking
        // into the result.
        const double w = 0.42 - 0.5 * std::cos(2 * M_PI * x) + 0.08 * std::cos(4 * M_PI * x);
        const double ph = 2 * M_PI * hz * double(from + i) / rate;
        re += w * p[(from + i) * 2] * std::cos(ph);
        im += w * p[(from + i) * 2] * std::sin(ph);
        wsum += w;
    }
    // Correlating with sine and cosine together makes the result independent of phase, so a
    // resampler's delay does not matter. The factor 2 undoes the mean of one half of a squared
    // sine: an amplitude of 8000 against 16000 gives -6.02 dB. The tiny lower bound keeps the
    // logarithm away from zero.
    return 20 * std::log10(std::max(2 * std::hypot(re, im) / wsum, 1e-12) / ref);
}

// THD+N of a 1 kHz tone: everything but the tone, against the tone.
double thdn(const Pcm& p, int rate)
{
    const std::size_t frames = p.size() / 2, from = frames / 10, n = frames * 8 / 10;
    double re = 0, im = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ph = 2 * M_PI * 1000.0 * double(from + i) / rate;
        re += p[(from + i) * 2] * std::cos(ph);
        im += p[(from + i) * 2] * std::sin(ph);
    }
    // The sine and cosine parts of the tone as it came out, so a change of gain or phase is not
    // counted as distortion. No window is needed over whole cycles: 35280 frames at 44100 Hz hold
    // exactly 800.
    const double a = 2 * re / n, b = 2 * im / n;
    double rest = 0, all = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double ph = 2 * M_PI * 1000.0 * double(from + i) / rate;
        const double t = a * std::cos(ph) + b * std::sin(ph);
        const double x = p[(from + i) * 2];
        rest += (x - t) * (x - t);
        all += t * t;
    }
    // These are sums of squares, hence 10 and not 20: a remainder of one millionth of the tone's
    // energy is -60 dB.
    return 10 * std::log10(std::max(rest, 1e-12) / all);
}

} // namespace

int main()
{
    const int pairs[][2] = {{44100, 48000}, {48000, 44100}, {48000, 96000}, {96000, 48000}, {96000, 44100}, {44100, 96000}};
    std::printf("passband (worst of 20 Hz .. 20 kHz, dB), alias of 22.5 kHz (96 -> 44.1 kHz only), THD+N at 1 kHz\n");
    std::printf("%-16s %10s %10s %10s\n", "rates", "libsoxr", "old sinc", "sox -v");
    for (const auto& pr : pairs) {
        double worst[3] = {0, 0, 0};
        for (double hz : {20.0, 100.0, 1000.0, 10000.0, 15000.0, 18000.0, 20000.0}) {
            // As many frames as the input rate, so one second of tone.
            const Pcm in = tone(pr[0], hz, pr[0]);
            FloatResampler s;
            orlix::KaiserResampler k;
            const double d[3] = {level(run(s, in, pr[0], pr[1]), pr[1], hz), level(run(k, in, pr[0], pr[1]), pr[1], hz),
                                 level(withSox(in, pr[0], pr[1]), pr[1], hz)};
            // Keeps the deviation largest in size with its sign, so a loss of -0.3 dB replaces a
            // gain of 0.1 dB and still shows as a loss.
            for (int i = 0; i < 3; ++i)
                if (std::abs(d[i]) > std::abs(worst[i]))
                    worst[i] = d[i];
        }
        std::printf("%6d -> %-6d %10.3f %10.3f %10.3f\n", pr[0], pr[1], worst[0], worst[1], worst[2]);
    }
    {
        // 22.5 kHz lies above 22.05 kHz, half the output rate, so the filter should remove it.
        // What gets through folds down to 44100 - 22500 = 21600 Hz, where it is measured; lower is
        // better.
        const Pcm in = tone(96000, 22500, 96000);
        FloatResampler s;
        orlix::KaiserResampler k;
        std::printf("alias 96 -> 44.1 %10.1f %10.1f %10.1f  (dB at 21.6 kHz)\n", level(run(s, in, 96000, 44100), 44100, 21600),
                    level(run(k, in, 96000, 44100), 44100, 21600), level(withSox(in, 96000, 44100), 44100, 21600));
        const Pcm t = tone(48000, 1000, 48000, 29000);
        std::printf("THD+N 48 -> 44.1 %10.1f %10.1f %10.1f  (dB, 16-bit out: the floor is about -98)\n",
                    thdn(run(s, t, 48000, 44100), 44100), thdn(run(k, t, 48000, 44100), 44100), thdn(withSox(t, 48000, 44100), 44100));
    }
    // CPU per second of audio: white noise, 20 s, best of three.
    std::printf("\nCPU, ms per second of audio to 44.1 kHz\n%-16s %10s %10s\n", "from", "libsoxr", "old sinc");
    for (int rate : {48000, 96000}) {
        // The fixed seed gives the same noise on every run, so figures can be compared between
        // runs.
        std::mt19937 rng(1);
        std::uniform_int_distribution<int> u(-16000, 16000);
        Pcm in(std::size_t(rate) * 20 * 2);
        for (auto& x : in)
            x = std::int16_t(u(rng));
        double best[2] = {1e9, 1e9};
        for (int round = 0; round < 3; ++round) {
            FloatResampler s;
            orlix::KaiserResampler k;
            auto t0 = std::chrono::steady_clock::now();
            // The time includes reset, the final drain and growing the output; for libsoxr also
            // the conversion to float and back.
            run(s, in, rate, 44100);
            auto t1 = std::chrono::steady_clock::now();
            run(k, in, rate, 44100);
            auto t2 = std::chrono::steady_clock::now();
            // The minimum drops rounds slowed by other work on the machine. Dividing by the 20
            // seconds of input gives the cost per second: 100 ms for the whole run is 5 ms.
            best[0] = std::min(best[0], std::chrono::duration<double, std::milli>(t1 - t0).count() / 20);
            best[1] = std::min(best[1], std::chrono::duration<double, std::milli>(t2 - t1).count() / 20);
        }
        std::printf("%-16d %10.2f %10.2f\n", rate, best[0], best[1]);
    }
    return 0;
}
