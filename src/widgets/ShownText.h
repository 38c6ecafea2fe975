#pragma once
#include <QString>

// No caption or row can show more than this many characters, so a text of
// any length costs the same to draw; the rest is cut to an ellipsis.
inline constexpr qsizetype kMaxShownChars = 1024;

inline QString shownText(const QString& text) {
    if (text.size() <= kMaxShownChars) return text;
    qsizetype cut = kMaxShownChars;
    if (text.at(cut - 1).isHighSurrogate()) --cut;   // never half a character
    return text.left(cut) + QChar(0x2026);
}
