#pragma once
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlix {

// A stream gave fewer bytes than asked for, or could not be positioned.
class EReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 128-byte ID3v1 / ID3v1.1 tag at the end of an MP3 file.
// A parse that finds no tag clears only TagPresent; the rest keeps older values.
class TID3v1Tag {
public:
    bool TagPresent = false, IsVersion10 = false;
    std::string Title, Artist, Album;
    std::int32_t Track = 0;
    std::string Comment, Year;
    std::int32_t Genre = 0;
    std::string GenreName;

    // Parses the last 128 of the Count bytes from the stream's position.
    // Throws EReadError on a short read.
    void ReadFromStream(std::istream& Stream, std::int32_t Count);
    void Parse(const std::uint8_t* Buffer, std::int32_t Len);
};

// The 148 genre names; index = genre number.
const std::vector<std::string>& GenreList();

} // namespace orlix
