#include "tags/SongTags.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2header.h>
#include <taglib/id3v2synchdata.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tfilestream.h>
#include <taglib/tstring.h>

namespace orlix {
namespace {

// UTF-16 code units as display text: at most kMaxTagField units, never
// half a surrogate pair, controls as blanks, a lone surrogate as U+FFFD,
// blanks trimmed.
template <typename It>
QString clean(It it, It end) {
    QString out;
    for (; it != end && out.size() < kMaxTagField; ++it) {
        const char32_t u = char32_t(*it);
        if (u >= 0xD800 && u <= 0xDBFF && it + 1 != end && char32_t(*(it + 1)) >= 0xDC00 &&
            char32_t(*(it + 1)) <= 0xDFFF) {
            if (out.size() + 2 > kMaxTagField) break;
            out.append(QChar(char16_t(u)));
            out.append(QChar(char16_t(*++it)));
        } else if ((u >= 0xD800 && u <= 0xDFFF) || u > 0xFFFF) {
            out.append(QChar::ReplacementCharacter);
        } else if (u < 0x20 || u == 0x7F) {
            out.append(QLatin1Char(' '));
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out.simplified();
}

// TagLib keeps its text as UTF-16 code units, lone surrogates and all.
QString clean(const TagLib::String& s) { return clean(s.begin(), s.end()); }

QString fileTitle(const QByteArray& path) {
    const QFileInfo info(QFile::decodeName(path));
    const QString name = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const ushort* units = name.utf16();
    return clean(units, units + name.size());
}

bool isRegularFile(const QByteArray& path) {
    if (path.isEmpty() || path.contains('\0')) return false;
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// TagLib 1.13 skips an extended header by its size read the ID3v2.4 way
// and then takes it off the frames' length once more: a v2.3 tag with one
// loses all its frames, a v2.4 tag without padding its last. Returns the
// tag at the start of the file without its extended header, or nothing.
TagLib::ByteVector withoutExtendedHeader(const QByteArray& path) {
    constexpr unsigned kLargest = 16u << 20;   // pictures aside, tags are small
    TagLib::FileStream in(path.constData(), true);
    if (!in.isOpen()) return {};
    const TagLib::ByteVector head = in.readBlock(10);
    if (head.size() != 10 || !head.startsWith("ID3")) return {};
    const int version = head[3];
    const unsigned char flags = static_cast<unsigned char>(head[5]);
    if (!(flags & 0x40) || (version != 3 && version != 4)) return {};
    const unsigned size = TagLib::ID3v2::SynchData::toUInt(head.mid(6, 4));
    if (size > kLargest) return {};
    TagLib::ByteVector body = in.readBlock(size);
    unsigned char kept = flags & ~0x40 & ~0x10;   // no extended header, no footer
    unsigned ext;
    if (version == 3) {
        if (flags & 0x80) {   // v2.3 unsynchronises the extended header too
            body = TagLib::ID3v2::SynchData::decode(body);
            kept &= ~0x80;
        }
        if (body.size() < 4) return {};
        ext = body.toUInt(0, true) + 4;   // the size leaves itself out
    } else {
        if (body.size() < 4) return {};
        ext = TagLib::ID3v2::SynchData::toUInt(body.mid(0, 4));   // the size counts itself
    }
    if (ext > body.size()) return {};
    TagLib::ByteVector tag("ID3");
    tag.append(char(version));
    tag.append('\0');
    tag.append(char(kept));
    tag.append(TagLib::ID3v2::SynchData::fromUInt(body.size() - ext));
    tag.append(body.mid(ext));
    return tag;
}

struct Fields {
    QString title, artist, album;
};

Fields fieldsOf(const TagLib::Tag& tag) {
    return {clean(tag.title()), clean(tag.artist()), clean(tag.album())};
}

Fields id3v2Fields(TagLib::ID3v2::Tag& v2, const QByteArray& path) {
    if (v2.header()->extendedHeader()) {
        const TagLib::ByteVector fixed = withoutExtendedHeader(path);
        if (!fixed.isEmpty()) {
            TagLib::ByteVectorStream stream(fixed);
            TagLib::MPEG::File tagOnly(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
            if (tagOnly.isValid() && tagOnly.hasID3v2Tag()) return fieldsOf(*tagOnly.ID3v2Tag());
        }
    }
    return fieldsOf(v2);
}

}  // namespace

SongTags ReadSongTags(const QByteArray& path, bool withLength) {
    SongTags t;
    t.title = fileTitle(path);
    if (!isRegularFile(path)) return t;

    TagLib::MPEG::File file(path.constData(), withLength, TagLib::AudioProperties::Fast);
    if (!file.isValid()) return t;

    Fields f;
    if (file.hasID3v2Tag()) {
        if (TagLib::ID3v2::Tag* v2 = file.ID3v2Tag()) {
            t.hasId3v2 = true;
            f = id3v2Fields(*v2, path);
            t.titleFromId3v2 = !f.title.isEmpty();
        }
    }
    if (file.hasID3v1Tag()) {
        if (const TagLib::ID3v1::Tag* v1 = file.ID3v1Tag()) {
            t.hasId3v1 = true;
            const Fields old = fieldsOf(*v1);
            if (f.title.isEmpty()) f.title = old.title;
            if (f.artist.isEmpty()) f.artist = old.artist;
            if (f.album.isEmpty()) f.album = old.album;
        }
    }
    if (!f.title.isEmpty()) {
        t.title = f.title;
        t.titleFromTag = true;
    }
    t.artist = f.artist;
    t.album = f.album;
    if (withLength)
        if (const TagLib::AudioProperties* p = file.audioProperties())
            t.lengthMs = qMax(0, p->lengthInMilliseconds());
    return t;
}

QByteArray Id3v2Caption(const QByteArray& path) {
    const SongTags t = ReadSongTags(path, false);
    if (!t.titleFromId3v2) return {};
    const QString caption = t.artist.isEmpty() ? t.title : t.title + QStringLiteral(" - ") + t.artist;
    return caption.toUtf8();
}

}  // namespace orlix
