// libFuzzer target: playlist files (.m3u and .pls) over arbitrary contents.
// Every entry read must be an absolute path of one line without NUL bytes,
// or the address of a station that can be fetched as it is.
#include "adding/Expand.h"
#include "adding/Locations.h"
#include "files/Where.h"

#include <QByteArray>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QByteArray folder = [] {
        char name[] = "/tmp/orlix-fuzz-playlist-XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        return QByteArray(name);
    }();
    // The first byte picks the kind, the rest is the file.
    const QByteArray path = folder + (size && (data[0] & 1) ? "/list.pls" : "/list.m3u");
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        std::abort();
    const std::size_t body = size ? size - 1 : 0;
    if (::write(fd, data + (size ? 1 : 0), body) != static_cast<ssize_t>(body))
        std::abort();
    ::close(fd);
    QStringList notes;
    for (const QByteArray& e : orlix::adding::readPlaylistFile(path, &notes))
        if (orlix::isStream(std::string_view(e.constData(), size_t(e.size())))) {
            if (!orlix::adding::streamRefusal(e).isEmpty())
                std::abort();
        } else if (!e.startsWith('/') || e.contains('\0') || e.contains('\n') || e.contains('\r')) {
            std::abort();
        }
    return 0;
}
