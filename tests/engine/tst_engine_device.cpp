// Which device the output plays on and at what rate: the device chosen by
// name, the system default while it is away, the device's own rate or the
// song's. Output format wanted here: 16-bit stereo, at the rate each test
// names (the device's own where it says none).
#include "EngineHarness.h"
#include "engine/Engine.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

using namespace enginetest;
using namespace orlix;

namespace {

// Devices by name that the test makes come and go; no sound card: the test
// pulls the blocks itself. A device runs at its own rate when asked for
// it, else at the rate asked for.
struct NamedOutput final : AudioOutput {
    mutable std::mutex m;
    Pull pull = nullptr;
    void* context = nullptr;
    std::vector<std::string> names{"Desk", "Phones"};
    std::vector<std::string> refusing; // open fails on these ("" = the default)
    int ownRate = 48000;
    std::vector<std::pair<std::string, int>> opened; // device and rate, each open
    std::vector<DeviceEvent> events;

    bool open(const OutputFormat& want, const std::string& name, Pull p, void* c, OutputFormat* have) override
    {
        std::lock_guard lk(m);
        if (std::find(refusing.begin(), refusing.end(), name) != refusing.end()
            || (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()))
            return false;
        pull = p;
        context = c;
        *have = want;
        have->rate = want.rate > 0 ? want.rate : ownRate;
        // A 16-bit device: the pulled blocks are read as such.
        if (want.deviceChooses)
            have->sample = OutputFormat::S16;
        have->deviceChooses = false;
        opened.emplace_back(name, have->rate);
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
    std::string error() const override { return "refused"; }
    std::vector<std::string> devices() override
    {
        std::lock_guard lk(m);
        return names;
    }
    std::vector<DeviceEvent> takeEvents() override
    {
        std::lock_guard lk(m);
        return std::exchange(events, {});
    }
    void setStreamName(const std::string&) override {}

    // The device in use unplugged: no longer listed, its callback stopped.
    void unplug(const std::string& name)
    {
        std::lock_guard lk(m);
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
        DeviceEvent e;
        e.kind = DeviceEvent::Removed;
        e.wasOpen = pull != nullptr && !opened.empty() && opened.back().first == name;
        pull = e.wasOpen ? nullptr : pull;
        events.push_back(e);
    }
    void plug(const std::string& name)
    {
        std::lock_guard lk(m);
        names.push_back(name);
        DeviceEvent e;
        e.kind = DeviceEvent::Added;
        e.name = name;
        events.push_back(e);
    }
    std::pair<std::string, int> last() const
    {
        std::lock_guard lk(m);
        return opened.empty() ? std::pair<std::string, int>{"none", 0} : opened.back();
    }
    int opens() const
    {
        std::lock_guard lk(m);
        return static_cast<int>(opened.size());
    }
    // One block as the device would ask for it; false while closed.
    bool block(Pcm& out, int frames)
    {
        std::lock_guard lk(m);
        if (!pull)
            return false;
        out.assign(static_cast<std::size_t>(frames) * 2, 0);
        pull(context, reinterpret_cast<std::uint8_t*>(out.data()), frames * 4);
        return true;
    }
};

// The engine's reports, kept for the test.
struct Reports {
    std::mutex m;
    std::vector<Notification> all;
    Engine::Notify notify()
    {
        return [this](std::vector<Notification>&& batch) {
            std::lock_guard lk(m);
            all.insert(all.end(), batch.begin(), batch.end());
        };
    }
    QStringList news()
    {
        std::lock_guard lk(m);
        QStringList out;
        for (const Notification& n : all)
            if (n.kind == Notification::OutputNews)
                out << QString::fromStdString(n.text);
        return out;
    }
    bool ended()
    {
        std::lock_guard lk(m);
        return std::any_of(all.begin(), all.end(), [](const Notification& n) {
            return n.kind == Notification::State && n.v[0] == int(EngineState::Ended);
        });
    }
    int devicesReports()
    {
        std::lock_guard lk(m);
        return static_cast<int>(std::count_if(all.begin(), all.end(),
                                               [](const Notification& n) { return n.kind == Notification::Devices; }));
    }
};

// Pulls until the output is closed for good or `frames` frames are in.
Pcm pullAll(NamedOutput* out, std::size_t frames, const std::function<bool()>& done = {})
{
    Pcm heard, b;
    for (int idle = 0; heard.size() < frames * 2 && idle < 2000;) {
        if (done && done())
            break;
        if (out->block(b, 1024)) {
            heard.insert(heard.end(), b.begin(), b.end());
            idle = 0;
        } else {
            ++idle;
        }
        // About three times as fast as real time: the decoder keeps up.
        std::this_thread::sleep_for(std::chrono::milliseconds(7));
    }
    return heard;
}

// Whether the capture holds the reference whole, sample for sample, with
// nothing but silence around it.
bool holdsExactly(const Pcm& capture, const Pcm& ref)
{
    const std::size_t frames = ref.size() / 2;
    const long at = findFrames(capture, ref, frames / 4, 1024);
    const long start = at - static_cast<long>(frames / 4);
    return at >= 0 && start >= 0 && capture.size() >= (static_cast<std::size_t>(start) + frames) * 2
        && std::equal(ref.begin(), ref.end(), capture.begin() + start * 2)
        && allZero(capture, 0, static_cast<std::size_t>(start))
        && allZero(capture, static_cast<std::size_t>(start) + frames, capture.size() / 2);
}

// The 16-bit samples of a WAV, as sox reads them.
Pcm wavSamples(const QString& wav)
{
    QByteArray raw;
    if (!orlixtest::run("sox", {wav, "-t", "raw", "-e", "signed", "-b", "16", "-"}, &raw))
        return {};
    return samples(raw);
}

} // namespace

class EngineDeviceTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString at48, at44, long48;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        at48 = orlixtest::makeWav(dir.path(), "at48", 1.0, {"sine", "300-9000"}, 48000);
        at44 = orlixtest::makeWav(dir.path(), "at44", 1.0, {"sine", "300-9000"}, 44100);
        long48 = orlixtest::makeWav(dir.path(), "long48", 4.0, {"sine", "200-5000"}, 48000);
        QVERIFY(!at48.isEmpty() && !at44.isEmpty() && !long48.isEmpty());
    }

    // A song at the output's rate reaches the device unresampled, sample
    // for sample: at the device's own rate (the default) and at a rate
    // fixed by hand. Another rate is resampled to the output's, as long.
    void rateOfTheOutput_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<QString>("song");
        QTest::addColumn<int>("opensAt");
        QTest::addColumn<bool>("exact");
        QTest::newRow("48 kHz song, device's own 48 kHz") << int(Engine::kRateDevice) << at48 << 48000 << true;
        QTest::newRow("48 kHz song, fixed 48 kHz") << 48000 << at48 << 48000 << true;
        QTest::newRow("44.1 kHz song, device's own 48 kHz") << int(Engine::kRateDevice) << at44 << 48000 << false;
        QTest::newRow("48 kHz song, fixed 96 kHz") << 96000 << at48 << 96000 << false;
        QTest::newRow("44.1 kHz song, following it") << int(Engine::kRateFollow) << at44 << 44100 << true;
    }
    void rateOfTheOutput()
    {
        QFETCH(int, setting);
        QFETCH(QString, song);
        QFETCH(int, opensAt);
        QFETCH(bool, exact);
        const Pcm ref = wavSamples(song);
        QVERIFY(!ref.empty());
        auto owned = std::make_unique<NamedOutput>();
        NamedOutput* out = owned.get();
        Reports reports;
        Engine engine(reports.notify(), std::move(owned));
        engine.setOutput({}, setting);
        engine.open(song.toStdString(), 1);
        engine.play();
        QTRY_VERIFY(out->isOpen() && out->last().second == opensAt);
        const Pcm heard = pullAll(out, 5 * 48000, [&] { return reports.ended(); });
        QVERIFY(reports.ended());
        QCOMPARE(engine.outputRate(), opensAt);
        if (exact) {
            QVERIFY(holdsExactly(heard, ref));
        } else {
            const double seconds = withoutSilence(heard).size() / 2.0 / opensAt;
            QVERIFY2(std::abs(seconds - 1.0) < 0.01, qPrintable(QString::number(seconds)));
            QVERIFY(!holdsExactly(heard, ref));
        }
    }

    // Through SDL's disk driver, at a rate fixed at 48 kHz: the 48 kHz
    // song's samples are what is written.
    void sdlAt48kHzWritesTheSongUnchanged()
    {
        const Pcm ref = wavSamples(at48);
        const QString file = dir.filePath("sdl48.raw");
        routeOutput(orlix::OutputChoice::S16, file); // at real-time pace: no underrun gaps
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.SetOutputRate(48000);
            QCOMPARE(player.outputRate(), 48000);
            player.InputOpen(at48.toLocal8Bit());
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QTest::qWait(300); // the last block onto the disk
        }
        QVERIFY(holdsExactly(readCapture(file), ref));
    }

    // SDL's own device loss: the disk driver writing to a full disk drops
    // its device. The engine opens the default again (a writable file by
    // then) and the song plays on to its end from where it was.
    void sdlDeviceLostPlaysOnOnTheDefault()
    {
        if (!QFileInfo::exists("/dev/full"))
            QSKIP("needs /dev/full to make the disk driver's writes fail");
        const Pcm ref = wavSamples(long48);
        const QString file = dir.filePath("after-loss.raw");
        EngineLog log;
        routeOutput(orlix::OutputChoice::S16, file);
        {
            TXaudioPlayer player;
            Spies spies(&player);
            player.InputOpen(long48.toLocal8Bit());
            QTRY_COMPARE(spies.duration.size(), 1);
            qputenv("SDL_DISKAUDIOFILE", "/dev/full");
            player.SetOutputRate(48000); // opened again, onto the full disk
            player.Play();
            QTRY_VERIFY_WITH_TIMEOUT(!log.matching("went away").isEmpty(), 5000);
            routeOutput(orlix::OutputChoice::S16, file);
            QTRY_VERIFY_WITH_TIMEOUT(spies.states().contains(3), 15000);
            QTest::qWait(300); // the last block onto the disk
        }
        const Pcm cap = withoutSilence(readCapture(file));
        QVERIFY2(cap.size() >= 48000 * 2, qPrintable(QString::number(cap.size())));
        QVERIFY(cap.size() < ref.size());
        QVERIFY(std::equal(ref.end() - 48000 * 2, ref.end(), cap.end() - 48000 * 2));
    }

    // Following the songs' rates: a song at another rate opens the device
    // again at its own; one at the same rate is joined without a gap, on
    // the same opening.
    void followReopensOnlyForAnotherRate()
    {
        auto owned = std::make_unique<NamedOutput>();
        NamedOutput* out = owned.get();
        Reports reports;
        Engine engine(reports.notify(), std::move(owned));
        engine.setOutput({}, Engine::kRateFollow);
        engine.open(at44.toStdString(), 1);
        engine.play();
        QTRY_COMPARE(out->last().second, 44100);
        engine.open(at48.toStdString(), 2, true);
        QTRY_COMPARE(out->last().second, 48000);
        const int opens = out->opens();
        engine.queueNext(at48.toStdString(), 3);
        const Pcm heard = pullAll(out, 3 * 48000);
        QCOMPARE(out->opens(), opens);
        const Pcm once = wavSamples(at48);
        Pcm twice = once;
        twice.insert(twice.end(), once.begin(), once.end());
        QVERIFY(holdsExactly(heard, twice));
    }

    // The chosen device unplugged while playing: within a second the song
    // goes on on the system default from where it was, said once; plugged
    // in again, the song moves back onto it, also said once.
    void chosenDeviceGoesAndComesBack()
    {
        const Pcm ref = wavSamples(long48);
        auto owned = std::make_unique<NamedOutput>();
        NamedOutput* out = owned.get();
        Reports reports;
        Engine engine(reports.notify(), std::move(owned));
        engine.setOutput("Phones", Engine::kRateDevice);
        engine.open(long48.toStdString(), 1);
        engine.play();
        QTRY_VERIFY(out->isOpen() && out->last().first == "Phones");
        QTRY_COMPARE(engine.deviceInUse(), std::string("Phones"));
        Pcm heard = pullAll(out, 48000);
        out->unplug("Phones");
        QTRY_VERIFY_WITH_TIMEOUT(out->isOpen() && out->last().first.empty(), 1000);
        QTRY_COMPARE(engine.deviceInUse(), std::string());
        QTRY_COMPARE(reports.news().size(), 1);
        QVERIFY2(reports.news().first().contains("Phones"), qPrintable(reports.news().first()));
        const Pcm more = pullAll(out, 48000);
        heard.insert(heard.end(), more.begin(), more.end());
        // Someone else's device coming and going changes nothing.
        out->plug("Dock");
        QTRY_COMPARE(engine.devices(), (std::vector<std::string>{"Desk", "Dock"}));
        QCOMPARE(out->last().first, std::string());
        out->plug("Phones");
        QTRY_COMPARE(out->last().first, std::string("Phones"));
        QTRY_COMPARE(reports.news().size(), 2);
        const Pcm rest = pullAll(out, 4 * 48000, [&] { return reports.ended(); });
        heard.insert(heard.end(), rest.begin(), rest.end());
        QVERIFY(reports.ended());
        // Nothing repeated, nothing more lost than the block the device
        // held as it went.
        const Pcm played = withoutSilence(heard);
        QVERIFY(played.size() <= ref.size());
        QVERIFY2(played.size() + 2 * 2048 * 2 >= ref.size(), qPrintable(QString::number(played.size())));
        QVERIFY(std::equal(ref.end() - 48000, ref.end(), played.end() - 48000));
        QCOMPARE(reports.news().size(), 2);
    }

    // A kept name no device has any more: the song plays on the default,
    // that is said once however often the output opens, and the name stays
    // chosen, so that the device is used once it is there.
    void keptNameMissingPlaysOnTheDefault()
    {
        auto owned = std::make_unique<NamedOutput>();
        NamedOutput* out = owned.get();
        Reports reports;
        Engine engine(reports.notify(), std::move(owned));
        engine.setOutput("Gone", Engine::kRateDevice);
        engine.open(at48.toStdString(), 1);
        engine.play();
        QTRY_VERIFY(out->isOpen());
        QCOMPARE(out->last().first, std::string());
        // Opened again at other rates: still on the default, not said again.
        for (int rate : {44100, 96000}) {
            engine.setOutput("Gone", rate);
            QTRY_COMPARE(out->last(), (std::pair<std::string, int>{"", rate}));
        }
        QTRY_COMPARE(reports.news().size(), 1);
        QVERIFY(reports.news().first().contains("Gone"));
        engine.play();
        out->plug("Gone");
        QTRY_COMPARE(out->last().first, std::string("Gone"));
    }

    // Devices that will not open: the chosen one refusing plays on the
    // default; every device refusing is an output error, and the engine
    // stays usable for the device that opens later.
    void refusingDevices()
    {
        auto owned = std::make_unique<NamedOutput>();
        NamedOutput* out = owned.get();
        out->refusing = {"Desk"};
        Reports reports;
        Engine engine(reports.notify(), std::move(owned));
        engine.setOutput("Desk", Engine::kRateDevice);
        engine.open(at48.toStdString(), 1);
        engine.play();
        QTRY_VERIFY(out->isOpen());
        QCOMPARE(out->last().first, std::string());
        QTRY_COMPARE(reports.news().size(), 1);
        {
            std::lock_guard lk(out->m);
            out->refusing = {"", "Desk", "Phones"};
        }
        engine.setOutput("Phones", 44100);
        QTRY_VERIFY(!out->isOpen());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        QVERIFY(!out->isOpen());
        {
            std::lock_guard lk(out->m);
            out->refusing.clear();
        }
        // Tried again while playing, about once a second.
        QTRY_VERIFY_WITH_TIMEOUT(out->isOpen(), 3000);
        QCOMPARE(out->last(), (std::pair<std::string, int>{"Phones", 44100}));
    }
};

QTEST_GUILESS_MAIN(EngineDeviceTest)
#include "tst_engine_device.moc"
