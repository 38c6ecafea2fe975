#pragma once
#include <QColor>
#include <QWidget>

// LCD-style text display (the player's state line).
class TDigitalDisplay : public QWidget {
    Q_OBJECT
public:
    TDigitalDisplay(QWidget* parent, const QRect& place, const QColor& color = Qt::green);
    void setText(const QString& text);   // repaints only on a change
    QString text() const { return text_; }
    void setColor(const QColor& color);   // a new skin's; repaints
    QColor color() const { return color_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QColor color_;
};
