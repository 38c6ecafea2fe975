#pragma once
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <functional>

#include "widgets/NamedColors.h"
#include "widgets/TSkinControl.h"

// LED-matrix text display: 5x7 dot characters on a grid of lit and unlit
// dots inside a lowered bevel. Its one animation moves the text to the left
// one dot column per step, round and round; a run makes AniTimes full
// passes and stops with the text back in place. The run follows the clock;
// only a visible display runs a timer.
class TLedScroll : public TSkinControl {
    Q_OBJECT
public:
    TLedScroll(QWidget* parent, const QRect& place);

    void setText(const QString& text);
    QString text() const { return text_; }
    void setAniTimes(int n) { aniTimes_ = n; }
    int aniTimes() const { return aniTimes_; }
    void setStepInterval(int ms) { stepMs_ = ms > 0 ? ms : 1; }
    void setPixelSize(int px);
    void setCharSpace(int dots);
    void setBevelWidth(int px);
    void setColors(const QColor& back, const QColor& on, const QColor& off);

    // Runs the animation AniTimes times, unless a run is going on.
    void StartAnimation();
    bool animating() const;
    int offset() const;                   // dot columns the text has moved left
    int textColumns() const { return columns_; }   // one pass
    bool dotLit(int col, int row) const;  // a dot of the display as it is now

    // Tests: milliseconds of a clock of their own in place of the monotonic one.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    void tick();   // one timer step: repaints if the text has moved

protected:
    void paintEvent(QPaintEvent*) override;
    void animationStep(int) override { tick(); }   // follows the clock
    void showEvent(QShowEvent*) override;

private:
    qint64 now() const { return clock_ ? clock_() : monotonic_.elapsed(); }
    qint64 stepsNow() const;
    void buildColumns();
    void syncTimer();
    QRect matrixRect() const;

    QString text_;
    QByteArray bits_;   // one byte per text dot column, bit 0 = top row
    int columns_ = 0;
    int aniTimes_ = 1, stepMs_ = 20, pixelSize_ = 1, charSpace_ = 1, bevel_ = 3;
    QColor back_ = Qt::black, on_ = namedcolor::clLime, off_ = namedcolor::clGray;
    bool run_ = false;
    qint64 runStart_ = 0;
    int shownOffset_ = 0;
    std::function<qint64()> clock_;
    QElapsedTimer monotonic_;
    QImage frame_;
};
