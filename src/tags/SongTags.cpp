#include "tags/SongTags.h"

#include "files/RegularFile.h"
#include "files/Sniff.h"

#include "tags/ApeFooter.h"
#include "tags/FlacBlocks.h"
#include "tags/Id3v2Copy.h"
#include "tags/Mp4Atoms.h"
#include "tags/ReadingMark.h"
#include "tags/ReplayGain.h"
#include "tags/TagStream.h"
#include "tags/WavChunks.h"

#include <QFile>
#include <QFileInfo>

#include <mpg123.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2framefactory.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <mutex>

namespace orlix {
namespace {

// What TagLib may read of a file beyond the ID3v2 copy: an MP3's other
// tags sit in its last bytes; other kinds keep pictures among their tags,
// and a damaged file may say it holds gigabytes.
constexpr qint64 kMpegBudget = 2 << 20;
constexpr qint64 kOtherBudget = 16 << 20;

// UTF-16 code units as display text: at most kMaxTagField units, never
// half a surrogate pair, controls and stray byte-order marks as blanks, a
// lone surrogate as U+FFFD, blanks trimmed.
template <typename It>
QString clean(It it, It end)
{
    QString out;
    for (; it != end && out.size() < kMaxTagField; ++it) {
        const char32_t u = char32_t(*it);
        if (u >= 0xD800 && u <= 0xDBFF && it + 1 != end && char32_t(*(it + 1)) >= 0xDC00
            && char32_t(*(it + 1)) <= 0xDFFF) {
            if (out.size() + 2 > kMaxTagField)
                break;
            out.append(QChar(char16_t(u)));
            out.append(QChar(char16_t(*++it)));
        } else if ((u >= 0xD800 && u <= 0xDFFF) || u > 0xFFFF) {
            out.append(QChar::ReplacementCharacter);
        } else if (u < 0x20 || u == 0x7F || u == 0xFEFF || u == 0xFFFE) {
            out.append(QLatin1Char(' '));   // a byte-order mark inside text is junk too
        } else {
            out.append(QChar(char16_t(u)));
        }
    }
    return out.simplified();
}

// TagLib keeps text as UTF-16 code units, lone surrogates and all.
QString clean(const TagLib::String& s) { return clean(s.begin(), s.end()); }

QString fileTitle(const QByteArray& path)
{
    // The name alone is decoded, and no more of it than a path can hold (the
    // title is cut far shorter): a damaged list's entry may be megabytes.
    const QFileInfo info(QFile::decodeName(path.mid(path.lastIndexOf('/') + 1, qsizetype(kLongestPath))));
    const QString name = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    const ushort* units = name.utf16();
    return clean(units, units + name.size());
}

// TagLib's notes on damaged files are not the player's to print.
class Quiet : public TagLib::DebugListener {
    void printMessage(const TagLib::String&) override {}
};

void quietTagLib()
{
    static Quiet quiet;
    static std::once_flag once;
    std::call_once(once, [] { TagLib::setDebugListener(&quiet); });
}

// A regular file opened for reading, never waiting: a FIFO or device
// named like a song is refused before anything reads it.
struct OpenFile {
    int fd = -1;
    qint64 size = 0;
    explicit OpenFile(const QByteArray& path)
    {
        const OpenedFile f = openRegularFile(path.constData(), std::size_t(path.size()));
        fd = f.fd;
        size = f.fd >= 0 ? qint64(f.size) : 0;
    }
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
};

enum class Kind { Mpeg, Flac, Vorbis, Opus, Wav, Aiff, Mp4, Unknown };

// What TagLib is to read the file as, from the kind its content shows;
// what that does not tell is read as MP3 (a tag may be all it holds).
Kind kindOf(AudioFormat f)
{
    switch (f) {
    case AudioFormat::Flac: return Kind::Flac;
    case AudioFormat::Vorbis: return Kind::Vorbis;
    case AudioFormat::Opus: return Kind::Opus;
    case AudioFormat::Wav: return Kind::Wav;
    case AudioFormat::Aiff: return Kind::Aiff;
    case AudioFormat::Mp4: return Kind::Mp4;
    case AudioFormat::Mpeg:
    case AudioFormat::Unknown: break;
    }
    return Kind::Mpeg;
}

// As far as the content sniffer looks for MPEG frames behind junk.
constexpr std::size_t kSniffBytes = 16 * 1024;

struct Fields {
    QString title, artist, album;
    int track = 0, year = 0;
};

// A track past 9999 or a year outside 1..9999 is a tag's junk.
int sane(unsigned v) { return v >= 1 && v <= 9999 ? int(v) : 0; }

// A template, as TagLib 1's properties() is not virtual: each kind of tag
// is asked through its own.
template <typename Tag>
Fields fieldsOf(const Tag* tag)
{
    if (!tag)
        return {};
    // Through the property map, so several values of a field show as
    // "One / Two" whatever the kind of tag.
    const TagLib::PropertyMap p = tag->properties();
    auto field = [&](const char* key) {
        const auto it = p.find(key);
        return it == p.end() ? QString() : clean(it->second.toString(" / "));
    };
    return {field("TITLE"), field("ARTIST"), field("ALBUM"), sane(tag->track()), sane(tag->year())};
}

// Fills what `f` lacks from `more`.
void fill(Fields& f, const Fields& more)
{
    for (auto [field, found] : {std::pair{&f.title, &more.title}, {&f.artist, &more.artist}, {&f.album, &more.album}})
        if (field->isEmpty())
            *field = *found;
    if (!f.track)
        f.track = more.track;
    if (!f.year)
        f.year = more.year;
}

// An MP3's length by counting its frames: without a Xing or VBRI header,
// libmpg123's estimate counts every byte of the file as audio, a huge tag
// included. The tag is skipped by its size.
qint64 mpegLengthMs(int fd)
{
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h)
        return 0;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_SKIP_ID3V2, 0.0);
    qint64 ms = 0;
    long rate = 0;
    int channels = 0, encoding = 0;
    // From the start of the file, wherever a reader before left the offset.
    if (::lseek(fd, 0, SEEK_SET) == 0 && mpg123_open_fd(h, fd) == MPG123_OK
        && mpg123_getformat(h, &rate, &channels, &encoding) == MPG123_OK
        && rate > 0 && mpg123_scan(h) == MPG123_OK) {
        const off_t samples = mpg123_length(h);
        if (samples > 0)
            ms = qint64(samples) * 1000 / rate;
    }
    mpg123_close(h);
    mpg123_delete(h);
    return ms;
}

qint64 lengthOf(const TagLib::File& file)
{
    const TagLib::AudioProperties* p = file.audioProperties();
    return p ? qMax(0, p->lengthInMilliseconds()) : 0;
}

// The ID3v2 copy in place of the tag itself, a FLAC file's blocks without
// its pictures, a WAV file's chunks TagLib reads, an MP3's APE tag of a
// bounded count of items, and the rest of the file as it is. An MP3 always starts with a tag of ours, empty where the copy
// found none: TagLib looks for one anywhere before the first frame and
// reads what it finds as it is, chapter frames nested to the end of its
// stack.
void addFile(TagStream& stream, int fd, const Id3v2Copy& id3, Kind kind, qint64 size)
{
    if (kind == Kind::Wav)
        return addWavChunks(stream, fd, size);
    qint64 from = 0;
    if (id3.at >= 0) {
        stream.addBytes(id3.tag);
        from = id3.end;
    } else if (kind == Kind::Mpeg) {
        stream.addBytes(QByteArray("ID3\4\0\0\0\0\0\0", 10));
    }
    if (kind == Kind::Flac)
        from = addFlacBlocks(stream, fd, from, size);
    if (kind == Kind::Mpeg)
        return addMpegRest(stream, fd, from, size);
    stream.addFile(from, size - from);
}

} // namespace

SongTags ReadSongTags(const QByteArray& path, bool withLength)
{
    if (readingmark::skipped(path)) {
        SongTags t;
        t.title = fileTitle(path);
        return t;
    }
    const readingmark::Guard reading(path);
    const OpenFile in(path);
    return ReadOpenSongTags(in.fd, in.size, path, withLength);
}

SongTags ReadOpenSongTags(int fd, qint64 size, const QByteArray& path, bool withLength)
{
    SongTags t;
    t.title = fileTitle(path);
    struct Open {
        int fd;
        qint64 size;
    };
    const Open in{fd, fd >= 0 ? size : 0};
    if (in.fd < 0)
        return t;
    quietTagLib();

    // An ID3v2 tag in front says MP3, or FLAC where "fLaC" follows it
    // (some taggers put one there too).
    Kind kind = Kind::Mpeg;
    Id3v2Copy id3;
    if (readFileAt(in.fd, 0, 3) == "ID3") {
        id3 = copyId3v2(in.fd, in.size);
        if (id3.at == 0 && readFileAt(in.fd, id3.end, 4) == "fLaC")
            kind = Kind::Flac;
    } else {
        const QByteArray head = readFileAt(in.fd, 0, kSniffBytes);
        const AudioFormat f
            = sniffFormat(reinterpret_cast<const unsigned char*>(head.constData()), std::size_t(head.size()));
        // An Ogg stream of another codec has no tags TagLib is asked for.
        kind = f == AudioFormat::Unknown && head.startsWith("OggS") ? Kind::Unknown : kindOf(f);
        if (kind == Kind::Mpeg)
            id3 = copyId3v2(in.fd, in.size);
    }
    TagStream stream(in.fd, path, kind == Kind::Mpeg ? kMpegBudget : kOtherBudget);
    addFile(stream, in.fd, id3, kind, in.size);
    TagLib::ID3v2::FrameFactory* frames = TagLib::ID3v2::FrameFactory::instance();

    Fields rich, old;
    switch (kind) {
    case Kind::Mpeg: {
        TagLib::MPEG::File file(&stream, frames, false);
        if (TagLib::ID3v2::Tag* v2 = id3.at >= 0 && file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr) {
            t.hasId3v2 = true;
            rich = fieldsOf(v2);
            gainFromId3v2(*v2, t);
        }
        if (TagLib::APE::Tag* ape = file.hasAPETag() ? file.APETag() : nullptr) {
            fill(rich, fieldsOf(ape));
            gainFromApe(*ape, t);
        }
        if (file.hasID3v1Tag()) {
            t.hasId3v1 = true;
            old = fieldsOf(file.ID3v1Tag());
        }
        if (withLength)
            t.lengthMs = mpegLengthMs(in.fd);
        break;
    }
    case Kind::Flac: {
        TagLib::FLAC::File file(&stream, frames, withLength);
        if (!file.isValid())
            break;
        if (TagLib::Ogg::XiphComment* xiph = file.hasXiphComment() ? file.xiphComment() : nullptr) {
            rich = fieldsOf(xiph);
            gainFromXiph(*xiph, t);
        }
        if (TagLib::ID3v2::Tag* v2 = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr) {
            fill(rich, fieldsOf(v2));
            gainFromId3v2(*v2, t);
        }
        if (file.hasID3v1Tag())
            old = fieldsOf(file.ID3v1Tag());
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Vorbis: {
        TagLib::Ogg::Vorbis::File file(&stream, withLength);
        if (!file.isValid())
            break;
        if (TagLib::Ogg::XiphComment* xiph = file.tag()) {
            rich = fieldsOf(xiph);
            gainFromXiph(*xiph, t);
        }
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Opus: {
        TagLib::Ogg::Opus::File file(&stream, withLength);
        if (!file.isValid())
            break;
        if (TagLib::Ogg::XiphComment* xiph = file.tag()) {
            rich = fieldsOf(xiph);
            gainFromOpus(*xiph, t);
        }
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Wav: {
        TagLib::RIFF::WAV::File file(&stream, withLength);
        if (!file.isValid())
            break;
        if (TagLib::ID3v2::Tag* v2 = file.hasID3v2Tag() ? file.ID3v2Tag() : nullptr) {
            rich = fieldsOf(v2);
            gainFromId3v2(*v2, t);
        }
        if (file.hasInfoTag())
            fill(rich, fieldsOf(file.InfoTag()));
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Aiff: {
        TagLib::RIFF::AIFF::File file(&stream, withLength);
        if (!file.isValid())
            break;
        if (TagLib::ID3v2::Tag* v2 = file.hasID3v2Tag() ? file.tag() : nullptr) {
            rich = fieldsOf(v2);
            gainFromId3v2(*v2, t);
        }
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Mp4: {
        if (!mp4FitsTagLib(in.fd, in.size))
            break;   // the title is the file's name
        TagLib::MP4::File file(&stream, withLength);
        if (!file.isValid())
            break;
        if (TagLib::MP4::Tag* mp4 = file.tag()) {
            rich = fieldsOf(mp4);
            gainFromMp4(*mp4, t);
        }
        t.lengthMs = withLength ? lengthOf(file) : 0;
        break;
    }
    case Kind::Unknown: break;
    }

    t.titleFromRichTag = !rich.title.isEmpty();
    fill(rich, old);
    if (!rich.title.isEmpty()) {
        t.title = rich.title;
        t.titleFromTag = true;
    }
    t.artist = rich.artist;
    t.album = rich.album;
    t.track = rich.track;
    t.year = rich.year;
    return t;
}

QByteArray TagCaption(const QByteArray& path)
{
    return TagCaption(ReadSongTags(path, false));
}

QByteArray TagCaption(const SongTags& t)
{
    if (!t.titleFromRichTag)
        return {};
    const QString caption = t.artist.isEmpty() ? t.title : t.title + QStringLiteral(" - ") + t.artist;
    return caption.toUtf8();
}

} // namespace orlix
