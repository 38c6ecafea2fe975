#include "widgets/TScrollingCreditsBox.h"

TScrollingCreditsBox::TScrollingCreditsBox(QWidget* parent, const QRect& place)
    : TSkinControl(parent, place)
{
    setAutoFillBackground(true);
    monotonic_.start();
}

void TScrollingCreditsBox::addComponent(QWidget* w)
{
    w->setParent(this);
    w->setVisible(started_);
    items_ << w;
    if (started_)
        layoutNow();
}

qint64 TScrollingCreditsBox::now() const
{
    return clock_ ? clock_() : monotonic_.elapsed();
}

void TScrollingCreditsBox::setClock(std::function<qint64()> clock)
{
    stepsBefore_ = scrolled() / (scrollStep_ ? scrollStep_ : 1);
    clock_ = std::move(clock);
    runStart_ = now();
}

int TScrollingCreditsBox::scrolled() const
{
    if (!started_)
        return 0;
    qint64 steps = stepsBefore_;
    if (!paused_)
        steps += (now() - runStart_) / timeDelay_;
    return static_cast<int>(steps * scrollStep_);
}

void TScrollingCreditsBox::Start()
{
    if (moving())
        return;
    if (!started_) {
        started_ = true;
        stepsBefore_ = 0;
        for (QWidget* w : items_)
            w->show();
    }
    paused_ = false;
    runStart_ = now();
    layoutNow();
    syncTimer();
}

void TScrollingCreditsBox::Stop()
{
    if (!moving())
        return;
    stepsBefore_ += (now() - runStart_) / timeDelay_;
    paused_ = true;
    syncTimer();
}

void TScrollingCreditsBox::layoutNow()
{
    if (!started_ || items_.isEmpty())
        return;
    // Every widget keeps its place in one strip that repeats with a period
    // of the whole stack plus one empty panel; the strip moves up by the
    // distance scrolled, and a widget that has left over the top edge
    // rides on one period further down.
    const qint64 s = scrolled();
    qint64 period = 0;
    for (QWidget* w : items_)
        period += w->height() + compSpace_;
    period += height() - compSpace_;
    if (period <= 0)
        period = 1;
    qint64 top = height();
    for (QWidget* w : items_) {
        const qint64 h = w->height();
        qint64 y = top - s;
        if (y + h <= 0)
            y += ((-(y + h)) / period + 1) * period;
        if (w->y() != y)
            w->move(w->x(), static_cast<int>(y));
        top += h + compSpace_;
    }
}

void TScrollingCreditsBox::syncTimer()
{
    animate(moving(), timeDelay_);
}

void TScrollingCreditsBox::showEvent(QShowEvent* e)
{
    layoutNow();
    TSkinControl::showEvent(e);
}
