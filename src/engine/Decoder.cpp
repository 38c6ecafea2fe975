/*
 * Turns a path into a FileSource and passes it to the open that takes a source.
 */
#include "engine/Decoder.h"
#include "engine/FileSource.h"

namespace orlix {

bool Decoder::open(const std::string& path)
{
    std::string why;
    std::unique_ptr<FileSource> file = FileSource::open(path, &why);
    if (!file) {
        close();
        path_ = path;
        error_ = why;
        return false;
    }
    // That overload closes the previous input and clears error_ itself.
    return open(std::move(file), path);
}

} // namespace orlix
