/*
 * Runs posted jobs on one thread, taking the lowest filled slot first and holding the mutex only
 * to pick a job, so post() does not wait for a running one.
 */
#include "session/DiskWriter.h"

#include <pthread.h>

namespace orlix {

// thread_ is declared last, so what run() uses already exists when the thread starts.
DiskWriter::DiskWriter() : thread_([this] { run(); }) {}

DiskWriter::~DiskWriter()
{
    {
        std::lock_guard lk(mutex_);
        quit_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void DiskWriter::post(Slot slot, std::function<void()> job)
{
    {
        std::lock_guard lk(mutex_);
        pending_[slot] = std::move(job);
    }
    wake_.notify_one();
}

void DiskWriter::drop(Slot slot)
{
    std::lock_guard lk(mutex_);
    pending_[slot] = nullptr;
}

void DiskWriter::waitIdle()
{
    std::unique_lock lk(mutex_);
    idle_.wait(lk, [this] {
        if (busy_)
            return false;
        for (const auto& p : pending_)
            if (p)
                return false;
        return true;
    });
}

void DiskWriter::run()
{
#ifdef __linux__
    pthread_setname_np(pthread_self(), "orlix-saver");
#endif
    std::unique_lock lk(mutex_);
    for (;;) {
        std::function<void()> job;
        for (auto& p : pending_)
            if (p) {
                job = std::move(p);
                p = nullptr;
                break;
            }
        // The slots are looked at before quit_, so jobs still waiting at destruction run first.
        if (!job) {
            idle_.notify_all();
            if (quit_)
                return;
            wake_.wait(lk);
            continue;
        }
        // busy_ covers the unlocked stretch, when the slot is empty but its work is not done;
        // waitIdle() needs both.
        busy_ = true;
        lk.unlock();
        job();
        lk.lock();
        busy_ = false;
    }
}

} // namespace orlix
