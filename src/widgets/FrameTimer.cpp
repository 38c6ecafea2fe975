#include "widgets/FrameTimer.h"


#include <QBasicTimer>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimerEvent>
#include <algorithm>
#include <vector>

// The one clock: a single precise system timer, armed for the first frame
// boundary at which some FrameTimer is due.
class FrameClock : public QObject {
public:
    static FrameClock& get()
    {
        static FrameClock* clock = new FrameClock;   // lives as long as the program
        return *clock;
    }

    qint64 now() const { return elapsed_.elapsed(); }
    qint64 wakeUps() const { return wakeUps_; }
    bool firing() const { return firing_ > 0; }
    void setFrameEnd(void (*hook)()) { frameEnd_ = hook; }

    void add(FrameTimer* t)
    {
        if (std::find(timers_.begin(), timers_.end(), t) == timers_.end())
            timers_.push_back(t);
        arm();
    }

    void remove(FrameTimer* t)
    {
        timers_.erase(std::remove(timers_.begin(), timers_.end(), t), timers_.end());
        if (!firing_)
            arm();
    }

protected:
    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != timer_.timerId())
            return QObject::timerEvent(e);
        fire();
    }

private:
    FrameClock() { elapsed_.start(); }

    static qint64 boundary(qint64 t)
    {
        return (t + FrameTimer::kFrameMs - 1) / FrameTimer::kFrameMs * FrameTimer::kFrameMs;
    }

    void arm()
    {
        qint64 first = -1;
        for (const FrameTimer* t : timers_)
            if (first < 0 || boundary(t->due_) < first)
                first = boundary(t->due_);
        if (first < 0) {
            timer_.stop();
            armedFor_ = -1;
            return;
        }
        if (first == armedFor_ && timer_.isActive())
            return;
        armedFor_ = first;
        // The system timer repeats by itself: when it comes next at the
        // boundary wanted, as it does while something is due every frame,
        // leave it be. Starting it again each frame cost more than the
        // frame's timer work.
        // Not while a timeout runs, though: Qt does not fire a timer again
        // while its event is being handled, and a timeout may run a nested
        // event loop.
        if (timer_.isActive() && !firing_ && nextFire_ >= first && nextFire_ < first + kLateMs)
            return;
        const qint64 t = now();
        qint64 delay = std::max<qint64>(0, first - t);
        // Just after a boundary with the next one wanted: one frame from now
        // is that boundary, or a little after it, and repeats with it.
        if (t >= first - FrameTimer::kFrameMs && t < first - FrameTimer::kFrameMs + kLateMs)
            delay = FrameTimer::kFrameMs;
        timer_.start(int(delay), Qt::PreciseTimer, this);
        period_ = delay;
        nextFire_ = t + delay;
    }

    void fire()
    {
        ++wakeUps_;
        armedFor_ = -1;
        const qint64 t = now();
        // When the system timer comes again: a period on, or a period from
        // now if the program was held up past that.
        nextFire_ += period_;
        if (nextFire_ <= t)
            nextFire_ = t + period_;
        // Everything due by now steps in this wake-up, readings first, then
        // in the order started; a timeout may start, stop or delete any timer.
        std::vector<QPointer<FrameTimer>> nested;
        std::vector<QPointer<FrameTimer>>& due = firing_ ? nested : due_;
        due.clear();
        for (bool first : {true, false})
            for (FrameTimer* ft : timers_)
                if (ft->first_ == first && boundary(ft->due_) <= t)
                    due.emplace_back(ft);
        ++firing_;
        for (const QPointer<FrameTimer>& ft : due) {
            if (!ft || ft->due_ < 0 || boundary(ft->due_) > t)
                continue;   // stopped or restarted by an earlier timeout
            ft->steps_ = 1;
            if (ft->singleShot_) {
                ft->due_ = -1;
                remove(ft);
            } else {
                // Keep the pace. Intervals shorter than a frame count as
                // several steps; more missed while the program was held up
                // are dropped.
                const int step = std::max(1, ft->interval_);
                int n = 0;
                do {
                    ft->due_ += step;
                    ++n;
                } while (boundary(ft->due_) <= t);
                ft->steps_ = std::min(n, std::max(1, (FrameTimer::kFrameMs + step - 1) / step));
            }
            emit ft->timeout();
        }
        --firing_;
        // e.g. what was drawn straight onto the screen goes out in one write
        if (frameEnd_)
            frameEnd_();
        arm();
    }

    void (*frameEnd_)() = nullptr;
    QElapsedTimer elapsed_;
    QBasicTimer timer_;
    std::vector<FrameTimer*> timers_;
    std::vector<QPointer<FrameTimer>> due_;   // kept: no allocation per frame
    static constexpr qint64 kLateMs = 2;   // a wake-up this far past its boundary still counts as on it
    qint64 armedFor_ = -1;
    qint64 period_ = 0;      // the system timer's interval while it runs
    qint64 nextFire_ = -1;   // when it comes next, about
    qint64 wakeUps_ = 0;
    int firing_ = 0;   // a timeout may run a nested event loop
};

FrameTimer::FrameTimer(QObject* parent) : QObject(parent) {}

FrameTimer::~FrameTimer()
{
    if (isActive())
        FrameClock::get().remove(this);
}

void FrameTimer::setInterval(int ms)
{
    interval_ = std::max(0, ms);
    if (isActive())
        start();
}

void FrameTimer::start(int ms)
{
    interval_ = std::max(0, ms);
    start();
}

void FrameTimer::start()
{
    // Never due in the frame that is running now: at least one boundary ahead.
    due_ = std::max(now() + interval_, now() + 1);
    FrameClock::get().add(this);
}

void FrameTimer::stop()
{
    if (!isActive())
        return;
    due_ = -1;
    FrameClock::get().remove(this);
}

qint64 FrameTimer::now()
{
    return FrameClock::get().now();
}

bool FrameTimer::inFrame()
{
    return FrameClock::get().firing();
}

void FrameTimer::setFrameEndHook(void (*hook)())
{
    FrameClock::get().setFrameEnd(hook);
}

qint64 FrameTimer::wakeUps()
{
    return FrameClock::get().wakeUps();
}
