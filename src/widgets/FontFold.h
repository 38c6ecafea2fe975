#pragma once
#include <QByteArray>

namespace skinfont {

// A caption's bytes as characters of the skin font (widgets/SkinFont.h),
// one per glyph to draw. Valid UTF-8 is decoded; an accented Latin letter
// becomes its base letter (é as E, ß as SS, æ as AE), typographic quotes
// and dashes their plain forms, a tab a blank, and every other character
// the font lacks, and every byte that is not valid UTF-8, the placeholder.
// A text of more than maxGlyphs glyphs is cut there and ends in "...".
QByteArray foldToFont(const QByteArray& text, qsizetype maxGlyphs = -1);

}  // namespace skinfont
