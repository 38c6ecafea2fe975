#pragma once
#include <QWidget>

#include "widgets/FrameTimer.h"

// What the skinned controls share. A click is a left press on the control
// and a left release inside it. A control that animates says how often it
// wants to step (animate); its steps run on the shared frame clock, and only
// while the control is shown: a hidden control, or one whose window is
// minimised or wholly covered by other windows, takes no steps.
class TSkinControl : public QWidget {
    Q_OBJECT
public:
    explicit TSkinControl(QWidget* parent, const QRect& place = QRect());

    bool timerRunning() const { return frames_.isActive(); }   // for tests

signals:
    void OnClick();

protected:
    // Steps every `ms` from now while `on` and shown; the same wish again
    // keeps the running pace, a new interval starts over.
    void animate(bool on, int ms);
    // Starts the pace over (a caption that begins again waits first).
    void restartAnimation();
    // One timeout: `steps` intervals fell due (several when the interval is
    // shorter than a frame of the clock).
    virtual void animationStep(int steps) { Q_UNUSED(steps); }
    bool shown() const { return shown_; }

    // A press that this control takes from the face beneath; subclasses
    // that take presses differently call these to keep the click.
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void cancelClick() { pressed_ = false; }
    bool pressed() const { return pressed_; }

    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void sync();

    FrameTimer frames_;
    bool wanted_ = false, shown_ = false, pressed_ = false;
    int interval_ = 0;
};
