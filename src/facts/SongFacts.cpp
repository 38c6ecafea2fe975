#include "facts/SongFacts.h"

#include "cue/SheetFile.h"
#include "files/RegularFile.h"
#include "files/Where.h"
#include "tags/ReadingMark.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace orlix {

namespace {

// A track of a sheet: the facts of its file, with what the sheet says of
// the track over them, its length its own.
FactsPtr readTrackFacts(const QByteArray& where)
{
    const SheetTrack st = readTrack(where);
    auto f = std::make_shared<SongFacts>();
    f->version = fileVersion(where);
    if (!st.track) {
        f->why = st.why;
        f->tags.title = QString::fromLocal8Bit(where);
        return f;
    }
    const CueTrack& t = *st.track;
    if (t.fileWhy.isEmpty())
        *f = *readFacts(t.file);
    else
        f->why = t.fileWhy;
    f->version = fileVersion(where);
    SongTags& tags = f->tags;
    if (!t.title.isEmpty()) {
        tags.title = t.title;
        tags.titleFromTag = tags.titleFromRichTag = true;
    } else if (!tags.titleFromTag) {
        tags.title = QStringLiteral("Track %1").arg(t.number);
    }
    if (!t.performer.isEmpty())
        tags.artist = t.performer;
    if (!st.sheet.title.isEmpty())
        tags.album = st.sheet.title;
    tags.track = t.number;
    if (const int year = st.sheet.date.left(4).toInt(); year > 0)
        tags.year = year;
    const long rate = st.sheet.rate;
    const qint64 from = t.startMs(rate);
    const qint64 to = t.endMs(rate) < 0 ? tags.lengthMs : std::min<qint64>(t.endMs(rate), tags.lengthMs);
    tags.lengthMs = tags.lengthMs > 0 ? std::max<qint64>(0, to - from) : 0;
    if (t.hasTrackGain || st.sheet.hasAlbumGain) {
        tags.hasTrackGain = t.hasTrackGain;
        tags.trackGainDb = t.trackGainDb;
        tags.trackPeak = t.trackPeak;
        tags.hasAlbumGain = st.sheet.hasAlbumGain;
        tags.albumGainDb = st.sheet.albumGainDb;
        tags.albumPeak = st.sheet.albumPeak;
    }
    return f;
}

} // namespace

FileVersion fileVersion(const QByteArray& where)
{
    // A track's version is its sheet's (or its FLAC file's).
    std::string file;
    const QByteArray path = splitTrackWhere(std::string_view(where.constData(), size_t(where.size())), &file, nullptr)
                                ? QByteArray::fromStdString(file)
                                : where;
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FactsPtr readFacts(const QByteArray& path)
{
    if (whereKind(std::string_view(path.constData(), size_t(path.size()))) == WhereKind::Track)
        return readTrackFacts(path);
    auto f = std::make_shared<SongFacts>();
    if (isStream(std::string_view(path.constData(), size_t(path.size())))) {
        // Not a name on the disk: a stat or an open would look for a
        // relative "http:" folder. What plays is told once it plays.
        f->stream = true;
        f->openable = true;
        f->tags.title = QString::fromUtf8(path);
        return f;
    }
    f->version = fileVersion(path);
    f->skipped = readingmark::skipped(path);
    if (f->skipped) {
        f->why = QString::fromLatin1(readingmark::kSkippedCaption);
        f->tags = ReadSongTags(path, true);   // the name alone, as skipped
        return f;
    }
    const readingmark::Guard reading(path);
    // Opened once: the sniff, the MPEG frame and ID3v1 reader and the tags
    // all read this one descriptor.
    const OpenedFile file = openRegularFile(path.constData(), std::size_t(path.size()));
    const std::string name(path.constData(), size_t(path.size()));
    if (file.fd < 0) {
        f->why = QString::fromStdString(file.notRegular ? std::string("not a regular file") : systemError(file.error));
    } else {
        std::string why;
        f->format = sniffOpenFile(file.fd, file.size, &why);
        f->openable = f->format != AudioFormat::Unknown;
        f->why = QString::fromStdString(why);
    }
    // The MPEG frame and ID3v1 reader is not for the other formats: in a
    // FLAC or Ogg file it could take stray bytes for a frame. (A blank name
    // reads as an empty file, as that reader has it.)
    if (f->format == AudioFormat::Mpeg || f->format == AudioFormat::Unknown) {
        try {
            f->info.LoadFromOpenFile(file.fd, name);
            f->infoRead = true;
        } catch (const std::runtime_error&) {
        }
    }
    f->tags = ReadOpenSongTags(file.fd, file.size, path, true);
    if (file.fd >= 0)
        ::close(file.fd);
    // Changed or gone while it was read: what was read may mix two
    // versions, so it is kept as of no version, says so, and is read again
    // when next asked for.
    const FileVersion now = fileVersion(path);
    if (now != f->version) {
        const bool gone = now.size < 0 && f->version.size >= 0;
        f->version = {};
        if (gone || f->openable) {
            f->openable = !gone && f->openable;
            f->why = QString::fromLatin1(gone ? kGoneWhileRead : kChangedWhileRead);
        }
    }
    return f;
}

} // namespace orlix
