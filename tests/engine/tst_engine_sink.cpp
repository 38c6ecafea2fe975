// The engine's sound output: the engine plays through the output it is
// given, and the SDL output hands SDL's device what its pull callback fills.
// Output format wanted here: 44.1 kHz, 16-bit stereo (unless a case says another).
#include "EngineHarness.h"
#include "engine/Engine.h"
#include "engine/SdlOutput.h"

#include <SDL.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

using namespace enginetest;
using namespace orlix;

namespace {

// An output with no device: the test pulls the blocks itself.
struct PulledOutput final : AudioOutput {
    mutable std::mutex m;
    Pull pull = nullptr;
    void* context = nullptr;
    OutputFormat format;
    std::string device = "unset";
    std::string stream;
    std::atomic<int> opens{0};

    bool open(const OutputFormat& want, const std::string& name, Pull p, void* c, OutputFormat* have) override
    {
        std::lock_guard lk(m);
        pull = p;
        context = c;
        format = want;
        device = name;
        ++opens;
        if (have)
            *have = want;
        return true;
    }
    void close() override
    {
        std::lock_guard lk(m);
        pull = nullptr;
    }
    bool isOpen() const override
    {
        std::lock_guard lk(m);
        return pull != nullptr;
    }
    std::string error() const override { return {}; }
    std::vector<std::string> devices() override { return {"only"}; }
    std::vector<DeviceEvent> events;
    std::vector<DeviceEvent> takeEvents() override
    {
        std::lock_guard lk(m);
        return std::exchange(events, {});
    }
    void lose()
    {
        std::lock_guard lk(m);
        DeviceEvent e;
        e.kind = DeviceEvent::Removed;
        e.wasOpen = true;
        events.push_back(e);
    }
    void setStreamName(const std::string& name) override
    {
        std::lock_guard lk(m);
        stream = name;
    }
    // One block as the device would ask for it; false while closed.
    bool block(std::vector<std::int16_t>& out, int frames)
    {
        std::lock_guard lk(m);
        if (!pull)
            return false;
        out.assign(static_cast<std::size_t>(frames) * 2, 0);
        pull(context, reinterpret_cast<std::uint8_t*>(out.data()), frames * 4);
        return true;
    }
};

} // namespace

class EngineSinkTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }

    // The engine opens the output it was given on the default device at its
    // format (at the device's own rate), names the stream after the song, and what it pulls is the song.
    void engineThroughGivenOutput()
    {
        const QString wav = orlixtest::makeWav(dir.path(), "Tone Song", 1.0, {"sine", "1000"});
        QVERIFY(!wav.isEmpty());
        auto owned = std::make_unique<PulledOutput>();
        PulledOutput* out = owned.get();
        {
            Engine engine({}, std::move(owned), OutputChoice::S16);
            engine.open(wav.toStdString(), 1);
            engine.play();
            QTRY_VERIFY(out->isOpen());
            QCOMPARE(out->device, std::string());
            QCOMPARE(out->format.rate, 0); // the device's own
            QCOMPARE(out->format.channels, 2);
            QCOMPARE(out->format.sample, OutputFormat::S16);
            QTRY_COMPARE(out->stream, std::string("Tone Song"));
            // Pull until the song is heard (the decoder primes first).
            Pcm heard;
            std::vector<std::int16_t> b;
            for (int i = 0; i < 400 && peak(heard, 0) == 0; ++i) {
                QVERIFY(out->block(b, 1024));
                heard.insert(heard.end(), b.begin(), b.end());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            for (int i = 0; i < 8; ++i) {
                QVERIFY(out->block(b, 1024));
                heard.insert(heard.end(), b.begin(), b.end());
            }
            const Pcm tone = withoutSilence(heard);
            QVERIFY(tone.size() >= 4096 * 2);
            // The fixture's -6 dB sine at 1 kHz, on both channels.
            QVERIFY2(std::abs(db(toneLevel(tone, 0, 1000) / 32768.0) + 6.0) < 1.0,
                     qPrintable(QString::number(db(toneLevel(tone, 0, 1000) / 32768.0))));
            QVERIFY(std::abs(db(toneLevel(tone, 0, 1000) / toneLevel(tone, 1, 1000))) < 0.1);
        }
        // (the engine closed and destroyed its output)
    }

    // The device in use goes away while playing: the engine opens the
    // output again at once and the song goes on from where it was.
    void deviceLostWhilePlaying()
    {
        const QString wav = orlixtest::makeWav(dir.path(), "lost", 3.0, {"sine", "1000"});
        QVERIFY(!wav.isEmpty());
        auto owned = std::make_unique<PulledOutput>();
        PulledOutput* out = owned.get();
        Engine engine({}, std::move(owned), OutputChoice::S16);
        engine.open(wav.toStdString(), 1);
        engine.play();
        QTRY_VERIFY(out->isOpen());
        std::vector<std::int16_t> b;
        QTRY_VERIFY((out->block(b, 1024), peak(b, 0) > 0));
        out->lose();
        QTRY_COMPARE(out->opens, 2);
        QVERIFY(out->isOpen());
        QCOMPARE(out->device, std::string());
        QTRY_VERIFY((out->block(b, 1024), peak(b, 0) > 0));
    }

    // SDL's disk driver writes what the pull callback fills, in the format
    // asked for; sound servers see the program's name and the music role.
    void sdlOutputWritesWhatIsPulled()
    {
        const QString file = dir.filePath("sdl.raw");
        routeOutput(orlix::OutputChoice::S16, file, false);
        struct Counter {
            std::atomic<int> calls{0};
            std::atomic<std::int16_t> next{0};
        } counter;
        const auto pull = [](void* c, std::uint8_t* out, int bytes) {
            auto* k = static_cast<Counter*>(c);
            auto* s = reinterpret_cast<std::int16_t*>(out);
            for (int i = 0; i < bytes / 2; ++i)
                s[i] = k->next.fetch_add(1, std::memory_order_relaxed);
            k->calls.fetch_add(1, std::memory_order_relaxed);
        };
        {
            SdlOutput output;
            QCOMPARE(QByteArray(SDL_GetHint(SDL_HINT_APP_NAME)), QByteArray("Orlix"));
            QCOMPARE(QByteArray(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE)), QByteArray("Music"));
            output.setStreamName("A Song");
            QCOMPARE(QByteArray(SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME)), QByteArray("A Song"));
            OutputFormat want, have;
            want.blockFrames = 512;
            QVERIFY2(output.open(want, {}, pull, &counter, &have), output.error().c_str());
            QVERIFY(output.isOpen());
            QCOMPARE(have.rate, 44100);
            QTRY_VERIFY(counter.calls.load() >= 4);
            output.close();
            QVERIFY(!output.isOpen());
            // Closed: no callback runs any more.
            const int calls = counter.calls.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            QCOMPARE(counter.calls.load(), calls);
        }
        // On a slow run (under ThreadSanitizer) SDL's thread may hand on
        // silent blocks in place of those pulled while the device starts
        // and stops: whole blocks at either end, every one between in order.
        Pcm written = readCapture(file);
        while (written.size() > 4 * 512 * 2 && std::all_of(written.end() - 512 * 2, written.end(), [](std::int16_t v) { return v == 0; }))
            written.resize(written.size() - 512 * 2);
        std::size_t lead = 0;
        while (lead < written.size() && written[lead] == 0 && written.size() - lead > 4 * 512 * 2)
            lead += 512 * 2;
        QVERIFY(written.size() - lead >= 4 * 512 * 2);
        const std::int16_t first = written[lead];
        QCOMPARE(first % (512 * 2), 0);
        for (std::size_t i = lead; i < written.size(); ++i)
            QCOMPARE(written[i], static_cast<std::int16_t>(first + (i - lead)));
    }

    // A device that does not exist is refused with the library's reason; the
    // listed devices open by name.
    void devicesByName()
    {
        routeOutput(orlix::OutputChoice::S16, {});
        SdlOutput output;
        const auto silent = [](void*, std::uint8_t* out, int bytes) { std::memset(out, 0, static_cast<std::size_t>(bytes)); };
        OutputFormat want;
        QVERIFY(!output.open(want, "no such device", silent, nullptr, nullptr));
        QVERIFY(!output.isOpen());
        QVERIFY(!output.error().empty());
        for (const std::string& name : output.devices()) {
            QVERIFY2(output.open(want, name, silent, nullptr, nullptr), name.c_str());
            output.close();
        }
        QVERIFY(output.open(want, {}, silent, nullptr, nullptr));
    }

    // Let choose, the device answers with the widest of ours it takes (SDL's
    // disk driver takes any: float); told one, that one is opened, and the
    // disk file holds blocks of its width.
    void sampleFormatNegotiated_data()
    {
        QTest::addColumn<int>("sample");
        QTest::addColumn<bool>("deviceChooses");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("bytes");
        QTest::newRow("auto") << int(OutputFormat::F32) << true << int(OutputFormat::F32) << 4;
        QTest::newRow("s32") << int(OutputFormat::S32) << false << int(OutputFormat::S32) << 4;
        QTest::newRow("s16") << int(OutputFormat::S16) << false << int(OutputFormat::S16) << 2;
    }
    void sampleFormatNegotiated()
    {
        QFETCH(int, sample);
        QFETCH(bool, deviceChooses);
        QFETCH(int, opened);
        QFETCH(int, bytes);
        const QString file = dir.filePath(QStringLiteral("format-%1.raw").arg(QTest::currentDataTag()));
        routeOutput(orlix::OutputChoice::Auto, file, false);
        std::atomic<int> lastBytes{0};
        const auto pull = [](void* c, std::uint8_t* out, int n) {
            std::memset(out, 0, static_cast<std::size_t>(n));
            static_cast<std::atomic<int>*>(c)->store(n);
        };
        {
            SdlOutput output;
            OutputFormat want, have;
            want.sample = OutputFormat::Sample(sample);
            want.deviceChooses = deviceChooses;
            want.blockFrames = 512;
            QVERIFY2(output.open(want, {}, pull, &lastBytes, &have), output.error().c_str());
            QCOMPARE(int(have.sample), opened);
            QTRY_VERIFY(lastBytes.load() > 0);
            QCOMPARE(lastBytes.load(), 512 * 2 * bytes);
        }
    }
};

QTEST_GUILESS_MAIN(EngineSinkTest)
#include "tst_engine_sink.moc"
