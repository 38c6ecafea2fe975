// The output's device and rate, timed on an output that asks for blocks at
// real-time pace like a sound card (no card needed):
//  - fall-back: from the chosen device's removal to sound on the default;
//  - follow: the gap between two songs of different rates with the device
//    opened again at each song's own rate, beside two songs of one rate.
// usage: orlix_device_bench SONG_44K SONG_48K  (each about 1 s long)
#include "engine/Engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace orlix;
using Clock = std::chrono::steady_clock;

namespace {

// Named devices at 48 kHz; a thread asks the open one for 1024 frames
// each 1024 frames' time, and notes when sound last was and first is again.
struct PacedOutput final : AudioOutput {
    std::mutex m;
    Pull pull = nullptr;
    void* context = nullptr;
    int rate = 48000;
    std::vector<std::string> names{"Desk", "Phones"};
    std::vector<DeviceEvent> events;
    std::thread thread;
    std::atomic<bool> quit{false};
    Clock::time_point lastSound{}, firstSoundAfterGap{};
    bool inGap = false;

    PacedOutput() : thread([this] { run(); }) {}
    ~PacedOutput() override
    {
        quit = true;
        thread.join();
    }
    void run()
    {
        std::vector<std::int16_t> block(2048);
        auto next = Clock::now();
        while (!quit) {
            int r;
            {
                std::lock_guard lk(m);
                r = rate;
                if (pull) {
                    pull(context, reinterpret_cast<std::uint8_t*>(block.data()), 1024 * 4);
                    const bool sound = std::any_of(block.begin(), block.end(), [](std::int16_t s) { return s != 0; });
                    const auto now = Clock::now();
                    if (sound && inGap) {
                        firstSoundAfterGap = now;
                        inGap = false;
                    }
                    if (sound)
                        lastSound = now;
                }
            }
            next += std::chrono::microseconds(1024LL * 1000000 / r);
            std::this_thread::sleep_until(next);
        }
    }
    bool open(const OutputFormat& want, const std::string& name, Pull p, void* c, OutputFormat* have) override
    {
        std::lock_guard lk(m);
        if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end())
            return false;
        pull = p;
        context = c;
        rate = want.rate > 0 ? want.rate : 48000;
        *have = want;
        have->rate = rate;
        return true;
    }
    void close() override
    {
        std::lock_guard lk(m);
        pull = nullptr;
    }
    bool isOpen() const override { return pull != nullptr; }
    std::string error() const override { return "no"; }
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
    // The silence from now on counts as a gap.
    void watchGap()
    {
        std::lock_guard lk(m);
        inGap = true;
        firstSoundAfterGap = {};
    }
    Clock::time_point soundAgain()
    {
        std::lock_guard lk(m);
        return firstSoundAfterGap;
    }
};

struct Ends {
    std::mutex m;
    std::condition_variable cv;
    int ended = 0;
    Engine::Notify notify()
    {
        return [this](std::vector<Notification>&& batch) {
            for (const Notification& n : batch)
                if (n.kind == Notification::State && n.v[0] == int(EngineState::Ended)) {
                    std::lock_guard lk(m);
                    ++ended;
                    cv.notify_all();
                }
        };
    }
    bool wait(int count)
    {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(10), [&] { return ended >= count; });
    }
};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The chosen device pulled out mid-song: until sound comes from the default.
double fallBack(const char* song)
{
    auto owned = std::make_unique<PacedOutput>();
    PacedOutput* out = owned.get();
    Ends ends;
    Engine engine(ends.notify(), std::move(owned));
    engine.setOutput("Phones", Engine::kRateDevice);
    engine.open(song, 1);
    engine.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    Clock::time_point gone;
    {
        std::lock_guard lk(out->m);
        out->names = {"Desk"};
        DeviceEvent e;
        e.kind = DeviceEvent::Removed;
        e.wasOpen = true;
        out->events.push_back(e);
        out->pull = nullptr;
        out->inGap = true;
        gone = Clock::now();
    }
    for (int i = 0; i < 200 && out->soundAgain() == Clock::time_point{}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return out->soundAgain() == Clock::time_point{} ? -1 : ms(out->soundAgain() - gone);
}

// Song a, then song b opened when a is reported ended (as the player does
// when the next song was not joined): the silence between the two.
double between(const char* a, const char* b, int rateSetting)
{
    auto owned = std::make_unique<PacedOutput>();
    PacedOutput* out = owned.get();
    Ends ends;
    Engine engine(ends.notify(), std::move(owned));
    engine.setOutput({}, rateSetting);
    engine.open(a, 1);
    engine.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    engine.queueNext(b, 2);
    if (!ends.wait(1))
        return -1;
    out->watchGap();
    engine.open(b, 2);
    engine.play();
    Clock::time_point last;
    {
        std::lock_guard lk(out->m);
        last = out->lastSound;
    }
    for (int i = 0; i < 400 && out->soundAgain() == Clock::time_point{}; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // A join heard before the end was reported leaves no gap at all.
    return out->soundAgain() == Clock::time_point{} ? -1 : std::max(0.0, ms(out->soundAgain() - last) - 1024000.0 / 48000);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SONG_44K SONG_48K\n", argv[0]);
        return 2;
    }
    const int runs = 5;
    std::vector<double> f, follow, same;
    for (int i = 0; i < runs; ++i) {
        f.push_back(fallBack(argv[2]));
        follow.push_back(between(argv[1], argv[2], Engine::kRateFollow));
        same.push_back(between(argv[2], argv[2], Engine::kRateFollow));
    }
    auto show = [](const char* what, std::vector<double> v) {
        std::sort(v.begin(), v.end());
        std::printf("%-52s median %6.1f ms  (min %.1f, max %.1f)\n", what, v[v.size() / 2], v.front(), v.back());
    };
    show("fall-back: removal to sound on the default", f);
    show("follow: 44.1 kHz song to 48 kHz song (device reopened)", follow);
    show("follow: 48 kHz song to 48 kHz song (joined)", same);
    return 0;
}
