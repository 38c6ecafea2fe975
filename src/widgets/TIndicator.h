#pragma once
#include <QColor>
#include <QWidget>

// Vertical bar gauge: Position 0..100 (clamped) fills it from the bottom,
// in segments of the foreground colour on the background.
class TIndicator : public QWidget {
    Q_OBJECT
public:
    TIndicator(QWidget* parent, const QRect& place);

    void setPosition(int pos);   // repaints only on a change
    int position() const { return position_; }
    void setBackground(const QColor& c);
    void setForeground(const QColor& c);

signals:
    void OnMouseDown();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    int position_ = 0;
    QColor background_ = Qt::black, foreground_ = Qt::green;
};
