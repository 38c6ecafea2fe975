#pragma once
#include <QWidget>

#include "widgets/ThumbTrack.h"

// Slider of the mixer and equalizer. A vertical slider has Max at the top.
// OnChange fires on every user move and on every setPosition, also with a
// value equal to the current one or outside Min..Max (which is not taken).
class TSlideBar : public QWidget {
    Q_OBJECT
public:
    enum Orientation { orVertical, orHorizontal };
    enum ThumbStyle { stStdLeftRight, tsBar1 };

    TSlideBar(QWidget* parent, const QRect& place, Orientation o = orVertical);
    void setPosition(int pos);
    int position() const { return position_; }
    void setMin(int v) { min_ = v; update(); }
    void setMax(int v) { max_ = v; update(); }
    int min() const { return min_; }
    int max() const { return max_; }
    void setThickness(int px) { thickness_ = px; update(); }
    void setThumbStyle(ThumbStyle s) { thumbStyle_ = s; update(); }
    Orientation orientation() const { return orientation_; }
    void setStepPage(int v) { stepPage_ = v; }
    // Presses this many pixels beside a thin slider still grab it (taken
    // from the parent's bare face through an event filter).
    void setHitMargin(int px);
    bool dragging() const { return track_.dragging; }

signals:
    void OnChange();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void userMove(int pos);
    int thumbLength() const;
    const ThumbTrack& track() const;   // brought up to the present size and range
    int along(const QPoint& p) const { return orientation_ == orVertical ? p.y() : p.x(); }
    QRect thumbRect() const;
    void press(const QPoint& p);
    void drag(const QPoint& p);

    Orientation orientation_;
    ThumbStyle thumbStyle_ = stStdLeftRight;
    int min_ = 0, max_ = 100, position_ = 1, thickness_ = 2, stepPage_ = 10;
    int hitMargin_ = 0;
    mutable ThumbTrack track_;
};
