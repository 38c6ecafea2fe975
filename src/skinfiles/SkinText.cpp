/*
 * Parses skin.txt, lines of "key = value", into a title, an author, a list font and colours. Only
 * a file that is too large or not proper text fails as a whole. A line that cannot be used adds a
 * numbered complaint and leaves its setting as it was, so one bad line never costs the others.
 */
#include "skinfiles/SkinText.h"

#include <QStringDecoder>

#include <cctype>

namespace skintext {

namespace {

// "#rrggbb" and nothing else: a colour name or a short form would mean
// asking Qt's colour table what a stranger's text says.
bool colour(const QString& text, QColor* out)
{
    if (text.size() != 7 || text[0] != QLatin1Char('#'))
        return false;
    // Characters beyond ASCII are swapped for 'g', which is no hex digit: they fail the test, and
    // isxdigit() never gets a value outside the range it is defined for.
    for (int i = 1; i < 7; ++i)
        if (!std::isxdigit(text[i].unicode() < 128 ? text[i].unicode() : 'g'))
            return false;
    *out = QColor(text);
    return out->isValid();
}

// Printable, short, no control characters: it shows in a menu.
bool plainText(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxText)
        return false;
    for (QChar c : text)
        if (!c.isPrint())
            return false;
    return true;
}

}  // namespace

Read parse(const QByteArray& bytes)
{
    Read r;
    if (bytes.size() > kMaxBytes) {
        r.why = QStringLiteral("skin.txt is larger than %1 KiB").arg(kMaxBytes / 1024);
        return r;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // The error state is known only after the conversion above has run. A zero byte is valid
    // UTF-8, so it needs a test of its own.
    if (utf8.hasError() || bytes.contains('\0')) {
        r.why = QStringLiteral("skin.txt is not UTF-8 text");
        return r;
    }
    struct ColourKey {
        const char* key;
        QColor SkinColors::*member;
    };
    // Keys must be written in lower case here, as the key of each line is lowered before it is
    // compared.
    static const ColourKey colours[] = {
        {"list.text", &SkinColors::listText},       {"list.background", &SkinColors::listBackground},
        {"list.highlight", &SkinColors::listHighlight}, {"list.highlighttext", &SkinColors::listHighlightText},
        {"caption", &SkinColors::caption},          {"mute", &SkinColors::mute},
        {"lcd", &SkinColors::lcd},                  {"scope.line", &SkinColors::scopeLine},
        {"scope.base", &SkinColors::scopeBase},     {"level.low", &SkinColors::level1},
        {"level.mid", &SkinColors::level2},         {"level.high", &SkinColors::level3},
    };
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        // A byte order mark left in place would become part of the first key, or hide a leading
        // '#'.
        if (i == 0 && line.startsWith(QChar(0xfeff)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Split at the first '=', so "name = a=b" gives the value "a=b". A line with no '=' or
        // with nothing before it ends up with an empty key and is complained of.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString key = eq > 0 ? line.left(eq).trimmed().toLower() : QString();
        const QString value = eq > 0 ? line.mid(eq + 1).trimmed() : QString();
        auto complain = [&](const QString& what) {
            r.complaints << QStringLiteral("line %1: %2").arg(i + 1).arg(what);
        };
        if (key.isEmpty()) {
            complain(QStringLiteral("not \"key = value\""));
            continue;
        }
        if (key == QLatin1String("name") || key == QLatin1String("author") || key == QLatin1String("list.font")) {
            if (!plainText(value)) {
                complain(QStringLiteral("%1 is not a short line of text").arg(key));
                continue;
            }
            if (key == QLatin1String("name"))
                r.title = value;
            else if (key == QLatin1String("author"))
                r.author = value;
            else
                r.colors.listFont = value;
            continue;
        }
        bool knownKey = false;
        for (const ColourKey& c : colours) {
            if (key != QLatin1String(c.key))
                continue;
            knownKey = true;
            QColor colourValue;
            // If a key is repeated the last good value wins; a bad one does not undo an earlier
            // good one.
            if (colour(value, &colourValue))
                r.colors.*c.member = colourValue;
            else
                complain(QStringLiteral("%1 is not a colour #rrggbb").arg(key));
        }
        if (!knownKey)
            complain(QStringLiteral("%1 is not a key of skin.txt").arg(key.left(kMaxText)));
    }
    // Set even when there are complaints, and for an empty file too.
    r.ok = true;
    return r;
}

}  // namespace skintext
