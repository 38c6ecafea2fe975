#pragma once
#include <QByteArray>
#include <QString>

// Internet streams as list entries: the addresses taken, kept byte for
// byte as they were given (list.txt holds them as they are).
namespace orlix::adding {

// The longest address taken; a longer one is no station's.
inline constexpr qsizetype kMaxLocation = 4096;

// Why these bytes cannot be added as an internet stream; empty when they
// can: http:// or https:// with a host, no space or control byte (which a
// request line cannot carry and the list file could split on), at most
// kMaxLocation bytes. Only these two schemes are ever fetched.
QString streamRefusal(const QByteArray& url);

// An address as typed or dropped as text: the text trimmed, as UTF-8.
// Nothing is guessed: "example.com/radio" names no stream.
QByteArray locationFromText(const QString& text);

} // namespace orlix::adding
