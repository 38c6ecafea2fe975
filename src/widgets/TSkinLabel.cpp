#include "widgets/TSkinLabel.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <utility>

#include "widgets/DirectPaint.h"

#include "widgets/FontFold.h"
#include "widgets/ShownText.h"
#include "widgets/SkinFont.h"
#include "widgets/Skin.h"

// The font sheet: 31 cells of 5 x 6 pixels a row, 3 rows, in the order of
// skinfont::kOrder (widgets/SkinFont.h):
//   row 0: blank A..Z 0 1 2 3
//   row 1: 4..9 . : - ! ? / \ _ ( ) , ' " + = % & # [ ] * < > ;
//   row 2: $ @ ~ ^ { } | ` placeholder  (the rest blank)
// Ink is any pixel with alpha; a glyph is as wide as its inked columns and
// glyphs are set one pixel apart, the blank three pixels wide. The caption's
// bytes are folded to the font by skinfont::foldToFont (widgets/FontFold.h):
// UTF-8 decoded, lower case as upper case, accented letters as their base
// letter, anything else the sheet lacks as the placeholder box.

namespace {
constexpr int kGap = 12;   // blank pixels between the end of a caption and its repeat
}  // namespace

TSkinLabel::TSkinLabel(QWidget* parent, const QRect& place, const QString& fontSheet)
    : TSkinControl(parent, place),
      sheetName_(fontSheet.startsWith(QLatin1String(":/skins/")) ? fontSheet.mid(8) : fontSheet) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);   // a press on a caption never drags
    loadSheet();
    render();
    connect(&Skin::current(), &Skin::changed, this, [this] {
        loadSheet();
        const int offset = offset_;
        render();
        offset_ = textWidth_ > 0 ? offset % (textWidth_ + kGap) : 0;
        // What the server holds of the caption is the old skin's.
        mirrored_ = false;
        direct_ = false;
        update();
    });
}

void TSkinLabel::loadSheet() {
    // Glyph widths are the 1x sheet's, in the layout's pixels; the sheet
    // drawn from may be the twice-as-fine one.
    sheet_ = Skin::current().pixmap(sheetName_);
    const QImage sheet = Skin::current().image(sheetName_).convertToFormat(QImage::Format_ARGB32);
    widths_.fill(0, skinfont::kCols * skinfont::kRows);
    for (int cell = 0; cell < widths_.size(); ++cell) {
        const int cx = (cell % skinfont::kCols) * skinfont::kCellW;
        const int cy = (cell / skinfont::kCols) * skinfont::kCellH;
        int w = 0;
        for (int x = 0; x < skinfont::kCellW; ++x)
            for (int y = 0; y < skinfont::kCellH; ++y)
                if (cx + x < sheet.width() && cy + y < sheet.height() && qAlpha(sheet.pixel(cx + x, cy + y)))
                    w = x + 1;
        widths_[cell] = w;
    }
}

void TSkinLabel::setCaption(const QByteArray& text) {
    if (text == caption_) return;
    caption_ = text;
    render();
    animate(false, interval_);   // a new caption rests at its start first
    syncTimer();
    // A caption that stands still (the times) changes in place: straight
    // to the screen where it can, as the scrolling ones step.
    mirrored_ = false;
    if (!wraps() && DirectPaint::available() && (drawFace(), DirectPaint::put(this, face_))) {
        direct_ = true;
        return;
    }
    update();
}

void TSkinLabel::setActive(bool on) {
    if (active_ == on) return;
    active_ = on;
    syncTimer();
}

void TSkinLabel::setInterval(int ms) {
    interval_ = qMax(1, ms);
    if (timerRunning() && !waitUntil_) animate(true, interval_);
}

void TSkinLabel::render() {
    // Only a screenful or so of glyphs is ever drawn: a caption of any
    // length gives an image of bounded size.
    const QByteArray text = skinfont::foldToFont(caption_, kMaxShownChars);
    int width = 0;
    for (char c : text) {
        const int cell = skinfont::cellOf(c);
        width += (cell <= 0 || widths_[cell] == 0) ? skinfont::kSpaceWidth : widths_[cell] + 1;
    }
    textWidth_ = width;
    const qreal ratio = sheet_.devicePixelRatio();
    QImage img(QSize(qMax(1, width), skinfont::kCellH) * ratio, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::black);
    QPainter p(&img);
    int x = 0;
    for (char c : text) {
        const int cell = skinfont::cellOf(c);
        if (cell <= 0 || widths_[cell] == 0) {
            x += skinfont::kSpaceWidth;
            continue;
        }
        const QRectF src((cell % skinfont::kCols) * skinfont::kCellW * ratio,
                         (cell / skinfont::kCols) * skinfont::kCellH * ratio, widths_[cell] * ratio,
                         skinfont::kCellH * ratio);
        p.drawPixmap(QPointF(x, 0), sheet_, src);
        x += widths_[cell] + 1;
    }
    p.end();
    rendered_ = img.convertToFormat(QImage::Format_RGB32);
    offset_ = 0;
}

bool TSkinLabel::wraps() const {
    return !stretch_ && textWidth_ > width();
}

bool TSkinLabel::scrolls() const {
    return active_ && wraps();
}

void TSkinLabel::syncTimer() {
    if (scrolls() && shown()) {
        if (!timerRunning()) {
            // Show the start of the caption for a while before it moves.
            waitUntil_ = offset_ == 0 && waitOnEnd_ > 0 ? 1 : 0;
            animate(true, waitUntil_ ? waitOnEnd_ : interval_);
        }
    } else {
        animate(false, interval_);
        waitUntil_ = 0;
        if (!wraps() && offset_ != 0) {
            offset_ = 0;
            update();
        }
    }
}

void TSkinLabel::tick() {
    if (waitUntil_) {
        waitUntil_ = 0;
        animate(true, interval_);
        return;
    }
    const int period = textWidth_ + kGap;
    offset_ += qMax(1, scrollBy_);
    if (offset_ >= period) {
        // Round to the start and rest there.
        offset_ = 0;
        if (waitOnEnd_ > 0) {
            // The wait is one wake-up of the clock, not a run of ticks.
            waitUntil_ = 1;
            animate(true, waitOnEnd_);
        }
    }
}

void TSkinLabel::animationStep(int steps) {
    // A fast caption takes several steps a frame, so it keeps its speed;
    // coming round to its start it rests there.
    const bool waiting = waitUntil_;
    const int before = offset_;
    tick();
    for (int i = 1; i < steps && !waiting && !waitUntil_; ++i) tick();
    // The caption repeats every period: moving what is on screen leaves only
    // the columns that come in to be painted and sent.
    const int period = textWidth_ + kGap;
    const int moved = ((offset_ - before) % period + period) % period;
    if (moved == 0) return;
    // Straight to the screen where it can: a small picture of the caption,
    // of which only the columns that came in travel when it moved.
    if (DirectPaint::available()) {
        drawFace();
        // The server's copy is the caption as the last step left it, if
        // nothing but this step has moved or changed it since.
        const bool shift = wraps() && moved < width();
        const bool continues = mirrored_ && mirrorKey_ == rendered_.cacheKey() && mirrorOffset_ == before;
        mirrored_ = shift && DirectPaint::scroll(this, face_, -moved, QRect(width() - moved, 0, moved, height()),
                                                 continues);
        mirrorKey_ = rendered_.cacheKey();
        mirrorOffset_ = offset_;
        if (mirrored_ || (!shift && DirectPaint::put(this, face_))) {
            direct_ = true;
            return;
        }
    }
    mirrored_ = false;
    if (std::exchange(direct_, false)) {
        update();   // what Qt holds of the caption is behind: no shifting that
        return;
    }
    if (wraps() && moved < width())
        scroll(-moved, 0);
    else
        update();
}

void TSkinLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p);
}

void TSkinLabel::draw(QPainter& p) {
    // Crisp at whole factors; twice-as-fine glyphs at 1.5 brought down smoothly.
    const qreal ratio = rendered_.devicePixelRatio();
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1 && ratio != devicePixelRatioF());
    p.fillRect(rect(), Qt::black);
    if (stretch_) {
        const qreal ratio = rendered_.devicePixelRatio();
        p.drawImage(QRectF(rect()), rendered_, QRectF(0, 0, textWidth_ * ratio, skinfont::kCellH * ratio));
        return;
    }
    const int y = (height() - skinfont::kCellH + 1) / 2;
    if (!wraps()) {
        p.drawImage(0, y, rendered_);
        return;
    }
    const int period = textWidth_ + kGap;
    for (int x = -offset_; x < width(); x += period) p.drawImage(x, y, rendered_);
}

// What draw() paints, copied column by column: a caption steps many times a
// second, and setting up a painter for it cost more than the copy. Drawn at
// the glyphs' own fineness (twice the layout's pixels from the fine sheet).
void TSkinLabel::drawFace() {
    const int r = qMax(1, qRound(rendered_.devicePixelRatio()));
    if (face_.size() != size() * r || face_.devicePixelRatio() != r) {
        face_ = QImage(size() * r, QImage::Format_RGB32);
        face_.setDevicePixelRatio(r);
    }
    if (stretch_) {
        QPainter p(&face_);
        draw(p);
        return;
    }
    const QRgb black = qRgb(0, 0, 0);
    face_.fill(black);
    const int y = (height() - skinfont::kCellH + 1) / 2 * r;
    const int period = wraps() ? (textWidth_ + kGap) * r : 0;
    const int text = textWidth_ * r;
    const int w = face_.width(), h = face_.height();
    for (int row = 0; row < rendered_.height(); ++row) {
        if (y + row < 0 || y + row >= h) continue;
        const QRgb* src = reinterpret_cast<const QRgb*>(rendered_.constScanLine(row));
        QRgb* dst = reinterpret_cast<QRgb*>(face_.scanLine(y + row));
        if (!period) {
            std::copy_n(src, qMin(w, rendered_.width()), dst);
            continue;
        }
        for (int x = 0, s = offset_ * r % period; x < w; ++x, s = s + 1 == period ? 0 : s + 1)
            dst[x] = s < text ? src[s] : black;
    }
}

void TSkinLabel::showEvent(QShowEvent* e) {
    TSkinControl::showEvent(e);
    syncTimer();
}

void TSkinLabel::hideEvent(QHideEvent* e) {
    TSkinControl::hideEvent(e);
    animate(false, interval_);
    waitUntil_ = 0;
}

void TSkinLabel::resizeEvent(QResizeEvent*) {
    syncTimer();
}
