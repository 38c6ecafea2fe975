/*
 * Checks and prepares the addresses of internet streams, cheap tests on the bytes coming before
 * the URL parser; the parsed URL is only looked at, never handed back.
 */
#include "adding/Locations.h"

#include "files/Where.h"

#include <QUrl>

namespace orlix::adding {

QString streamRefusal(const QByteArray& url)
{
    if (!isStream(std::string_view(url.constData(), size_t(url.size()))))
        return QStringLiteral("only http:// and https:// addresses are played");
    if (url.size() > kMaxLocation)
        return QStringLiteral("the address is too long");
    for (const char c : url) {
        // Without the cast, a byte from 0x80 up could be negative where char is signed, and pass
        // for a control character.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F)
            return QStringLiteral("the address holds a space or a control character");
    }
    const QUrl parsed(QString::fromUtf8(url), QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return QStringLiteral("not a valid address");
    return {};
}

QByteArray locationFromText(const QString& text) { return text.trimmed().toUtf8(); }

} // namespace orlix::adding
