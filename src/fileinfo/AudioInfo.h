#pragma once
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>

#include "fileinfo/ID3Tags.h"
#include "fileinfo/MpegFrameHdr.h"

namespace orlix {

// A file could not be opened for reading (missing, unreadable, or not a regular file).
class EFOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What we know about one MP3 file: first frame header, Xing block, ID3v1 tag,
// estimated play time, size, date and mode bits. Reads only the start and the end.
class TAudioInfo {
public:
    TMpegFrameHdr Header;
    std::int32_t FrameOffset = 0;
    bool XingPresent = false;
    TID3v1Tag Tag;
    std::int32_t Duration = 0, SearchLimit = 10240, FileSize = 0, FileDate = 0;
    std::uint32_t FileAttributes = 0;

    void Clear();
    // Throws EFOpenError when the file cannot be opened, EReadError on a short read.
    void LoadFromFile(const std::string& FileName);
    // The same over a file already open (read from its start; fd stays
    // open; -1: it could not be), FileName for its date and mode bits.
    void LoadFromOpenFile(int fd, const std::string& FileName);
    // Count bytes from the stream's current position; throws EReadError on a short read.
    void LoadFromStream(std::istream& Stream, std::int32_t Count);

private:
    static bool namesAFile(const std::string& FileName);
    void load(std::streambuf& buf, const std::string& FileName);
};

} // namespace orlix
