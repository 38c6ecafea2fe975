// libFuzzer target: the tag reader, the cover picture reader and the facts
// reader over arbitrary file contents. The reader
// takes a path, so each input goes into one memory file opened by its
// /proc/self/fd name.
#include "tags/CoverArt.h"
#include "tags/SongTags.h"
#include "FactsCheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const int fd = memfd_create("tags", 0);
    static const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const orlix::SongTags t = orlix::ReadSongTags(path, false);
    for (const QString& field : {t.title, t.artist, t.album})
        if (field.size() > orlix::kMaxTagField)
            std::abort();
    if (t.track < 0 || t.track > 9999 || t.year < 0 || t.year > 9999)
        std::abort();
    for (double gain : {t.trackGainDb, t.albumGainDb})
        if (!(gain >= -64 && gain <= 64))
            std::abort();
    for (double peak : {t.trackPeak, t.albumPeak})
        if (!(peak >= 0 && peak <= 64))
            std::abort();
    const QByteArray caption = orlix::TagCaption(path);
    if (QString::fromUtf8(caption).toUtf8() != caption)   // always valid UTF-8
        std::abort();
    // a picture only within its bound, whatever a tag says it holds
    const orlix::CoverBytes cover = orlix::readCoverBytes(path);
    if (cover.bytes.size() > orlix::kMaxCoverBytes || (cover.bytes.isEmpty() != cover.from.isEmpty()))
        std::abort();
    fuzzing::checkFacts(path);
    return 0;
}
