#pragma once
#include <QColor>

#include "widgets/TSkinControl.h"

// A small transparent label (the red "x" of the skin windows) that glows
// in GlowColor while the mouse is over it.
class TGlowLabel : public TSkinControl {
    Q_OBJECT
public:
    TGlowLabel(QWidget* parent, const QRect& place, const QString& caption,
               const QColor& color, int pixelSize, bool bold = true,
               const QColor& glowColor = Qt::yellow);
    QString caption() const { return caption_; }
    bool glowing() const { return hovered_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QString caption_;
    QColor color_, glow_;
    int pixelSize_;
    bool bold_;
    bool hovered_ = false;
};
