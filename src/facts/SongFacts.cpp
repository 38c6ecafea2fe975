#include "facts/SongFacts.h"

#include "files/Where.h"
#include "tags/ReadingMark.h"

#include <stdexcept>
#include <string>

#include <sys/stat.h>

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
    if (!f->skipped) {
        const readingmark::Guard reading(path);
        const std::string file(path.constData(), size_t(path.size()));
        std::string why;
        f->format = sniffFile(file, &why);
        f->openable = f->format != AudioFormat::Unknown;
        f->why = QString::fromStdString(why);
        // The MPEG frame and ID3v1 reader is not for the other formats: in a
        // FLAC or Ogg file it could take stray bytes for a frame.
        if (f->format == AudioFormat::Mpeg || f->format == AudioFormat::Unknown) {
            try {
                f->info.LoadFromFile(file);
                f->infoRead = true;
            } catch (const std::runtime_error&) {
            }
        }
    } else {
        f->why = QString::fromLatin1(readingmark::kSkippedCaption);
    }
    f->tags = ReadSongTags(path, true);
    // Changed while it was read: what was read may mix two versions, so
    // it is kept as of no version and read again when next asked for.
    if (fileVersion(path) != f->version)
        f->version = {};
    return f;
}

} // namespace orlix
