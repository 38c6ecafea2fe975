#pragma once
#include <QColor>
#include <QWidget>

// Transparent text label with an optional one-pixel shadow.
class TRxLabel : public QWidget {
    Q_OBJECT
public:
    TRxLabel(QWidget* parent, const QRect& place, const QString& caption,
             const QColor& color, bool bold, const QColor& shadow = QColor());
    void setCaption(const QString& text);   // repaints only on a change
    QString caption() const { return caption_; }
    void setColors(const QColor& color, const QColor& shadow);   // a new skin's; repaints

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    QColor color_, shadow_;   // an invalid shadow colour means no shadow
    bool bold_;
};
