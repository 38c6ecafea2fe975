/*
 * Draws a line of text as lit dots over a grid of unlit ones. The setters store a value and ask
 * for a repaint, and skip both when nothing changed; paintEvent then builds the whole picture from
 * the stored text, the colour and the widget's size. Text that is too wide is cut off at the right
 * edge.
 */
#include "widgets/TDigitalDisplay.h"

#include <QPainter>

#include "widgets/SkinFont.h"

// A dot-matrix LCD: the skin font's 5 x 6 patterns with every pixel drawn as
// a 2 x 2 dot, over a faint grid of unlit dots.
namespace {
constexpr int kDot = 2;
}

TDigitalDisplay::TDigitalDisplay(QWidget* parent, const QRect& place, const QColor& color)
    : QWidget(parent), color_(color) {
    setGeometry(place);
    // Qt no longer clears the background with this set, so paintEvent must fill the whole
    // rectangle before it draws dots.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoMousePropagation);
}

void TDigitalDisplay::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    update();
}

void TDigitalDisplay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor ground = QColor::fromRgbF(color_.redF() * 0.06, color_.greenF() * 0.10 + 0.02,
                                           color_.blueF() * 0.06 + 0.01);
    p.fillRect(rect(), ground);
    QColor unlit = color_;
    unlit.setAlphaF(0.10);
    const int rows = skinfont::kCellH;
    const int top = (height() - rows * kDot) / 2;
    for (int y = 0; y < rows - 1; ++y)
        for (int x = 1; x + kDot <= width(); x += kDot)
            p.fillRect(x, top + y * kDot, kDot - 1, kDot - 1, unlit);

    QColor glow = color_;
    glow.setAlphaF(0.35);
    // Starts where the grid does and moves by multiples of kDot, so lit dots land exactly on unlit
    // ones.
    int x = 1;
    for (QChar qc : text_) {
        const char c = qc.unicode() < 128 ? char(qc.unicode()) : '?';
        if (c == ' ') {
            x += skinfont::kSpaceWidth * kDot;
            continue;
        }
        const skinfont::Glyph* g = skinfont::glyphOf(c);
        if (!g) g = skinfont::glyphOf('?');
        const int w = int(std::strlen(g->rows[0]));
        for (int gy = 0; gy < rows; ++gy)
            for (int gx = 0; gx < w; ++gx)
                if (g->rows[gy][gx] == '#') {
                    // the lit dot, with a soft bleed into its gap like a real panel
                    p.fillRect(x + gx * kDot, top + gy * kDot, kDot, kDot, glow);
                    p.fillRect(x + gx * kDot, top + gy * kDot, kDot - 1, kDot - 1, color_);
                }
        // One blank dot column follows the glyph: a 5-column one advances (5 + 1) * 2 = 12 pixels.
        x += (w + 1) * kDot;
        if (x >= width()) break;
    }
}

void TDigitalDisplay::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}
