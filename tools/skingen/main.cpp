// skingen: draws every picture of the two built-in Orlix skins (faces,
// outline masks, button pictures and the two font sheets) with QPainter
// alone: brushed steel in the output folder, satin bronze ("ember") in its
// ember/ folder, both under the same layout.
//
// Regenerate the committed artwork after a change here:
//   cmake --build build --target skingen && build/tools/skingen/skingen skins
// and the program's icon (hicolor/NxN/apps/orlix.png under data/icons):
//   build/tools/skingen/skingen --icons data/icons
//
// Output is deterministic (the brushed-metal noise comes from a fixed seed),
// so an unchanged generator rewrites identical files. It needs no display:
// everything is painted into QImages.

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "layout/Layout.h"
#include "widgets/SkinFont.h"

namespace {

// Set once by main before any skin is drawn. Every save prefixes it to the relative name it is
// given.
QString outDir;
// Counts files that could not be written and controls that reach outside their outline. A failure
// does not stop the run, so one run reports them all, and main turns a nonzero count into exit
// code 1.
int failures = 0;

// What sets one built-in skin apart from the other: the finish of the metal
// (how strong its brushed streaks and grain are) and a palette that every
// picture but the outline masks is passed through.
struct Theme {
    const char* folder;      // under the output folder; "" for the default skin
    double streak, grain;    // 1 = the brushed steel of the default skin
    bool warm;               // the ember palette: bronze metal, amber light
};
const Theme kSteel{"", 1.0, 1.0, false};
const Theme kEmber{"ember/", 0.3, 0.55, true};
const Theme* theme = &kSteel;
// 1 for the pictures of the layout's size, 2 for their twice-as-fine
// versions ("face@2x.png"): drawn again at twice the resolution, not
// doubled pixels.
int gScale = 1;

// Ember's palette: the blue-grey steel becomes bronze, the cyan light amber,
// the lime lamps orange; lightness stays, so the art keeps its depth.
QRgb ember(QRgb px) {
    const int a = qAlpha(px);
    if (a == 0) return px;
    QColor c(qRed(px), qGreen(px), qBlue(px));
    float h, sat, v;
    c.getHsvF(&h, &sat, &v);
    if (h < 0) h = 210.0f / 360;
    float nh = 26.0f / 360 + (h - 190.0f / 360) * 0.28f;
    nh -= std::floor(nh);
    const float ns = std::min(1.0f, 0.30f + sat * 0.75f);
    const QColor out = QColor::fromHsvF(nh, ns, std::min(1.0f, v * 1.04f));
    return qRgba(out.red(), out.green(), out.blue(), a);
}

QImage themed(const QImage& img, const QString& name) {
    if (!theme->warm || name.endsWith(QLatin1String("mask.png"))) return img;
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) line[x] = ember(line[x]);
    }
    return out.convertToFormat(img.format());
}

void save(const QImage& original, const QString& plainName) {
    const QString name = gScale == 1 ? plainName : plainName.chopped(4) + QStringLiteral("@%1x.png").arg(gScale);
    const QString path = outDir + QLatin1Char('/') + QLatin1String(theme->folder) + name;
    const QImage img = themed(original, name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "skingen: cannot write %s\n", qPrintable(path));
        ++failures;
    }
}

QImage blank(int w, int h) {
    QImage img(w * gScale, h * gScale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(gScale);
    img.fill(Qt::transparent);
    return img;
}

// ---------------------------------------------------------------- noise ----

struct Rng {
    // The whole generator state. Every draw advances it, so adding, removing or reordering a draw
    // changes all the noise that follows and with it the committed pictures.
    quint32 s;
    // The xorshift steps in next() turn zero into zero for ever, so a zero seed is replaced by 1.
    explicit Rng(quint32 seed) : s(seed ? seed : 1) {}
    quint32 next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Uses the low 24 bits and divides by their largest value, so both 0 and 1 can occur.
    double unit() { return (next() & 0xffffff) / double(0xffffff); }   // 0..1
    double sym() { return unit() * 2.0 - 1.0; }                          // -1..1
};

// Rounds to the nearest integer after limiting the range: 91.6 gives int(92.1) = 92, while -3
// gives 0 and 300 gives 255.
int clamp255(double v) {
    return v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5);
}

// Dark brushed metal: a vertical shade, horizontal streaks of varying
// brightness along each row and a little grain.
QImage brushedMetal(QSize size, QColor top, QColor bottom, quint32 seed, double streak = 7.0) {
    QImage img(size * gScale, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(gScale);
    Rng rng(seed);
    const int w = size.width() * gScale, h = size.height() * gScale;
    std::vector<double> rowShade(h);
    streak *= theme->streak;
    double walk = 0;
    for (int y = 0; y < h; ++y) {
        walk = walk * 0.55 + rng.sym() * 0.45;
        rowShade[y] = walk * streak;
    }
    for (int y = 0; y < h; ++y) {
        const double t = h > 1 ? double(y) / (h - 1) : 0;
        const double r0 = top.red() + (bottom.red() - top.red()) * t;
        const double g0 = top.green() + (bottom.green() - top.green()) * t;
        const double b0 = top.blue() + (bottom.blue() - top.blue()) * t;
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        double run = 0;
        for (int x = 0; x < w; ++x) {
            // long faint streaks: a slowly drifting brightness along the row
            run = run * 0.97 + rng.sym() * 0.6;
            const double d = rowShade[y] + (run * 1.6 + rng.sym() * 2.2) * theme->grain;
            line[x] = qRgb(clamp255(r0 + d), clamp255(g0 + d), clamp255(b0 + d * 1.08));
        }
    }
    return img;
}

// ------------------------------------------------------------ pixel text ---

int glyphWidth(char c) {
    // The callers add one pixel of gap after every character, so one is taken off here and a space
    // advances by exactly kSpaceWidth.
    if (c == ' ') return skinfont::kSpaceWidth - 1;
    // The width is the length of the glyph's first row string. A character without a glyph has
    // width 0, though the callers still add the gap.
    const skinfont::Glyph* g = skinfont::glyphOf(c);
    return g ? int(std::strlen(g->rows[0])) : 0;
}

// Must advance exactly as pixelText does, since centring relies on it. Characters are cut down to
// one byte, so the text has to stay within what the skin font can look up that way.
int pixelTextWidth(const QString& text, int scale = 1) {
    int w = 0;
    for (QChar c : text) w += (glyphWidth(char(c.unicode())) + 1) * scale;
    // The last character has no gap after it. Two glyphs 5 wide at scale 3 give (6 + 6) * 3 = 36,
    // less 3, so 33. Empty text gives 0, not a negative width.
    return w > 0 ? w - scale : 0;
}

// Whether a glyph has ink at a place, nothing outside it.
bool inkAt(const skinfont::Glyph* g, int w, int gx, int gy) {
    return gx >= 0 && gy >= 0 && gx < w && gy < skinfont::kCellH && g->rows[gy][gx] == '#';
}

// At twice the resolution each font pixel is four, set by Scale2x: a
// corner takes the ink of the two neighbours it lies between where they
// agree and the others do not, so diagonals run smooth and steps round
// off instead of turning into bigger squares.
void pixelTextFine(QPainter& p, int x, int y, const QString& text, const QColor& color, int scale,
                   const QBrush& brush = QBrush()) {
    const double half = scale / 2.0;
    for (QChar qc : text) {
        const char c = char(qc.unicode());
        const skinfont::Glyph* g = skinfont::glyphOf(c);
        if (g) {
            const int w = int(std::strlen(g->rows[0]));
            for (int gy = -1; gy <= skinfont::kCellH; ++gy)
                for (int gx = -1; gx <= w; ++gx) {
                    const bool e = inkAt(g, w, gx, gy), a = inkAt(g, w, gx, gy - 1), b = inkAt(g, w, gx + 1, gy),
                               l = inkAt(g, w, gx - 1, gy), d = inkAt(g, w, gx, gy + 1);
                    const bool corner[4] = {(l == a && l != d && a != b) ? a : e, (a == b && a != l && b != d) ? b : e,
                                            (d == l && d != b && l != a) ? l : e, (b == d && b != a && d != l) ? d : e};
                    for (int q = 0; q < 4; ++q)
                        if (corner[q])
                            p.fillRect(QRectF(x + gx * scale + (q % 2) * half, y + gy * scale + (q / 2) * half, half, half),
                                       brush.style() == Qt::NoBrush ? QBrush(color) : brush);
                }
        }
        x += (glyphWidth(c) + 1) * scale;
    }
}

// Draws text in the skin font, each font pixel a scale x scale block.
void pixelText(QPainter& p, int x, int y, const QString& text, const QColor& color, int scale = 1) {
    if (gScale != 1) {
        pixelTextFine(p, x, y, text, color, scale);
        return;
    }
    for (QChar qc : text) {
        const char c = char(qc.unicode());
        const skinfont::Glyph* g = skinfont::glyphOf(c);
        if (g) {
            const int w = int(std::strlen(g->rows[0]));
            for (int gy = 0; gy < skinfont::kCellH; ++gy)
                for (int gx = 0; gx < w; ++gx)
                    if (g->rows[gy][gx] == '#')
                        p.fillRect(x + gx * scale, y + gy * scale, scale, scale, color);
        }
        x += (glyphWidth(c) + 1) * scale;
    }
}

// Text printed on the metal: light letters with a dark drop below them.
void engraved(QPainter& p, int x, int y, const QString& text, int scale = 1) {
    // The dark copy goes first so that the light letters cover it and only its lower edge shows.
    // It lies one pixel down at any scale.
    pixelText(p, x, y + 1, text, QColor(4, 5, 6, 220), scale);
    pixelText(p, x, y, text, QColor(178, 190, 200), scale);
}

void engravedCentered(QPainter& p, int cx, int y, const QString& text) {
    engraved(p, cx - pixelTextWidth(text) / 2, y, text);
}

// --------------------------------------------------------------- shapes ----

// A closed smooth outline through the points (Catmull-Rom as cubic curves).
QPainterPath smoothOutline(const std::vector<QPointF>& pts) {
    QPainterPath path;
    // At least one point is needed, since pts[0] is read without a check.
    const int n = int(pts.size());
    path.moveTo(pts[0]);
    for (int i = 0; i < n; ++i) {
        // The indices wrap round so that the curve closes without a corner. For i = 0 the previous
        // point is the last one; adding n first keeps the index from going negative.
        const QPointF p0 = pts[(i - 1 + n) % n], p1 = pts[i], p2 = pts[(i + 1) % n], p3 = pts[(i + 2) % n];
        // The curve passes through every given point, and its direction at p1 follows the line
        // from p0 to p2. Between points it may bulge past the straight edge, so the shape is not
        // bounded by the polygon of the points.
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    path.closeSubpath();
    return path;
}

QPainterPath roundedRect(const QRectF& r, double radius) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QPainterPath polygonPath(const std::vector<QPointF>& pts) {
    QPainterPath path;
    // addPolygon leaves the subpath open, so it is closed explicitly; otherwise a stroke would
    // miss the last edge.
    path.addPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end())));
    path.closeSubpath();
    return path;
}

// The outline mask: opaque white inside, fully transparent outside.
QImage maskFrom(const QPainterPath& outline, QSize size) {
    QImage mask = blank(size.width(), size.height());
    QPainter p(&mask);
    // Without antialiasing a pixel is either fully opaque or fully transparent. cutToMask and
    // checkInside rely on this, as they only compare alpha with zero.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(outline, Qt::white);
    return mask;
}

// Cut the face to the mask, so that outside the outline nothing shows even
// where a window system cannot shape windows.
void cutToMask(QImage& face, const QImage& mask) {
    // Both images must have the same size and 32-bit pixels, because the face's width and height
    // also index the mask.
    for (int y = 0; y < face.height(); ++y) {
        QRgb* f = reinterpret_cast<QRgb*>(face.scanLine(y));
        const QRgb* m = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        // Inside the outline alpha is forced to opaque. In the premultiplied format this equals
        // laying a partly covered edge pixel over black: 0x80808080 becomes 0xff808080, so no soft
        // fringe is left at the stepped edge.
        for (int x = 0; x < face.width(); ++x)
            if (qAlpha(m[x]) == 0) f[x] = 0;
            else f[x] |= 0xff000000u;
    }
}

// The body: brushed metal with a bevelled rim and a thin groove inside it.
void drawBody(QPainter& p, const QPainterPath& outline, QSize size, quint32 seed) {
    p.save();
    // The strokes below are centred on the outline, and this clip hides their outer half. A pen 9
    // wide therefore shows as a rim about 4.5 wide. The restore at the end removes the clip for
    // later drawing.
    p.setClipPath(outline);
    p.drawImage(0, 0, brushedMetal(size, QColor(64, 71, 79), QColor(33, 37, 42), seed));
    p.setRenderHint(QPainter::Antialiasing, true);
    // rim: lit from the top left
    QLinearGradient rim(0, 0, size.width(), size.height());
    // The gradient runs from the top left to the bottom right corner: light, then faint, then
    // dark.
    rim.setColorAt(0, QColor(210, 220, 230, 150));
    rim.setColorAt(0.45, QColor(140, 150, 160, 60));
    rim.setColorAt(1, QColor(0, 0, 0, 150));
    p.strokePath(outline, QPen(QBrush(rim), 9));
    // groove between rim and plate
    p.strokePath(outline, QPen(QColor(10, 12, 14, 170), 12.5));
    // Covers 5.5 of the 6.25 pixels that the dark pen before it reaches inward, so only a thin
    // line of about 0.75 stays as the groove. The order and the widths of these pens belong
    // together.
    p.strokePath(outline, QPen(QBrush(rim), 11));
    QLinearGradient inner(0, 0, size.width(), size.height());
    inner.setColorAt(0, QColor(0, 0, 0, 0));
    inner.setColorAt(1, QColor(170, 180, 190, 40));
    // The widest pen reaches 7 pixels inward and adds a faint light towards the lower right,
    // beyond the groove.
    p.strokePath(outline, QPen(QBrush(inner), 14));
    // the very edge: dark, so the stepped mask edge reads as a smooth line
    p.strokePath(outline, QPen(QColor(6, 7, 8, 235), 2.2));
    // A lighter line that reaches about 2 pixels inward. The dark edge is then stroked again on
    // top so that the line does not lighten it.
    p.strokePath(outline, QPen(QColor(150, 160, 170, 70), 4.2));
    p.strokePath(outline, QPen(QColor(6, 7, 8, 235), 2.2));
    p.restore();
}

// A recess in the plate: dark inside, shadow on the upper edge, light lower edge.
void recess(QPainter& p, const QPainterPath& shape, const QColor& fill, int depth = 2) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The lit and the shadowed copy are drawn a fraction of a pixel off, and the fill then hides
    // all but a sliver of each. A translucent fill would let them show through.
    p.fillPath(shape.translated(0.8, 0.8), QColor(170, 182, 194, 70));   // lit lower lip
    p.fillPath(shape.translated(-0.6, -0.6), QColor(0, 0, 0, 150));      // shadowed upper lip
    p.fillPath(shape, fill);
    // The clip keeps the shadow strokes inside the shape. Shifted right and down, they show along
    // the upper and left edges, while on the opposite edges they mostly fall outside the clip.
    p.setClipPath(shape);
    // Each round moves the stroke 0.7 further in, so depth sets how wide the inner shadow is:
    // depth 2 gives shifts of 0.7 and 1.4.
    for (int i = 1; i <= depth; ++i)
        p.strokePath(shape.translated(i * 0.7, i * 0.7), QPen(QColor(0, 0, 0, 90), 1.2));
    p.restore();
}

void recessRect(QPainter& p, const QRectF& r, const QColor& fill, double radius = 2.5, int depth = 2) {
    recess(p, roundedRect(r, radius), fill, depth);
}

// A raised plate: lighter metal with a bevel.
void raised(QPainter& p, const QPainterPath& shape, QSize size, quint32 seed) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // The drop shadow goes down before the clip is set, because it has to show outside the shape.
    p.fillPath(shape.translated(1.2, 1.6), QColor(0, 0, 0, 110));
    p.setClipPath(shape);
    // The metal is drawn from the picture's corner and cut by the clip, so size must cover the
    // shape's position as well as its extent. Callers pass the size of the whole face.
    p.drawImage(0, 0, brushedMetal(size, QColor(92, 101, 111), QColor(48, 54, 61), seed, 5.0));
    QLinearGradient bevel(shape.boundingRect().topLeft(), shape.boundingRect().bottomRight());
    bevel.setColorAt(0, QColor(230, 238, 245, 170));
    bevel.setColorAt(0.5, QColor(160, 170, 180, 40));
    bevel.setColorAt(1, QColor(0, 0, 0, 170));
    p.strokePath(shape, QPen(QBrush(bevel), 3));
    // The clip is dropped before the final outline, otherwise only the inner half of this
    // one-pixel pen would show.
    p.setClipping(false);
    p.strokePath(shape, QPen(QColor(8, 9, 11, 200), 1));
    p.restore();
}

// A round speaker grille of small holes.
void grille(QPainter& p, QPointF centre, double radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    recess(p, disc, QColor(28, 32, 36), 1);
    // Rows lie 4 pixels apart, and every other row starts 2 pixels further right, which staggers
    // the holes.
    for (double y = -radius + 3; y <= radius - 3; y += 4.0) {
        // Recovers the row number from y by rounding. With radius 19 the rows at y = -16 and -12
        // give 0.75 and 1.75, so rows 1 and 2, and the parity alternates.
        const int row = int(std::lround((y + radius) / 4.0));
        for (double x = -radius + 3 + (row % 2) * 2.0; x <= radius - 3; x += 4.0) {
            // Skips holes whose centre is too near the rim. With radius 19 the limit is 15.5, so
            // the row at y = -12 keeps five holes, at x = -8 to 8.
            if (x * x + y * y > (radius - 3.5) * (radius - 3.5)) continue;
            const QPointF c = centre + QPointF(x, y);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(120, 130, 140, 70));
            // The light dot lies slightly down and to the right, and the dark hole covers most of
            // it, leaving a lit lower edge.
            p.drawEllipse(c + QPointF(0.4, 0.5), 1.1, 1.1);
            p.setBrush(QColor(4, 5, 6));
            p.drawEllipse(c, 1.1, 1.1);
        }
    }
    p.restore();
}

// Check that every control lies inside the outline; a control outside the
// shape could not be seen or clicked.
void checkInside(const QString& window, const QImage& mask, const QRect& r, const char* name) {
    if (gScale != 1) return;   // the layout's pixels, checked at 1x
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!QRect(QPoint(0, 0), mask.size()).contains(x, y) || qAlpha(mask.pixel(x, y)) == 0) {
                std::fprintf(stderr, "skingen: %s/%s reaches outside the outline at %d,%d\n",
                             qPrintable(window), name, x, y);
                ++failures;
                return;
            }
}

// -------------------------------------------------------------- buttons ----

enum class State { Normal, Hover, Pressed, Disabled };
using Glyph = std::function<void(QPainter&, QRectF)>;   // draws a filled path in the current brush

QPainterPath triangle(QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    return path;
}

// Glyphs draw into a square box in the middle of the button; the painter's
// brush colour is set by the state.
void glyphPlay(QPainter& p, QRectF b) {
    // A triangle carries most of its area on its left side, so it is moved one pixel right of the
    // exact centre to look centred.
    const double h = b.height(), w = h * 0.9;
    const double x = b.center().x() - w / 2 + 1;
    p.drawPath(triangle({x, b.top()}, {x + w, b.center().y()}, {x, b.bottom()}));
}

void glyphPause(QPainter& p, QRectF b) {
    // Bar and gap are rounded to whole pixels so that both bars look equally sharp. A height of 11
    // gives bars of 4 and a gap of 3, 11 in all.
    const double h = b.height(), bar = std::round(h * 0.32), gap = std::round(h * 0.3);
    const double x = b.center().x() - (bar * 2 + gap) / 2;
    p.drawRoundedRect(QRectF(x, b.top(), bar, h), 0.8, 0.8);
    p.drawRoundedRect(QRectF(x + bar + gap, b.top(), bar, h), 0.8, 0.8);
}

void glyphStop(QPainter& p, QRectF b) {
    const double s = b.height() * 0.9;
    p.drawRoundedRect(QRectF(b.center().x() - s / 2, b.center().y() - s / 2, s, s), 1.2, 1.2);
}

void glyphSkip(QPainter& p, QRectF b, bool forward, bool bar) {
    // Sizes follow from the height, but the bar is never thinner than 2. A height of 11 gives
    // triangles 6.82 wide and a bar of 2, so with its 1 pixel gap the whole glyph is 16.64 wide.
    const double h = b.height(), w = h * 0.62, barW = std::max(2.0, std::round(h * 0.2));
    const double total = w * 2 + (bar ? barW + 1 : 0);
    double x = b.center().x() - total / 2;
    const double top = b.top(), bot = b.bottom(), mid = b.center().y();
    if (forward) {
        p.drawPath(triangle({x, top}, {x + w, mid}, {x, bot}));
        p.drawPath(triangle({x + w, top}, {x + 2 * w, mid}, {x + w, bot}));
        if (bar) p.drawRect(QRectF(x + 2 * w + 1, top, barW, h));
    } else {
        if (bar) {
            p.drawRect(QRectF(x, top, barW, h));
            // In the backward glyph the bar comes first, so the triangles have to start after it
            // and its gap.
            x += barW + 1;
        }
        p.drawPath(triangle({x + w, top}, {x, mid}, {x + w, bot}));
        p.drawPath(triangle({x + 2 * w, top}, {x + w, mid}, {x + 2 * w, bot}));
    }
}

void glyphEject(QPainter& p, QRectF b) {
    // The height is split into 62% arrow, 16% gap and 22% bar.
    const double h = b.height(), w = h * 1.15, x = b.center().x() - w / 2;
    p.drawPath(triangle({x, b.top() + h * 0.62}, {x + w / 2, b.top()}, {x + w, b.top() + h * 0.62}));
    p.drawRect(QRectF(x, b.top() + h * 0.78, w, h * 0.22));
}

void glyphList(QPainter& p, QRectF b) {
    const double h = b.height(), w = h * 1.5, x = b.center().x() - w / 2;
    for (int i = 0; i < 4; ++i) {
        // The step leaves room for the 2 pixel height of the last row, so that it ends at the
        // bottom of the box. A height of 10 gives rows at 0, 2.67, 5.33 and 8.
        const double y = b.top() + i * (h - 2) / 3.0;
        p.drawRect(QRectF(x, y, 2, 2));
        p.drawRect(QRectF(x + 4, y, w - 4, 2));
    }
}

void glyphSliders(QPainter& p, QRectF b) {
    // The horizontal measures are fixed and only the height scales, so this glyph needs a button
    // wide enough for about 16 pixels. The knob values are fractions of the height, measured from
    // the top.
    const double h = b.height(), x0 = b.center().x() - 7;
    const double knob[3] = {0.3, 0.72, 0.45};
    for (int i = 0; i < 3; ++i) {
        const double x = x0 + i * 6;
        p.drawRect(QRectF(x + 1, b.top(), 1, h));
        p.drawRoundedRect(QRectF(x - 0.5, b.top() + knob[i] * h - 1.5, 4, 3), 0.6, 0.6);
    }
}

void glyphBars(QPainter& p, QRectF b) {
    // The five bars take a fixed 18.5 pixels in width. They stand on the bottom of the box, and
    // their heights are rounded: a height of 11 gives 6, 9, 11, 7 and 4.
    const double h = b.height(), x0 = b.center().x() - 9;
    const double level[5] = {0.5, 0.85, 1.0, 0.65, 0.4};
    for (int i = 0; i < 5; ++i) {
        const double bh = std::round(level[i] * h);
        p.drawRect(QRectF(x0 + i * 4, b.bottom() - bh, 2.5, bh));
    }
}

void glyphClose(QPainter& p, QRectF b) {
    const double s = b.height();
    const QPointF c = b.center();
    // button() draws with no pen, so the cross makes one from the brush colour and thereby follows
    // the state, shadow and glow passes. The restore gives pen and brush back, since the glow
    // passes reuse the same brush.
    QPen pen(p.brush().color(), 1.7, Qt::SolidLine, Qt::RoundCap);
    p.save();
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(-s / 2, -s / 2), c + QPointF(s / 2, s / 2));
    p.drawLine(c + QPointF(-s / 2, s / 2), c + QPointF(s / 2, -s / 2));
    p.restore();
}

// The colours of one button state. An invalid glow, as QColor() makes it, means that no glow is
// drawn.
struct Palette {
    QColor top, bottom, glyph, glow;
};

QImage button(QSize size, State st, const Glyph& glyph, double glyphH, const QColor& accent) {
    QImage img = blank(size.width(), size.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Inset by half a pixel so that the one-pixel outline stroked along this edge falls on whole
    // pixels.
    const QRectF r = QRectF(0.5, 0.5, size.width() - 1, size.height() - 1);
    // Low buttons get a smaller radius: a height of 10 gives 3.85 instead of 5.
    const double radius = std::min(5.0, size.height() / 2.6);
    Palette pal;
    switch (st) {
    case State::Normal: pal = {QColor(104, 113, 123), QColor(44, 50, 57), QColor(222, 230, 236), QColor()}; break;
    case State::Hover: pal = {QColor(126, 137, 148), QColor(56, 63, 71), QColor(255, 255, 255), accent}; break;
    // Pressed runs from dark to light, the reverse of the other states, so the face looks pushed
    // in.
    case State::Pressed: pal = {QColor(30, 34, 39), QColor(62, 69, 77), accent.lighter(115), accent}; break;
    case State::Disabled: pal = {QColor(62, 66, 71), QColor(38, 41, 45), QColor(80, 86, 92), QColor()}; break;
    }
    // body
    QLinearGradient g(0, 0, 0, size.height());
    // The narrow gap between 0.48 and 0.52 makes a nearly hard step at half height instead of an
    // even fade.
    g.setColorAt(0, pal.top);
    g.setColorAt(0.48, pal.top.darker(118));
    g.setColorAt(0.52, pal.bottom.lighter(112));
    g.setColorAt(1, pal.bottom);
    QPainterPath body = roundedRect(r, radius);
    p.fillPath(body, g);
    // a soft sheen on the upper half
    if (st != State::Pressed && st != State::Disabled) {
        QLinearGradient sheen(0, 0, 0, size.height() / 2.0);
        sheen.setColorAt(0, QColor(255, 255, 255, st == State::Hover ? 70 : 50));
        sheen.setColorAt(1, QColor(255, 255, 255, 0));
        p.fillPath(roundedRect(r.adjusted(1.5, 1.2, -1.5, -size.height() / 2.0), radius - 1), sheen);
    }
    // bevel: light top edge, dark bottom edge (reversed when pressed)
    const bool in = st == State::Pressed;
    // The bevel strokes are the outline moved by one pixel. The clip keeps only the part inside
    // the body, so moving it down shows along the top edge and moving it up along the bottom edge.
    p.setClipPath(body);
    p.strokePath(body.translated(0, in ? -1 : 1), QPen(QColor(255, 255, 255, in ? 20 : 90), 1.2));
    p.strokePath(body.translated(0, in ? 1 : -1), QPen(QColor(0, 0, 0, in ? 150 : 90), 1.2));
    p.setClipping(false);
    p.strokePath(body, QPen(QColor(8, 10, 12, 230), 1));
    // the glyph, with a faint emboss below it and a glow when lit
    const double gh = std::round(glyphH);
    // The box is as wide as the button and only as high as the glyph, so a glyph takes its size
    // from the height and centres itself across. The top is rounded to a whole pixel: 24 high with
    // an 11 pixel glyph gives 6.5, so 7.
    QRectF box(0, std::round((size.height() - gh) / 2.0), size.width(), gh);
    box.translate(0.0, 0.0);
    // A pressed glyph moves one pixel right and down with the face.
    if (in) box.translate(1, 1);
    p.setPen(Qt::NoPen);
    if (pal.glow.isValid()) {
        QColor glow = pal.glow;
        // Twelve faint copies, in four directions at distances of 0.6, 1.2 and 1.8. They overlap
        // most near the glyph, so the glow is strongest there and fades outward.
        for (int i = 0; i < 3; ++i) {
            glow.setAlpha(40);
            p.setBrush(glow);
            static const QPointF offs[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (QPointF o : offs) {
                p.save();
                p.translate(o * (i * 0.6 + 0.6));
                glyph(p, box);
                p.restore();
            }
        }
    }
    // The copy below the glyph is dark on a live button and faintly light on a disabled one. It
    // comes after the glow and before the glyph itself, which has to be painted last.
    if (st != State::Disabled) {
        p.setBrush(QColor(0, 0, 0, 140));
        p.save();
        p.translate(0, 1);
        glyph(p, box);
        p.restore();
    } else {
        p.setBrush(QColor(150, 156, 162, 40));
        p.save();
        p.translate(0, 1);
        glyph(p, box);
        p.restore();
    }
    p.setBrush(pal.glyph);
    glyph(p, box);
    return img;
}

void buttonSet(const QString& window, const QString& control, QSize size, const Glyph& glyph, double glyphH,
               const QColor& accent = QColor(110, 232, 255)) {
    // These words become part of the file names, for example player/ImgBtn1_hover.png, so changing
    // one renames files of every button.
    const std::pair<State, const char*> states[] = {
        {State::Normal, "normal"}, {State::Hover, "hover"}, {State::Pressed, "pressed"}, {State::Disabled, "disabled"}};
    // Only the hover and pressed pictures depend on the accent; the other two states ignore it.
    for (const auto& [st, name] : states)
        save(button(size, st, glyph, glyphH, accent), QStringLiteral("%1/%2_%3.png").arg(window, control, QLatin1String(name)));
}

// A socket in the plate that a button sits in.
void socket(QPainter& p, const QRect& r) {
    // The recess is 2 pixels larger than the button on each side, so a rim stays visible around
    // the button picture. The radius shrinks for low buttons.
    recessRect(p, QRectF(r).adjusted(-2, -2, 2, 2), QColor(12, 14, 16), std::min(7.0, r.height() / 2.2), 1);
}

// ---------------------------------------------------------- font sheets ----

// Each glyph pixel in the sheet's colour, a shade lighter at the top.
QImage fontSheet(const QColor& top, const QColor& bottom) {
    QImage sheet = blank(skinfont::kSheetW, skinfont::kSheetH);
    if (gScale != 1) {
        // The same glyphs twice as fine, in the same shade from top to bottom.
        QPainter p(&sheet);
        for (int cell = 0; skinfont::kOrder[cell]; ++cell) {
            const char c = skinfont::kOrder[cell];
            if (!skinfont::glyphOf(c)) continue;
            const int cx = (cell % skinfont::kCols) * skinfont::kCellW;
            const int cy = (cell / skinfont::kCols) * skinfont::kCellH;
            QLinearGradient shade(0, cy, 0, cy + 5);
            shade.setColorAt(0, top);
            shade.setColorAt(1, bottom);
            p.save();
            p.setClipRect(QRect(cx, cy, skinfont::kCellW, skinfont::kCellH));
            pixelTextFine(p, cx, cy, QString(QLatin1Char(c)), QColor(), 1, QBrush(shade));
            p.restore();
        }
        return sheet;
    }
    for (int cell = 0; skinfont::kOrder[cell]; ++cell) {
        const skinfont::Glyph* g = skinfont::glyphOf(skinfont::kOrder[cell]);
        if (!g) continue;
        const int cx = (cell % skinfont::kCols) * skinfont::kCellW;
        const int cy = (cell / skinfont::kCols) * skinfont::kCellH;
        const int w = int(std::strlen(g->rows[0]));
        for (int y = 0; y < skinfont::kCellH; ++y)
            for (int x = 0; x < w; ++x)
                if (g->rows[y][x] == '#') {
                    const double t = y / 5.0;
                    const QColor c = QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                                      top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                                      top.blueF() + (bottom.blueF() - top.blueF()) * t);
                    sheet.setPixel(cx + x, cy + y, c.rgba());
                }
    }
    return sheet;
}

// A black strip for a skin caption, with a thin frame.
void captionStrip(QPainter& p, const QRect& r) {
    // The frame reaches 2 pixels out at the sides but only 1 above and below. The black covers the
    // rectangle's own height, so a caller that wants more height must enlarge the rectangle.
    p.fillRect(r.adjusted(-2, -1, 2, 1), QColor(20, 30, 36));
    p.fillRect(r.adjusted(-1, 0, 1, 0), Qt::black);
}

// ----------------------------------------------------------------- lamps ---

// A lamp of the top strip (shuffle, repeat): dark glass set into the metal
// holding a round LED and its caption in the skin font, both glowing when
// lit and barely there when not.
QImage lamp(QSize size, const QString& caption, bool lit) {
    const int w = size.width(), h = size.height();
    QImage img = blank(w, h);
    QPainter p(&img);
    QLinearGradient glass(0, 0, 0, h);
    glass.setColorAt(0, QColor(4, 8, 6));
    glass.setColorAt(1, QColor(9, 16, 11));
    p.fillRect(img.rect(), glass);
    // the inset: shadow along the top and left, light along the bottom and right
    p.fillRect(0, 0, w, 1, QColor(0, 0, 0));
    p.fillRect(0, 0, 1, h, QColor(0, 0, 0));
    p.fillRect(0, h - 1, w, 1, QColor(96, 106, 116));
    p.fillRect(w - 1, 0, 1, h, QColor(72, 80, 88));
    const QColor lime(57, 255, 20);
    const QColor ledColor = lit ? lime : QColor(22, 62, 20);
    const QPointF led(6.5, h / 2.0);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (lit) {
        QRadialGradient halo(led, 5.5);
        halo.setColorAt(0, QColor(57, 255, 20, 150));
        halo.setColorAt(1, QColor(57, 255, 20, 0));
        p.fillRect(QRectF(led.x() - 6, 1, 12, h - 2), halo);
    }
    QRadialGradient bulb(led + QPointF(-0.8, -0.8), 3.2);
    bulb.setColorAt(0, lit ? QColor(230, 255, 210) : QColor(60, 96, 56));
    bulb.setColorAt(0.45, ledColor);
    bulb.setColorAt(1, ledColor.darker(lit ? 160 : 140));
    p.setPen(QPen(QColor(0, 0, 0, 200), 0.8));
    p.setBrush(bulb);
    p.drawEllipse(led, 2.6, 2.6);
    p.setRenderHint(QPainter::Antialiasing, false);
    const int tx = 13, ty = (h - skinfont::kCellH) / 2;
    if (lit) {
        QColor glow = lime;
        glow.setAlpha(45);
        for (const QPoint o : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
            pixelText(p, tx + o.x(), ty + o.y(), caption, glow);
        pixelText(p, tx, ty, caption, QColor(150, 255, 120));
    } else {
        pixelText(p, tx, ty, caption, QColor(36, 78, 34));
    }
    return img;
}

// ---------------------------------------------------------------- player ---

struct Place {
    // Used in the message that checkInside prints for this control.
    const char* name;
    QRect r;
};

// The same colour is written out as buttonSet's default accent, which is declared before this
// constant, so change both together.
const QColor kCyan(110, 232, 255);
const QColor kRed(255, 96, 88);

void playerSkin() {
    namespace L = orlix::layout::player;
    const QSize size = L::kSize;
    const std::vector<QPointF> pts = {{8, 24},    {24, 7},    {140, 6},   {300, 7},   {420, 6},
                                      {449, 11},  {458, 32},  {450, 57},  {414, 82},  {372, 108},
                                      {302, 151}, {238, 186}, {190, 214}, {160, 233}, {118, 240},
                                      {32, 240},  {10, 232},  {6, 204},   {6, 70}};
    const QPainterPath outline = smoothOutline(pts);
    const QImage mask = maskFrom(outline, size);

    const Place buttons[] = {
        {"ImgBtn1", L::ImgBtn1}, {"ImgBtn2", L::ImgBtn2}, {"ImgBtn3", L::ImgBtn3},
        {"ImgBtn4", L::ImgBtn4}, {"ImgBtn5", L::ImgBtn5}, {"ImgBtn6", L::ImgBtn6},
        {"ImgBtn7", L::ImgBtn7}, {"ImgBtn8", L::ImgBtn8}, {"ImgBtn9", L::ImgBtn9},
    };
    const QRect about = L::ImgBtn10, scrol1 = L::scrol1, scrol2 = L::scrol2, total = L::total,
                curent = L::curent, infotext = L::infotext, seek = L::slidebar1, scope = L::Scope1,
                left = L::left, right = L::right;

    QImage face = blank(size.width(), size.height());
    QPainter p(&face);
    drawBody(p, outline, size, 0x0a11c5);
    p.setRenderHint(QPainter::Antialiasing, true);

    // The transport arc: one recessed channel from Stop down to Previous.
    {
        QPainterPath arc;
        arc.moveTo(QRect(buttons[1].r).center());
        for (int i : {2, 3, 4, 5}) arc.lineTo(QRectF(buttons[i].r).center());
        QPainterPathStroker stroker;
        stroker.setWidth(40);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setCapStyle(Qt::RoundCap);
        recess(p, stroker.createStroke(arc).simplified(), QColor(30, 34, 39, 255), 2);
    }
    // The pod of the window buttons.
    recess(p, roundedRect(QRectF(15, 152, 98, 78), 14), QColor(30, 34, 39), 2);

    // The screen: dark glass holding the captions, the LCD, the seek bar,
    // the scope and the level bars.
    const QPainterPath screen = polygonPath({{46, 42},   {278, 42},  {282, 46},  {282, 57},  {287, 62},
                                             {287, 84},  {283, 88},  {264, 88},  {261, 91},  {261, 98},
                                             {257, 101}, {221, 101}, {218, 104}, {218, 139}, {214, 143},
                                             {40, 143},  {36, 139},  {36, 52}});
    {
        QLinearGradient glass(0, 42, 0, 143);
        glass.setColorAt(0, QColor(10, 16, 20));
        glass.setColorAt(1, QColor(4, 7, 9));
        recess(p, screen, QColor(7, 11, 14), 3);
        p.save();
        p.setClipPath(screen);
        p.fillPath(screen, glass);
        // a faint reflection across the glass
        QLinearGradient refl(0, 42, 120, 143);
        refl.setColorAt(0, QColor(140, 220, 255, 18));
        refl.setColorAt(0.35, QColor(140, 220, 255, 0));
        p.fillPath(screen, refl);
        p.restore();
        p.strokePath(screen, QPen(QColor(0, 0, 0, 220), 1.2));
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& r : {scrol1, scrol2, total, curent}) captionStrip(p, r);
    // LCD bezel
    p.fillRect(infotext.adjusted(-2, -2, 2, 2), QColor(24, 40, 28));
    p.fillRect(infotext.adjusted(-1, -1, 1, 1), QColor(2, 6, 3));
    p.fillRect(infotext, QColor(6, 22, 8));
    // seek channel
    p.fillRect(seek.adjusted(-2, -2, 2, 2), QColor(26, 36, 42));
    p.fillRect(seek.adjusted(-1, -1, 1, 1), QColor(0, 0, 0));
    // scope window with its scale marks
    p.fillRect(scope.adjusted(-2, -2, 2, 2), QColor(26, 36, 42));
    p.fillRect(scope.adjusted(-1, -1, 1, 1), Qt::black);
    // level wells, with L and R beside them
    for (const QRect& r : {left, right}) {
        p.fillRect(r.adjusted(-2, -2, 2, 2), QColor(26, 36, 42));
        p.fillRect(r.adjusted(-1, -1, 1, 1), Qt::black);
    }
    pixelText(p, 40, 131, QStringLiteral("L"), QColor(90, 170, 190));
    pixelText(p, 205, 131, QStringLiteral("R"), QColor(90, 170, 190));
    // scale ticks under the seek channel, every tenth
    for (int i = 0; i <= 10; ++i) {
        const int x = seek.left() + 5 + i * (seek.width() - 11) / 10;
        p.fillRect(x, seek.bottom() + 2, 1, i % 5 == 0 ? 1 : 1, QColor(60, 110, 125));
    }
    p.setRenderHint(QPainter::Antialiasing, true);

    // The about badge: a raised plate with the wordmark.
    {
        const QPainterPath badge = roundedRect(QRectF(about).adjusted(0.5, 0.5, -0.5, -0.5), 7);
        raised(p, badge, size, 0xbad9e);
        const QRectF well = QRectF(about).adjusted(5, 4, -5, -4);
        recessRect(p, well, QColor(6, 10, 13), 4.5, 2);
        const QString word = QStringLiteral("ORLIX");
        const int scale = 3;
        const int w = pixelTextWidth(word, scale);
        const int x = about.left() + (about.width() - w) / 2, y = about.top() + 7;
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int i = 3; i >= 1; --i) {
            QColor glow = kCyan;
            glow.setAlpha(22);
            for (int dx = -i; dx <= i; dx += i)
                for (int dy = -i; dy <= i; dy += i) pixelText(p, x + dx, y + dy, word, glow, scale);
        }
        pixelText(p, x, y, word, QColor(40, 150, 190), scale);
        pixelText(p, x, y, word, kCyan, scale);
        p.save();
        p.setClipRect(QRect(x, y, w, 6));
        pixelText(p, x, y, word, QColor(220, 250, 255), scale);
        p.restore();
        const QString sub = QStringLiteral("MP3 PLAYER");
        pixelText(p, about.left() + (about.width() - pixelTextWidth(sub)) / 2, about.top() + 26, sub,
                  QColor(96, 130, 146));
        p.setRenderHint(QPainter::Antialiasing, true);
    }
    // Speaker grille in the cap of the body.
    grille(p, QPointF(424, 34), 19);

    // Sockets for the buttons, and small names under the window buttons.
    for (const Place& b : buttons) socket(p, b.r);
    // The lamps' wells in the top strip.
    for (const QRect& r : {L::shuffleMark, L::repeatMark})
        recessRect(p, QRectF(r).adjusted(-1.5, -1.5, 1.5, 1.5), QColor(10, 12, 14), 2, 1);
    p.setRenderHint(QPainter::Antialiasing, false);
    engraved(p, 17, 15, QStringLiteral("POWER"));
    p.end();

    cutToMask(face, mask);
    save(face, QStringLiteral("player/face.png"));
    save(mask, QStringLiteral("player/mask.png"));
    for (const Place& b : buttons) checkInside(QStringLiteral("player"), mask, b.r, b.name);
    for (const auto& [r, name] : std::initializer_list<std::pair<QRect, const char*>>{
             {about, "ImgBtn10"}, {scrol1, "scrol1"}, {scrol2, "scrol2"}, {total, "total"}, {curent, "curent"},
             {infotext, "infotext"}, {seek, "slidebar1"}, {scope, "Scope1"}, {left, "left"}, {right, "right"},
             {L::shuffleMark, "shuffleMark"}, {L::repeatMark, "repeatMark"}})
        checkInside(QStringLiteral("player"), mask, r, name);

    // The lamps, one picture for each state (TToggleMark shows them).
    save(lamp(L::shuffleMark.size(), QStringLiteral("SHUFFLE"), false), QStringLiteral("player/shuffleMark_off.png"));
    save(lamp(L::shuffleMark.size(), QStringLiteral("SHUFFLE"), true), QStringLiteral("player/shuffleMark_on.png"));
    save(lamp(L::repeatMark.size(), QStringLiteral("REPEAT"), false), QStringLiteral("player/repeatMark_off.png"));
    save(lamp(L::repeatMark.size(), QStringLiteral("REPEAT ALL"), true), QStringLiteral("player/repeatMark_all.png"));
    save(lamp(L::repeatMark.size(), QStringLiteral("REPEAT 1"), true), QStringLiteral("player/repeatMark_one.png"));

    buttonSet("player", "ImgBtn1", L::ImgBtn1.size(), glyphClose, 5, kRed);
    buttonSet("player", "ImgBtn2", L::ImgBtn2.size(), glyphStop, 11);
    buttonSet("player", "ImgBtn3", L::ImgBtn3.size(), glyphPause, 11);
    buttonSet("player", "ImgBtn4", L::ImgBtn4.size(), [](QPainter& p, QRectF b) { glyphSkip(p, b, true, true); }, 11);
    buttonSet("player", "ImgBtn5", L::ImgBtn5.size(), glyphPlay, 12);
    buttonSet("player", "ImgBtn6", L::ImgBtn6.size(), [](QPainter& p, QRectF b) { glyphSkip(p, b, false, true); }, 11);
    buttonSet("player", "ImgBtn7", L::ImgBtn7.size(), glyphList, 10);
    buttonSet("player", "ImgBtn8", L::ImgBtn8.size(), glyphSliders, 12);
    buttonSet("player", "ImgBtn9", L::ImgBtn9.size(), glyphBars, 11);
}

// ------------------------------------------------------------- playlist ----

void closeSpot(QPainter& p, const QRect& label) {
    // a small dark well for the red "x"
    recessRect(p, QRectF(label).adjusted(-3, -1, 3, 1), QColor(14, 12, 12), 4, 1);
}

void playlistSkin() {
    namespace L = orlix::layout::playlist;
    const QSize size = L::kSize;
    const QPainterPath outline = roundedRect(QRectF(3, 3, 347, 360), 16);
    const QImage mask = maskFrom(outline, size);
    const Place buttons[] = {
        {"ImgBtn1", L::ImgBtn1}, {"ImgBtn2", L::ImgBtn2}, {"ImgBtn3", L::ImgBtn3},
        {"ImgBtn4", L::ImgBtn4}, {"ImgBtn5", L::ImgBtn5}, {"ImgBtn6", L::ImgBtn6},
    };
    // list, sad and GlowLabel7 follow the layout, while the caption panel below and its two silver
    // tags have fixed coordinates. If the captions move, those numbers must be changed too.
    const QRect list = L::list, sad = L::sad, x = L::GlowLabel7;
    // the panel behind the previous/next captions
    const QRect captions(26, 277, 316, 31);

    QImage face = blank(size.width(), size.height());
    QPainter p(&face);
    drawBody(p, outline, size, 0x91a7);
    p.setRenderHint(QPainter::Antialiasing, true);
    // title
    p.setRenderHint(QPainter::Antialiasing, false);
    engraved(p, 30, 14, QStringLiteral("ORLIX"));
    // Measured with a trailing space, so the second word starts one space after the first.
    pixelText(p, 30 + pixelTextWidth(QStringLiteral("ORLIX ")), 14, QStringLiteral("PLAYLIST"), QColor(90, 190, 215));
    p.setRenderHint(QPainter::Antialiasing, true);
    closeSpot(p, x);
    // list well
    recessRect(p, QRectF(list).adjusted(-3, -3, 3, 3), Qt::black, 4, 3);
    // the previous/next panel: silver tags behind the dark "Previous :" and
    // "Next :" captions, dark glass behind the lime song names
    recessRect(p, QRectF(captions), QColor(8, 12, 14), 4, 2);
    // The half-pixel positions put the one-pixel outlines of the tags on whole pixels.
    for (const QRectF tag : {QRectF(27.5, 279.5, 60, 13), QRectF(27.5, 295.5, 34, 13)}) {
        // Gradient coordinates are positions on the face, not relative to the tag, so each tag
        // needs its own gradient.
        QLinearGradient silver(0, tag.top(), 0, tag.bottom());
        silver.setColorAt(0, QColor(206, 214, 221));
        silver.setColorAt(0.5, QColor(168, 177, 186));
        silver.setColorAt(1, QColor(128, 137, 147));
        const QPainterPath shape = roundedRect(tag, 3);
        p.fillPath(shape, silver);
        p.strokePath(shape, QPen(QColor(10, 12, 14, 200), 1));
    }
    // button tray and the song strip
    for (const Place& b : buttons) socket(p, b.r);
    p.setRenderHint(QPainter::Antialiasing, false);
    // captionStrip adds only a thin frame line above and below, so the rectangle is enlarged to
    // get one more black row on each side.
    captionStrip(p, sad.adjusted(0, -1, 0, 1));
    p.end();
    cutToMask(face, mask);
    save(face, QStringLiteral("playlist/face.png"));
    save(mask, QStringLiteral("playlist/mask.png"));
    for (const Place& b : buttons) checkInside(QStringLiteral("playlist"), mask, b.r, b.name);
    for (const auto& [r, name] : std::initializer_list<std::pair<QRect, const char*>>{
             {list, "list"}, {sad, "sad"}, {x, "GlowLabel7"}, {L::pre, "pre"}, {L::posle, "posle"}})
        checkInside(QStringLiteral("playlist"), mask, r, name);

    // The glyph height for the small buttons here. Play, stop and eject are drawn one pixel
    // higher.
    const double gh = 8;
    buttonSet("playlist", "ImgBtn1", L::ImgBtn1.size(), [](QPainter& p, QRectF b) { glyphSkip(p, b, false, false); }, gh);
    buttonSet("playlist", "ImgBtn2", L::ImgBtn2.size(), [](QPainter& p, QRectF b) { glyphSkip(p, b, true, false); }, gh);
    buttonSet("playlist", "ImgBtn3", L::ImgBtn3.size(), glyphPlay, gh + 1);
    buttonSet("playlist", "ImgBtn4", L::ImgBtn4.size(), glyphPause, gh);
    buttonSet("playlist", "ImgBtn5", L::ImgBtn5.size(), glyphStop, gh + 1);
    buttonSet("playlist", "ImgBtn6", L::ImgBtn6.size(), glyphEject, gh + 1);
}

// ---------------------------------------------------------------- mixer ----

void sliderWell(QPainter& p, const QRect& r, bool vertical) {
    // Widens the slot by 2 pixels on each side, and the tick distances below are chosen to stay
    // clear of that.
    recessRect(p, QRectF(r).adjusted(-2, -2, 2, 2), QColor(10, 12, 14), 3, 2);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // scale ticks beside the slot, every tenth
    for (int i = 0; i <= 10; ++i) {
        const QColor c = i % 5 == 0 ? QColor(110, 200, 220, 200) : QColor(80, 110, 120, 160);
        if (vertical) {
            // The ticks start 3 pixels in from the top and end 3 pixels from the bottom: a height
            // of 107 gives offsets 3, 13, up to 103.
            const int y = r.top() + 3 + i * (r.height() - 7) / 10;
            const int len = i % 5 == 0 ? 4 : 2;
            // The length is subtracted from the start, so long and short ticks end in the same
            // column, two pixels short of the well. The ticks on the right mirror this.
            p.fillRect(r.left() - 4 - len, y, len, 1, c);
            p.fillRect(r.right() + 5, y, len, 1, c);
        } else {
            const int x = r.left() + 3 + i * (r.width() - 7) / 10;
            p.fillRect(x, r.bottom() + 4, 1, i % 5 == 0 ? 3 : 2, c);
        }
    }
    p.restore();
}

void ledWell(QPainter& p, const QRect& r) {
    recessRect(p, QRectF(r).adjusted(-2, -2, 2, 2), QColor(4, 8, 5), 2, 1);
}

// Takes the same steps as playerSkin but writes only a face and a mask, with no button pictures.
void mixerSkin() {
    namespace L = orlix::layout::mixer;
    const QSize size = L::kSize;
    const QPainterPath outline = roundedRect(QRectF(29, 8, 226, 184), 18);
    const QImage mask = maskFrom(outline, size);
    const QRect s1 = L::SlideBar1, s2 = L::SlideBar2, s3 = L::SlideBar3, l1 = L::lcd1, l2 = L::lcd2, l3 = L::lcd3,
                box = L::CheckBox1, x = L::GlowLabel1;
    // the well behind the four letters of "Mute"
    const QRect mute(L::Label1 - QPoint(3, 2), L::Label4 + QPoint(13, 13));

    QImage face = blank(size.width(), size.height());
    QPainter p(&face);
    drawBody(p, outline, size, 0x3e7a);
    p.setRenderHint(QPainter::Antialiasing, false);
    engraved(p, 45, 26, QStringLiteral("MIXER"));
    p.setRenderHint(QPainter::Antialiasing, true);
    closeSpot(p, x);
    // Drawn before the slider and LED wells, so that any of them overlapping the grille lies on
    // top of it.
    grille(p, QPointF(190, 80), 38);
    sliderWell(p, s1, true);
    sliderWell(p, s2, true);
    sliderWell(p, s3, false);
    for (const QRect& r : {l1, l2, l3}) ledWell(p, r);
    recessRect(p, QRectF(mute).adjusted(0, 0, 0, 0), QColor(16, 18, 20), 5, 1);
    recessRect(p, QRectF(box).adjusted(-3, -3, 3, 3), QColor(16, 18, 20), 4, 1);
    p.setRenderHint(QPainter::Antialiasing, false);
    engravedCentered(p, s1.center().x() + 1, 158, QStringLiteral("VOL"));
    engravedCentered(p, s2.center().x() + 1, 158, QStringLiteral("PCM"));
    engraved(p, 120, 139, QStringLiteral("BAL"));
    engraved(p, 120, 171, QStringLiteral("L"));
    engraved(p, 212, 171, QStringLiteral("R"));
    p.end();
    cutToMask(face, mask);
    save(face, QStringLiteral("mixer/face.png"));
    save(mask, QStringLiteral("mixer/mask.png"));
    // The label positions are points, not rectangles, so one rectangle from the first letter to a
    // little past the last stands for all four.
    for (const auto& [r, name] : std::initializer_list<std::pair<QRect, const char*>>{
             {s1, "SlideBar1"}, {s2, "SlideBar2"}, {s3, "SlideBar3"}, {l1, "lcd1"}, {l2, "lcd2"}, {l3, "lcd3"},
             {box, "CheckBox1"}, {x, "GlowLabel1"}, {QRect(L::Label1, L::Label4 + QPoint(8, 12)), "Label1..4"}})
        checkInside(QStringLiteral("mixer"), mask, r, name);
}

// ------------------------------------------------------------ equalizer ----

void equalizerSkin() {
    namespace L = orlix::layout::equalizer;
    const QSize size = L::kSize;
    const QPainterPath outline = roundedRect(QRectF(3, 3, 470, 128), 16);
    const QImage mask = maskFrom(outline, size);
    // The entries go with the bands in order: freq[0] is printed under slideBar(1) and freq[15]
    // under slideBar(16).
    const char* freq[16] = {"350", "1K",   "1.7K", "2.4K", "3.1K", "3.8K", "4.5K", "5.2K",
                            "5.9K", "6.5K", "7.2K", "8.3K", "10K",  "12K",  "14K",  "18K"};
    const QRect box = L::CheckBox1, x = L::GlowLabel1;
    // the pod behind the on/off box and its letters
    const QRect pod(439, 56, 26, 64);

    QImage face = blank(size.width(), size.height());
    QPainter p(&face);
    drawBody(p, outline, size, 0xe9a1);
    p.setRenderHint(QPainter::Antialiasing, false);
    engraved(p, 30, 12, QStringLiteral("EQUALIZER"));
    p.setRenderHint(QPainter::Antialiasing, true);
    closeSpot(p, x);
    // a shared panel behind the bands, with the centre line across it
    recessRect(p, QRectF(20, 20, 413, 98), QColor(14, 17, 20), 5, 2);
    p.setRenderHint(QPainter::Antialiasing, false);
    // This row, the panel and the +, 0 and - marks have fixed coordinates, while the wells come
    // from the layout. Check that they still line up after moving the bands.
    p.fillRect(24, 24 + 45, 405, 1, QColor(60, 100, 110, 150));
    for (int i = 0; i < 16; ++i) {
        // slideBar counts from 1, hence i + 1 here and in the check below.
        const QRect r = L::slideBar(i + 1);
        p.setRenderHint(QPainter::Antialiasing, true);
        recessRect(p, QRectF(r).adjusted(-2, -2, 2, 2), Qt::black, 2, 1);
        p.setRenderHint(QPainter::Antialiasing, false);
        for (int t = 0; t <= 10; ++t) {
            // The ticks start 2 pixels from the top and end 2 from the bottom: a height of 85
            // gives offsets 2, 10, up to 82.
            const int y = r.top() + 2 + t * (r.height() - 5) / 10;
            // The longest tick is 3 pixels and ends right where the widened well begins.
            p.fillRect(r.left() - 5, y, t % 5 == 0 ? 3 : 2, 1, QColor(70, 120, 132, t % 5 == 0 ? 220 : 140));
        }
        const QString f = QLatin1String(freq[i]);
        pixelText(p, r.center().x() + 1 - pixelTextWidth(f) / 2, 121, f, QColor(96, 170, 190));
    }
    pixelText(p, 11, 24, QStringLiteral("+"), QColor(96, 170, 190));
    pixelText(p, 11, 66, QStringLiteral("0"), QColor(96, 170, 190));
    pixelText(p, 11, 109, QStringLiteral("-"), QColor(96, 170, 190));
    p.setRenderHint(QPainter::Antialiasing, true);
    recessRect(p, QRectF(pod), QColor(16, 18, 20), 6, 2);
    p.end();
    cutToMask(face, mask);
    save(face, QStringLiteral("equalizer/face.png"));
    save(mask, QStringLiteral("equalizer/mask.png"));
    // All bands share one name in the message, so the printed coordinates tell which one failed.
    for (int i = 0; i < 16; ++i)
        checkInside(QStringLiteral("equalizer"), mask, L::slideBar(i + 1), "SlideBar");
    for (const auto& [r, name] : std::initializer_list<std::pair<QRect, const char*>>{
             {box, "CheckBox1"}, {x, "GlowLabel1"}, {L::Label1.united(L::Label2), "Label1/2"}})
        checkInside(QStringLiteral("equalizer"), mask, r, name);
}


// ----------------------------------------------------------------- icon ----

// The program's icon: a plate of the player's metal holding the dark glass
// of its screen, a glowing cyan Play mark, and at larger sizes the two
// level bars and the red power spot. Drawn in a 256 grid and scaled, with
// detail dropped where it would only blur.
QImage icon(int n) {
    QImage img = blank(n, n);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.scale(n / 256.0, n / 256.0);
    const double margin = n <= 16 ? 8 : 14;
    const QRectF plateRect(margin, margin, 256 - 2 * margin, 256 - 2 * margin);
    const QPainterPath plate = roundedRect(plateRect, 50);

    // the plate: brushed metal where there are pixels enough for its grain
    p.fillPath(plate.translated(0, n >= 48 ? 4 : 0), QColor(0, 0, 0, 90));
    p.save();
    p.setClipPath(plate);
    if (n >= 64) {
        p.drawImage(QRectF(0, 0, 256, 256), brushedMetal(QSize(n, n), QColor(72, 80, 89), QColor(33, 37, 42), 0x1c0 + n));
    } else {
        QLinearGradient g(0, margin, 0, 256 - margin);
        g.setColorAt(0, QColor(84, 93, 103));
        g.setColorAt(1, QColor(33, 37, 42));
        p.fillPath(plate, g);
    }
    QLinearGradient rim(0, 0, 256, 256);
    rim.setColorAt(0, QColor(215, 225, 235, 190));
    rim.setColorAt(0.5, QColor(140, 150, 160, 60));
    rim.setColorAt(1, QColor(0, 0, 0, 170));
    p.strokePath(plate, QPen(QBrush(rim), n <= 16 ? 22 : 14));
    p.restore();
    p.strokePath(plate, QPen(QColor(6, 7, 8, 235), n <= 32 ? 10 : 4));

    // the screen: dark glass, a faint reflection, a thin dark edge
    const bool bars = n >= 48;
    const QPointF c(128, bars ? 116 : 128);
    const double r = bars ? 78 : 86;
    QPainterPath screen;
    screen.addEllipse(c, r, r);
    p.fillPath(screen.translated(2.5, 2.5), QColor(170, 182, 194, 80));
    p.fillPath(screen.translated(-2, -2), QColor(0, 0, 0, 170));
    QRadialGradient glass(c - QPointF(r / 3, r / 3), r * 1.4);
    glass.setColorAt(0, QColor(16, 28, 34));
    glass.setColorAt(1, QColor(3, 6, 8));
    p.fillPath(screen, glass);
    QLinearGradient refl(c.x() - r, c.y() - r, c.x() + r / 3, c.y() + r / 3);
    refl.setColorAt(0, QColor(140, 220, 255, 40));
    refl.setColorAt(0.5, QColor(140, 220, 255, 0));
    p.fillPath(screen, refl);
    p.strokePath(screen, QPen(QColor(0, 0, 0, 220), 3));

    // the Play mark, glowing as the lit buttons do
    const double h = r * 0.95, w = h * 0.88;
    const double x = c.x() - w / 2 + w * 0.1;
    const QPainterPath play = triangle({x, c.y() - h / 2}, {x + w, c.y()}, {x, c.y() + h / 2});
    for (int i = 4; i >= 1; --i) {
        QColor glow = kCyan;
        glow.setAlpha(n <= 16 ? 30 : 26);
        QPainterPathStroker halo;
        halo.setWidth(i * 7.0);
        halo.setJoinStyle(Qt::RoundJoin);
        p.fillPath(halo.createStroke(play).united(play), glow);
    }
    QLinearGradient lit(0, c.y() - h / 2, 0, c.y() + h / 2);
    lit.setColorAt(0, QColor(225, 250, 255));
    lit.setColorAt(0.45, kCyan);
    lit.setColorAt(1, QColor(40, 150, 190));
    p.fillPath(play, lit);

    if (bars) {
        // the level bars in their wells, as under the player's scope
        const double top = 214, height = 12, left = 58, width = 64;
        const double levels[] = {0.8, 0.6};
        for (int i = 0; i < 2; ++i) {
            const QRectF well(left + i * (width + 12), top, width, height);
            p.fillRect(well.adjusted(-3, -3, 3, 3), QColor(26, 36, 42));
            p.fillRect(well, Qt::black);
            QLinearGradient bar(well.left(), 0, well.right(), 0);
            bar.setColorAt(0, QColor(40, 150, 190));
            bar.setColorAt(1, kCyan);
            p.fillRect(QRectF(well.left(), well.top(), well.width() * levels[i], well.height()), bar);
        }
    }
    if (n >= 64) {
        // the power spot
        QPainterPath spot;
        spot.addEllipse(QPointF(206, 214), 9, 9);
        p.fillPath(spot.translated(1.5, 1.5), QColor(170, 182, 194, 70));
        QRadialGradient red(QPointF(203, 211), 12);
        red.setColorAt(0, QColor(255, 190, 180));
        red.setColorAt(0.5, kRed);
        red.setColorAt(1, QColor(120, 20, 16));
        p.fillPath(spot, red);
        p.strokePath(spot, QPen(QColor(0, 0, 0, 200), 2));
    }
    p.end();
    return img;
}

void iconSet() {
    for (int n : {16, 32, 48, 64, 128, 256})
        save(icon(n), QStringLiteral("hicolor/%1x%1/apps/orlix.png").arg(n));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) {
        outDir = QString::fromLocal8Bit(argv[2]);
        iconSet();
        return failures ? 1 : 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: skingen <output folder>\n       skingen --icons <output folder>\n");
        return 2;
    }
    outDir = QString::fromLocal8Bit(argv[1]);
    for (int scale : {1, 2})
        for (const Theme* t : {&kSteel, &kEmber}) {
            theme = t;
            gScale = scale;
            playerSkin();
            playlistSkin();
            mixerSkin();
            equalizerSkin();
            save(fontSheet(QColor(200, 248, 255), QColor(90, 200, 230)), QStringLiteral("font_caption.png"));
            save(fontSheet(QColor(200, 255, 150), QColor(90, 210, 40)), QStringLiteral("font_time.png"));
        }
    return failures ? 1 : 0;
}
