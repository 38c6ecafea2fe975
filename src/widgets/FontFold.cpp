#include "widgets/FontFold.h"

#include <QList>
#include <QString>

#include "widgets/SkinFont.h"

namespace skinfont {
namespace {

// The length of the valid UTF-8 sequence at p (1..4), or 0 when the byte
// there does not start one (overlong forms and surrogates are not valid).
int utf8Sequence(const unsigned char* p, qsizetype left, char32_t* cp) {
    const unsigned char b = p[0];
    int n;
    char32_t c, min;
    if (b < 0x80) { *cp = b; return 1; }
    if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; min = 0x80; }
    else if (b >= 0xE0 && b <= 0xEF) { n = 3; c = b & 0x0F; min = 0x800; }
    else if (b >= 0xF0 && b <= 0xF4) { n = 4; c = b & 0x07; min = 0x10000; }
    else return 0;
    if (left < n) return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    *cp = c;
    return n;
}

// Letters and signs that Unicode gives no decomposition to a plain form.
const char* spelledOut(char32_t c) {
    switch (c) {
    case 0x00DF: case 0x1E9E: return "SS";   // ß ẞ
    case 0x00C6: case 0x00E6: return "AE";   // Æ æ
    case 0x0152: case 0x0153: return "OE";   // Œ œ
    case 0x00D8: case 0x00F8: return "O";    // Ø ø
    case 0x00D0: case 0x00F0: case 0x0110: case 0x0111: return "D";   // Ð ð Đ đ
    case 0x0126: case 0x0127: return "H";    // Ħ ħ
    case 0x0131: return "I";                 // ı
    case 0x0141: case 0x0142: return "L";    // Ł ł
    case 0x014A: case 0x014B: return "N";    // Ŋ ŋ
    case 0x0166: case 0x0167: return "T";    // Ŧ ŧ
    case 0x00DE: case 0x00FE: return "TH";   // Þ þ
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212: return "-";
    case 0x00AB: return "<";                 // «
    case 0x00BB: return ">";                 // »
    case 0x2026: return "...";               // …
    default: return nullptr;
    }
}

bool inFont(char c) { return c != kPlaceholder && cellOf(c) >= 0; }

void appendFolded(QByteArray& out, char32_t c) {
    if (c == '\t') { out.append(' '); return; }
    if (c < 0x80) {
        out.append(c >= 0x20 && inFont(char(c)) ? char(c) : kPlaceholder);
        return;
    }
    if (const char* s = spelledOut(c)) { out.append(s); return; }
    // A combining accent after its letter (decomposed text) and invisible
    // format marks (joiners, soft hyphen, BOM) take no place anywhere.
    const QChar::Category cat = QChar::category(c);
    if (cat == QChar::Mark_NonSpacing || cat == QChar::Other_Format) return;
    // An accented letter decomposes into its base letter and marks.
    const QString d = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QByteArray base;
    for (const char32_t u : d.toUcs4()) {
        if (QChar::category(u) == QChar::Mark_NonSpacing) continue;
        if (u >= 0x80 || u < 0x20 || !inFont(char(u))) { base.clear(); break; }
        base.append(char(u));
    }
    out.append(base.isEmpty() ? QByteArray(1, kPlaceholder) : base);
}

}  // namespace

QByteArray foldToFont(const QByteArray& text, qsizetype maxGlyphs) {
    QByteArray out;
    const bool capped = maxGlyphs >= 0;
    out.reserve(capped ? qMin(text.size(), maxGlyphs + 4) : text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.constData());
    for (qsizetype i = 0; i < text.size();) {
        if (capped && out.size() >= maxGlyphs) {
            // only what fits is folded: the rest of a huge text is never read
            out.truncate(maxGlyphs);
            out.append("...");
            break;
        }
        char32_t c = 0;
        const int n = utf8Sequence(p + i, text.size() - i, &c);
        if (n == 0) {
            out.append(kPlaceholder);   // a byte that is not UTF-8 stays visible
            ++i;
            continue;
        }
        appendFolded(out, c);
        i += n;
    }
    return out;
}

}  // namespace skinfont
