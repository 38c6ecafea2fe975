#include "widgets/TSkinControl.h"

#include <QMouseEvent>

#include "widgets/CoverWatch.h"

TSkinControl::TSkinControl(QWidget* parent, const QRect& place) : QWidget(parent)
{
    if (place.isValid())
        setGeometry(place);
    connect(&frames_, &FrameTimer::timeout, this, [this] { animationStep(frames_.steps()); });
    connect(&CoverWatch::instance(), &CoverWatch::changed, this, [this](QWidget* w) {
        if (w == window())
            sync();
    });
}

void TSkinControl::animate(bool on, int ms)
{
    const bool newPace = ms != interval_;
    wanted_ = on;
    interval_ = ms;
    if (newPace && frames_.isActive())
        frames_.stop();
    sync();
}

void TSkinControl::restartAnimation()
{
    frames_.stop();
    sync();
}

void TSkinControl::sync()
{
    // A window wholly covered by others shows nothing that could change.
    if (wanted_ && shown_ && !CoverWatch::covered(this)) {
        if (!frames_.isActive())
            frames_.start(interval_);
    } else {
        frames_.stop();
    }
}

void TSkinControl::showEvent(QShowEvent*)
{
    shown_ = true;
    sync();
}

void TSkinControl::hideEvent(QHideEvent*)
{
    // Also sent when the window is minimised, with the control still "visible".
    shown_ = false;
    sync();
}

void TSkinControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        pressed_ = true;
    e->accept();   // a press on a control never drags the window
}

void TSkinControl::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const bool click = pressed_ && isEnabled() && rect().contains(e->position().toPoint());
    pressed_ = false;
    if (click)
        emit OnClick();
}
