#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace orlix {

// Writes files on a thread of its own, so the GUI thread never waits on the
// disk. Each slot (the playlist, the settings, the place in the song)
// holds at most one write waiting: a newer one replaces it, since it writes
// a newer snapshot.
class DiskWriter {
public:
    enum Slot { List, Settings, Place, kSlots };
    DiskWriter();
    ~DiskWriter();   // finishes what is waiting
    DiskWriter(const DiskWriter&) = delete;
    DiskWriter& operator=(const DiskWriter&) = delete;

    void post(Slot slot, std::function<void()> job);
    // Drops what waits in the slot (a write about to be made some other way).
    void drop(Slot slot);
    // Returns once nothing waits and nothing is being written.
    void waitIdle();

private:
    void run();
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::function<void()> pending_[kSlots];
    bool busy_ = false;
    bool quit_ = false;
    std::thread thread_;
};

} // namespace orlix
