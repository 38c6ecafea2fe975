#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

// Level bar with a three-colour gradient and a direction.
// Position takes values in Min..Max; a value equal to the current one, or
// below Min, changes nothing. A value above Max shows the bar full.
// It repaints only the pixels that a new position changes, straight onto the
// screen where it can.
class TALProgressBar : public QWidget {
    Q_OBJECT
public:
    enum Direction { pdLeftToRight, pdRightToLeft };

    TALProgressBar(QWidget* parent, const QRect& place, Direction dir);
    void setPosition(int pos);
    int position() const { return position_; }
    void setMin(int v);
    void setMax(int v);                         // takes effect at once, repaints
    int min() const { return min_; }
    int max() const { return max_; }
    void setBarColors(const QColor& c1, const QColor& c2, const QColor& c3);
    void setBackgroundColor(const QColor& c);   // repaints
    QColor backgroundColor() const { return background_; }
    void setBorderColors(const QColor& c1, const QColor& c2);
    void setShowBorder(bool on);
    int paintCount() const { return paints_; }  // for tests: repaints done

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QRect innerRect() const;
    QRect fillRect(int pos) const;   // the filled part for a position
    void restyle();                  // colours or frame changed: draw anew
    void drawFace();                 // the whole bar into face_
    void drawStrip(const QRect& r);  // the pixels of r in face_, for the position

    Direction dir_;
    int min_ = 0, max_ = 100, position_ = 0;
    QColor c1_, c2_, c3_, background_, border1_, border2_;
    bool showBorder_ = true;
    int paints_ = 0;
    QImage gradient_;    // the inside of the bar filled, drawn once
    QImage face_;        // the bar as it shows now; null when to be drawn anew
};
