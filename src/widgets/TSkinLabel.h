#pragma once
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QVector>

#include "widgets/TSkinControl.h"

class QPainter;

// Caption drawn from a skin font sheet (155 x 18 pixels: 5 x 6 glyphs,
// upper case, digits and punctuation; lower case is drawn as upper case).
// The caption is rendered once into an image; scrolling moves an offset.
// While Active and wider than the control, it moves ScrollBy pixels every
// Interval ms and waits WaitOnEnd ms when it has come round to the start.
// A hidden label runs no timer.
class TSkinLabel : public TSkinControl {
    Q_OBJECT
public:
    // fontSheet: the skin's sheet, e.g. "font_caption.png" (":/skins/" before
    // it is taken the same); drawn anew when the skin changes.
    TSkinLabel(QWidget* parent, const QRect& place, const QString& fontSheet);

    void setCaption(const QByteArray& text);
    QByteArray caption() const { return caption_; }

    void setActive(bool on);
    bool active() const { return active_; }
    void setScrollBy(int px) { scrollBy_ = px; }
    void setInterval(int ms);
    void setWaitOnEnd(int ms) { waitOnEnd_ = ms; }
    void setStretch(bool on) { stretch_ = on; update(); }
    int scrollOffset() const { return offset_; }
    int textWidth() const { return textWidth_; }               // rendered caption, pixels

protected:
    void paintEvent(QPaintEvent*) override;
    void animationStep(int steps) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void draw(QPainter& p);   // the whole caption as it shows now
    void drawFace();          // the same into face_, pixel by pixel
    void render();
    void loadSheet();   // the sheet and its glyph widths from the current skin
    void syncTimer();
    void tick();
    bool wraps() const;     // wider than the control: drawn round and round
    bool scrolls() const;   // wraps and Active: the timer moves it

    QVector<int> widths_;   // inked width of each cell of the sheet
    int textWidth_ = 0;

    QString sheetName_;
    QPixmap sheet_;
    QByteArray caption_;
    QImage rendered_;   // the caption's text, RGB32
    QImage face_;   // the caption drawn for the screen, between frames
    bool direct_ = false;     // the screen shows steps that Qt's copy lacks
    bool mirrored_ = false;   // the server holds face_ as the last step drew it
    qint64 mirrorKey_ = 0;    // ... from this caption picture
    int mirrorOffset_ = 0;    // ... at this offset
    bool active_ = false, stretch_ = false;
    int scrollBy_ = 1, interval_ = 50, waitOnEnd_ = 1000;
    int offset_ = 0;
    qint64 waitUntil_ = 0;   // non-zero while resting at the start
};
