#pragma once
#include <QImage>
#include <QWidget>

#include "widgets/ThumbTrack.h"

// Horizontal seek bar. OnChange fires only when the user moves the thumb:
// once for every step of a drag (or a click in the channel, or a key) and
// once more when the drag ends. setPosition never fires it, and reports
// are taken also while the user holds the thumb.
class TTrackBar : public QWidget {
    Q_OBJECT
public:
    TTrackBar(QWidget* parent, const QRect& place, int min = 0, int max = 400);
    void setPosition(int pos);       // kept within Min..Max, repaints when the thumb moves
    int position() const { return position_; }
    int min() const { return min_; }
    int max() const { return max_; }
    bool dragging() const { return track_.dragging; }

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    const ThumbTrack& track() const;   // brought up to the present width
    void userMove(int pos);
    void draw(QPainter& p);

    QImage face_;   // the bar drawn for the screen, between reports
    int min_, max_, position_ = 0;
    mutable ThumbTrack track_;
};
