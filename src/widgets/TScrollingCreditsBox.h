#pragma once
#include <QElapsedTimer>
#include <QList>
#include <functional>

#include "widgets/TSkinControl.h"

// Panel whose child widgets (added in order) scroll upward over and over.
// The first Start() stacks them from the bottom edge down; from then on they
// move ScrollStep pixels up every TimeDelay ms. A widget wholly above the top
// edge goes back CompSpace below the one before it; the first comes back one
// panel height below the last, so an empty panel follows each pass.
// The scroll follows the clock, hidden or not; only a visible panel runs a
// timer, and on showing it catches up.
class TScrollingCreditsBox : public TSkinControl {
    Q_OBJECT
public:
    TScrollingCreditsBox(QWidget* parent, const QRect& place);

    void addComponent(QWidget* w);   // reparents w to the panel, hidden
    void setCompSpace(int px) { compSpace_ = px; }
    void setScrollStep(int px) { scrollStep_ = px; }
    void setTimeDelay(int ms) { timeDelay_ = ms > 0 ? ms : 1; }

    void Start();   // stacks and starts on the first call; resumes after Stop
    void Stop();    // halts where it is
    bool started() const { return started_; }
    bool moving() const { return started_ && !paused_; }
    int scrolled() const;   // pixels moved up since the first Start

    // Tests: milliseconds of a clock of their own in place of the monotonic one.
    void setClock(std::function<qint64()> clock);
    void layoutNow();   // places the widgets for the clock's time

protected:
    void animationStep(int) override { layoutNow(); }   // follows the clock
    void showEvent(QShowEvent*) override;

private:
    qint64 now() const;
    void syncTimer();

    QList<QWidget*> items_;
    int compSpace_ = 1, scrollStep_ = 1, timeDelay_ = 100;
    bool started_ = false, paused_ = false;
    qint64 stepsBefore_ = 0;   // steps taken before the current run
    qint64 runStart_ = 0;      // clock time the current run began
    std::function<qint64()> clock_;
    QElapsedTimer monotonic_;
};
