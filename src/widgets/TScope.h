#pragma once
#include <QColor>
#include <QImage>

#include "widgets/TSkinControl.h"

#include "widgets/NamedColors.h"

// Scrolling oscilloscope trace. While Active it steps every Interval x 10 ms:
// the picture moves 2 pixels left and the trace is drawn on to a new point
// at the right edge, Position per cent of the height above the bottom
// (cut off at the edges). Writing Position draws nothing. A hidden scope
// runs no timer, and neither does one whose level trace already fills the
// picture with no grid to move, until Position leaves that level.
class TScope : public TSkinControl {
    Q_OBJECT
public:
    TScope(QWidget* parent, const QRect& place);

    void setActive(bool on);
    bool active() const { return active_; }
    void setPosition(int v);                      // sampled at the next step
    int position() const { return position_; }
    void setBaseline(int pct);
    void setGridsize(int px);
    void setInterval(int tenMs);
    void setColors(const QColor& background, const QColor& grid,
                   const QColor& line, const QColor& base);
    void step();                                  // one step, as the timer does
    const QImage& picture() const { return image_; }

signals:
    void OnMouseDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void animationStep(int steps) override;
    void mousePressEvent(QMouseEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void syncTimer();
    void clearPicture();
    int rowOf(int pct) const;

    QImage image_;
    bool active_ = false;
    bool resting_ = false;   // a step would draw the very same picture
    bool mirrored_ = false;  // the server holds the picture as it is now
    int position_ = 50, baseline_ = 50, gridsize_ = 20, interval_ = 2;
    int lastY_ = 0;    // row of the last point, unclipped
    bool hasLast_ = false;
    int phase_ = 0;    // keeps the vertical grid lines moving with the picture
    int flatRun_ = 0;  // columns the trace has stayed on one row
    QColor background_ = Qt::black, grid_ = Qt::black, line_ = namedcolor::clAqua,
           base_ = namedcolor::clGray;
};
