#pragma once
#include <QObject>

// A timer on the one clock that everything animated shares. Time is cut
// into frames of kFrameMs and every FrameTimer fires on a frame boundary,
// so the scope, the level bars and the captions that are due in the same
// frame step in one wake-up and are painted in one pass; between frames
// where nothing is due the program sleeps. A display shows no more than
// one new picture per refresh, so nothing that could be seen is lost.
// An interval shorter than a frame fires once a frame, and steps() says how
// many intervals that timeout stands for.
class FrameTimer : public QObject {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 20;

    explicit FrameTimer(QObject* parent = nullptr);
    ~FrameTimer() override;

    void setInterval(int ms);   // a running timer starts over
    int interval() const { return interval_; }
    void setSingleShot(bool on) { singleShot_ = on; }
    bool isSingleShot() const { return singleShot_; }
    // Fires before the others of its frame: a reading that the others show.
    void setFirstInFrame(bool on) { first_ = on; }
    void start();               // (re)starts: first timeout one interval from now
    void start(int ms);
    void stop();
    bool isActive() const { return due_ >= 0; }
    // Intervals the present timeout stands for: more than one when the
    // interval is shorter than a frame (never more than a frame holds).
    int steps() const { return steps_; }

    // Milliseconds on the shared clock.
    static qint64 now();
    // True while the timeouts of a frame run.
    static bool inFrame();
    // Called once after the timeouts of each frame have run (one hook).
    static void setFrameEndHook(void (*hook)());
    // Wake-ups the clock has made so far (for tests).
    static qint64 wakeUps();

signals:
    void timeout();

private:
    friend class FrameClock;
    int interval_ = 0;
    bool singleShot_ = false, first_ = false;
    qint64 due_ = -1;   // when the next timeout is due; -1 while stopped
    int steps_ = 1;
};
