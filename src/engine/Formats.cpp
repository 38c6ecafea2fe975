#include "engine/Formats.h"
#include "engine/Mpg123Input.h"

namespace orlix {

AudioFormat sniffFormat(const unsigned char*, std::size_t) { return AudioFormat::Mpeg; }
AudioFormat sniffFile(const std::string&, std::string*) { return AudioFormat::Mpeg; }
std::unique_ptr<Decoder> makeDecoder(AudioFormat f)
{
    if (f == AudioFormat::Mpeg)
        return std::make_unique<Mpg123Input>();
    return nullptr;
}

} // namespace orlix
