#pragma once
// ID3v2 tags written byte by byte, for tags that no tagging tool writes:
// version 2.2, unsynchronisation, extended headers, and tags that lie.
#include <QByteArray>
#include <QString>

namespace orlixtest::id3 {

inline QByteArray be(quint32 v, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

inline QByteArray syncsafe(quint32 v)
{
    QByteArray out;
    for (int shift : {21, 14, 7, 0})
        out.append(char((v >> shift) & 0x7f));
    return out;
}

// Text frame bodies: the encoding byte, then the text.
inline QByteArray latin1(const QString& s) { return '\0' + s.toLatin1(); }
inline QByteArray utf8(const QString& s) { return '\3' + s.toUtf8(); }
inline QByteArray utf16(const QString& s)   // with a little-endian BOM
{
    QByteArray out("\1\xff\xfe", 3);
    for (QChar c : s)
        out.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    return out;
}

// One frame; size < 0 writes the body's true size.
inline QByteArray frame(int version, const QByteArray& id, const QByteArray& body, qint64 size = -1)
{
    const quint32 n = size < 0 ? quint32(body.size()) : quint32(size);
    if (version == 2)
        return id + be(n, 3) + body;
    return id + (version == 4 ? syncsafe(n) : be(n, 4)) + QByteArray(2, '\0') + body;
}

// Every 0xff followed by a byte that could start a frame sync, or by 0, gets a 0 after it.
inline QByteArray unsynchronise(const QByteArray& in)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        out.append(in[i]);
        if (uchar(in[i]) == 0xff && (i + 1 == in.size() || uchar(in[i + 1]) >= 0xe0 || in[i + 1] == 0))
            out.append('\0');
    }
    return out;
}

// A whole tag. flags: 0x80 unsynchronised (applied here), 0x40 extended
// header (ext holds it). size < 0 writes the true size.
inline QByteArray tag(int version, const QByteArray& frames, int flags = 0, const QByteArray& ext = {},
                      int padding = 0, qint64 size = -1)
{
    QByteArray body = ext + frames + QByteArray(padding, '\0');
    if (flags & 0x80)
        body = unsynchronise(body);
    const quint32 n = size < 0 ? quint32(body.size()) : quint32(size);
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + syncsafe(n) + body;
}

} // namespace orlixtest::id3
