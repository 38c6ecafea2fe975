#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "widgets/Skin.h"

// A skin's skin.txt: "key = value" lines, '#' starts a note. What it may
// set is in docs/skins.md. A value that cannot be used is left out (the
// built-in one stays) with a complaint; a file that is not text, or too
// large, is no skin text at all.
namespace skintext {

inline constexpr qsizetype kMaxBytes = 64 * 1024;
inline constexpr int kMaxText = 64;   // characters of a name, an author, a font

struct Read {
    bool ok = false;        // false: the text (and so the skin) is refused
    QString why;            // ... for this reason
    QString title, author;
    SkinColors colors;      // the built-in colours where it sets none
    QStringList complaints; // values left out, one line each
};

Read parse(const QByteArray& bytes);

}  // namespace skintext
