/*
 * Paints an integer as a row of equal seven-segment cells. setValue keeps only numbers that fit,
 * so paintEvent can pad the text to exactly numDigits_ characters and pass drawDigit one segment
 * mask per cell.
 */
#include "widgets/TLEDIndicator.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor kBack(10, 4, 4);
const QColor kLit(255, 40, 32);
const QColor kUnlit(58, 14, 12);

// Segments a..g of the digits 0-9 (bit 0 = a ... bit 6 = g), and '-'.
constexpr unsigned char kDigitSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66,
                                             0x6D, 0x7D, 0x07, 0x7F, 0x6F};
constexpr unsigned char kMinus = 0x40;

// Draws one seven-segment digit in cell; every segment is drawn, the lit
// ones bright and the others dim, as on a real LED.
void drawDigit(QPainter& p, const QRect& cell, unsigned char segs)
{
    // Stroke thickness follows the height but never drops to 0. A cell 22 high at top 0 gives t =
    // 2, with a on rows 1-2, g on 10-11 and d on 19-20.
    const int t = std::max(1, cell.height() / 11);
    const int x0 = cell.left() + 1, x1 = cell.right() - 1;
    const int y0 = cell.top() + 1, y1 = cell.bottom() - 1;
    const int ym = (y0 + y1) / 2;
    const QRect seg[7] = {
        QRect(QPoint(x0 + t, y0), QPoint(x1 - t, y0 + t - 1)),          // a
        QRect(QPoint(x1 - t + 1, y0 + t), QPoint(x1, ym - 1)),          // b
        QRect(QPoint(x1 - t + 1, ym + t), QPoint(x1, y1 - t)),          // c
        QRect(QPoint(x0 + t, y1 - t + 1), QPoint(x1 - t, y1)),          // d
        QRect(QPoint(x0, ym + t), QPoint(x0 + t - 1, y1 - t)),          // e
        QRect(QPoint(x0, y0 + t), QPoint(x0 + t - 1, ym - 1)),          // f
        QRect(QPoint(x0 + t, ym), QPoint(x1 - t, ym + t - 1)),          // g
    };
    for (int i = 0; i < 7; ++i)
        p.fillRect(seg[i], (segs >> i) & 1 ? kLit : kUnlit);
}
} // namespace

// At least one digit, as paintEvent divides by numDigits_.
TLEDIndicator::TLEDIndicator(QWidget* parent, const QRect& place, int numDigits)
    : QWidget(parent), numDigits_(std::max(1, numDigits))
{
    setGeometry(place);
}

void TLEDIndicator::setValue(int v)
{
    // The minus sign takes a place too: three digits hold -99 to 999, and -100 leaves the old
    // value showing.
    if (QString::number(v).size() > numDigits_ || v == value_)
        return;
    value_ = v;
    update();
}

void TLEDIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBack);
    // Padding spaces match neither case below, so their mask stays 0 and the cell shows all
    // segments dim.
    const QString text = QString::number(value_).rightJustified(numDigits_, ' ');
    const int cellW = width() / numDigits_;
    // Splits the pixels left over by the division: width 50 with 3 digits gives cells of 16 and a
    // left margin of 1.
    const int left = (width() - cellW * numDigits_) / 2;
    for (int i = 0; i < numDigits_; ++i) {
        const QChar c = text.at(i);
        unsigned char segs = 0;
        if (c.isDigit())
            segs = kDigitSegments[c.digitValue()];
        else if (c == u'-')
            segs = kMinus;
        drawDigit(p, QRect(left + i * cellW, 0, cellW, height()), segs);
    }
}
