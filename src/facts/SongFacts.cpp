#include "facts/SongFacts.h"

#include "files/Where.h"
#include "files/RegularFile.h"
#include "tags/ReadingMark.h"

#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace orlix {

FileVersion fileVersion(const QByteArray& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FactsPtr readFacts(const QByteArray& path)
{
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
