/*
 * Reads the first MPEG frame header, a Xing block and a trailing tag from a file, and works out
 * the play time. Callers give a name, an open descriptor or a stream. The first two wrap their
 * descriptor in a small stream buffer and share one loading step, which runs the stream parser and
 * then fills in size, date and mode. The parser clears the record as it starts, so those file
 * fields have to be set after it. A failed open, seek or short read leaves by exception.
 */
#include "fileinfo/AudioInfo.h"
#include "files/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <streambuf>

namespace orlix {

namespace {

constexpr std::int32_t kMaxRange = std::numeric_limits<std::int32_t>::max();

std::int32_t clampToInt32(std::int64_t v)
{
    if (v > kMaxRange)
        return kMaxRange;
    if (v < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Durations are whole seconds in milliseconds; the largest that fits an int32.
std::int32_t secondsToMs(std::int64_t seconds)
{
    // The limit is applied before the multiplication: 2147483 seconds gives 2147483000 ms, the
    // last whole second that fits an int32.
    constexpr std::int64_t maxSeconds = kMaxRange / 1000;
    if (seconds > maxSeconds)
        seconds = maxSeconds;
    if (seconds < -maxSeconds)
        seconds = -maxSeconds;
    return static_cast<std::int32_t>(seconds * 1000);
}

std::streamoff position(std::istream& s)
{
    const std::streamoff pos = s.tellg();
    if (pos < 0)
        throw EReadError("Stream read error");
    return pos;
}

void seekTo(std::istream& s, std::streamoff pos)
{
    s.seekg(pos);
    if (!s)
        throw EReadError("Stream seek error");
}

// A short read throws rather than leaving part of dst stale; a count of zero or less reads nothing
// and succeeds.
void readExact(std::istream& s, std::uint8_t* dst, std::int32_t n)
{
    if (n <= 0)
        return;
    s.read(reinterpret_cast<char*>(dst), n);
    if (s.gcount() != n)
        throw EReadError("Stream read error");
}

// A read-only stream buffer straight over a file descriptor, which it closes
// when it owns it. No read-ahead: each read asks the file for exactly what
// the reader wants.
class FdReadBuf : public std::streambuf {
public:
    explicit FdReadBuf(int fd, bool owned = true) : fd_(fd), owned_(owned) {}
    ~FdReadBuf() override
    {
        if (owned_)
            ::close(fd_);
    }
    FdReadBuf(const FdReadBuf&) = delete;
    FdReadBuf& operator=(const FdReadBuf&) = delete;

protected:
    // Hands out the byte underflow may have left in the get area first, then reads straight into
    // the caller's memory. End of file and a read error both end the loop with a short count,
    // which readExact turns into an exception.
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        std::streamsize done = 0;
        while (done < n && gptr() < egptr()) {
            s[done++] = *gptr();
            gbump(1);
        }
        while (done < n) {
            const ssize_t got = ::read(fd_, s + done, static_cast<std::size_t>(n - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += got;
        }
        return done;
    }

    int_type underflow() override
    {
        for (;;) {
            const ssize_t got = ::read(fd_, &one_, 1);
            if (got < 0 && errno == EINTR)
                continue;
            if (got != 1)
                return traits_type::eof();
            setg(&one_, &one_, &one_ + 1);
            return traits_type::to_int_type(one_);
        }
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        int whence = SEEK_SET;
        if (dir == std::ios_base::cur) {
            whence = SEEK_CUR;
            // A byte buffered but not yet taken means the descriptor is ahead of the stream. With
            // the descriptor at 11 and one byte pending, a move of 0 becomes -1 and lands on 10,
            // which is also what tellg must report.
            off -= egptr() - gptr();
        } else if (dir == std::ios_base::end) {
            whence = SEEK_END;
        }
        // The pending byte belongs to the old position; kept, it would be returned by the first
        // read after the seek.
        setg(nullptr, nullptr, nullptr);
        const off_t r = ::lseek(fd_, static_cast<off_t>(off), whence);
        return r < 0 ? pos_type(off_type(-1)) : pos_type(static_cast<off_type>(r));
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, which);
    }

private:
    int fd_;
    bool owned_;
    char one_ = 0;
};

[[noreturn]] void throwOpen(const std::string& name, int err)
{
    throw EFOpenError("Cannot open file \"" + name + "\". " + std::strerror(err));
}

// Opens read-only without ever waiting: anything but a regular file is refused
// before it is opened, and again on the descriptor in case the path changed.
int openRegularFile(const std::string& name)
{
    const orlix::OpenedFile f = orlix::openRegularFile(name.data(), name.size());
    if (f.fd < 0)
        throwOpen(name, f.error);
    return f.fd;
}

// Last-write time in local time as a DOS date-time; -1 outside 1980..2107.
std::int32_t dosDateTime(std::time_t t)
{
    struct tm lt {};
    if (!::localtime_r(&t, &lt))
        return -1;
    const int year = lt.tm_year + 1900;
    if (year < 1980 || year > 2107)
        return -1;
    // Seven bits of year, four of month, five of day: 15 March 2024 is 44, 3, 15, giving 22639.
    // From 2044 the top bit is set and the result is negative, yet never -1, since no month is 15.
    const std::uint32_t date = (static_cast<std::uint32_t>(year - 1980) << 9)
        | (static_cast<std::uint32_t>(lt.tm_mon + 1) << 5) | static_cast<std::uint32_t>(lt.tm_mday);
    const std::uint32_t time = (static_cast<std::uint32_t>(lt.tm_hour) << 11)
        | (static_cast<std::uint32_t>(lt.tm_min) << 5) | static_cast<std::uint32_t>(lt.tm_sec / 2);
    return static_cast<std::int32_t>((date << 16) | time);
}

// Where a Xing block would start, counted from the first header byte.
std::int32_t xingSideOffset(const TMpegFrameHdr& h)
{
    // Four header bytes plus the side information, whose size depends on version and channels: 4 +
    // 32 for version 1 stereo, 4 + 17 for mono.
    const bool mono = h.Mode() == 3;
    if (h.Version == 1)
        return mono ? 21 : 36;
    return mono ? 13 : 21;
}

// 1152 samples a frame, rounded to whole seconds, halves to even.
std::int32_t xingDuration(std::uint32_t frames, std::int32_t sampleRate)
{
    if (sampleRate <= 0)
        return 0;
    const std::uint64_t num = 1152ull * frames;
    const std::uint64_t den = static_cast<std::uint64_t>(sampleRate);
    std::uint64_t q = num / den;
    // Comparing twice the remainder with the divisor avoids floating point. At 32000 Hz, 125
    // frames last 4.5 s and stay at 4, while 375 frames last 13.5 s and become 14.
    const std::uint64_t r2 = (num % den) * 2;
    if (r2 > den || (r2 == den && (q & 1)))
        ++q;
    return secondsToMs(static_cast<std::int64_t>(q));
}

} // namespace

void TAudioInfo::Clear()
{
    Header.Valid = false;
    FrameOffset = -1;
    XingPresent = false;
    Tag.TagPresent = false;
    FileSize = -1;
    FileDate = -1;
    FileAttributes = 0;
}

void TAudioInfo::LoadFromFile(const std::string& FileName)
{
    Clear();
    if (!namesAFile(FileName))
        return;
    // The buffer owns the descriptor from here, so it is closed even when load throws.
    FdReadBuf buf(openRegularFile(FileName));
    load(buf, FileName);
}

void TAudioInfo::LoadFromOpenFile(int fd, const std::string& FileName)
{
    Clear();
    if (!namesAFile(FileName))
        return;
    if (fd < 0)
        throw EFOpenError("Cannot open file \"" + FileName + "\".");
    // The descriptor's offset is shared with whoever read it before, so it is put back to the
    // start.
    if (::lseek(fd, 0, SEEK_SET) != 0)
        throw EReadError("Stream read error");
    // Not owned: the caller still closes the descriptor, and finds its offset moved.
    FdReadBuf buf(fd, false);
    load(buf, FileName);
}

// A name of blanks alone names no file.
bool TAudioInfo::namesAFile(const std::string& FileName)
{
    std::size_t first = 0, last = FileName.size();
    // The cast matters where char is signed: UTF-8 bytes above 127 would be negative and pass for
    // blanks.
    while (first < last && static_cast<unsigned char>(FileName[first]) <= 32)
        ++first;
    while (last > first && static_cast<unsigned char>(FileName[last - 1]) <= 32)
        --last;
    return first != last;
}

void TAudioInfo::load(std::streambuf& buf, const std::string& FileName)
{
    {
        std::istream stream(&buf);
        stream.seekg(0, std::ios_base::end);
        const std::streamoff size = stream.tellg();
        if (size < 0)
            throw EReadError("Stream read error");
        seekTo(stream, 0);
        // Sizes are 32-bit: a larger file is read as its first 2 GB - 1 bytes.
        const std::int32_t range = clampToInt32(size);
        LoadFromStream(stream, range);
        stream.seekg(0, std::ios_base::end);
        const std::streamoff sizeNow = stream.tellg();
        if (sizeNow < 0)
            throw EReadError("Stream read error");
        FileSize = clampToInt32(sizeNow);
    }

    struct stat st {};
    // Looked up by name, not through the descriptor. A failure does not throw; it leaves the date
    // at -1 and all attribute bits set.
    if (::stat(FileName.c_str(), &st) == 0) {
        FileDate = dosDateTime(st.st_mtim.tv_sec);
        FileAttributes = static_cast<std::uint32_t>(st.st_mode);
    } else {
        FileDate = -1;
        FileAttributes = 0xFFFFFFFFu;
    }
}

void TAudioInfo::LoadFromStream(std::istream& Stream, std::int32_t Count)
{
    Clear();

    const std::streamoff start = position(Stream);
    Stream.seekg(0, std::ios_base::end);
    const std::streamoff size = Stream.tellg();
    if (size < 0)
        throw EReadError("Stream read error");
    seekTo(Stream, start);
    // Count is cut to what lies beyond the starting position; every offset below is relative to
    // that start.
    if (static_cast<std::int64_t>(size - start) < Count)
        Count = clampToInt32(size - start);

    // Frame search in 128-byte windows; each later window starts with the last
    // four bytes of the one before, so a header across two reads is found.
    std::uint8_t buffer[128] = {};
    std::int32_t done = 0, keep = 0;
    while (done < SearchLimit && done < Count) {
        std::int32_t n = 128 - keep;
        if (n > Count - done)
            n = Count - done;
        readExact(Stream, buffer + keep, n);
        const std::int32_t p = Header.FindFrame(buffer, keep + n);
        FrameOffset = p;
        if (p >= 0) {
            // In the second window done is 128 and keep is 4, so a hit at index 2 is byte 126 of
            // the range.
            FrameOffset = p + done - keep;
            break;
        }
        done += n;
        keep = 4;
        // After a window cut short by Count these four bytes are stale, but then done equals Count
        // and the loop ends.
        std::memcpy(buffer, buffer + 124, 4);
    }

    // A lone sync pattern is common in junk; demand a sound header where the next frame starts.
    if (Header.Valid) {
        const std::int64_t next = static_cast<std::int64_t>(FrameOffset) + Header.FrameLength;
        // Where the range ends too soon to hold a following header, the first one is accepted on
        // its own.
        if (next + 4 < Count) {
            seekTo(Stream, start + next);
            std::uint8_t bytes[4];
            readExact(Stream, bytes, 4);
            TMpegFrameHdr nextHeader;
            nextHeader.Decode(bytes, 4);
            Header.Valid = nextHeader.Valid;
        }
    }

    std::int64_t afterFirst = 0;
    if (Header.Valid) {
        const std::int64_t side = static_cast<std::int64_t>(FrameOffset) + xingSideOffset(Header);
        if (side + 12 < Count) {
            seekTo(Stream, start + side);
            std::uint8_t x[12];
            readExact(Stream, x, 12);
            if (x[0] == 'X' && x[1] == 'i' && x[2] == 'n' && x[3] == 'g') {
                XingPresent = true;
                std::uint32_t frames = 0;
                // The low flag bit says a frame count follows; without it the count stays 0, and
                // so does the duration.
                if (x[7] & 1)
                    frames = (std::uint32_t(x[8]) << 24) | (std::uint32_t(x[9]) << 16)
                        | (std::uint32_t(x[10]) << 8) | std::uint32_t(x[11]);
                Duration = xingDuration(frames, Header.SampleRate);
            }
        }
        afterFirst = static_cast<std::int64_t>(FrameOffset) + Header.FrameLength;
    }

    // The tag must lie wholly after the first frame.
    const std::int64_t tagRange = Count - afterFirst;
    // The tag takes 128 bytes. With no valid frame, afterFirst is 0 and the whole range is open to
    // it.
    if (tagRange >= 128) {
        seekTo(Stream, start + afterFirst);
        Tag.ReadFromStream(Stream, clampToInt32(tagRange));
    } else {
        Tag.TagPresent = false;
    }

    // The frame count holds for variable bitrates too, so the estimate below must not overwrite
    // it.
    if (XingPresent)
        return;

    std::int64_t audioBytes = static_cast<std::int64_t>(Count) - FrameOffset;
    if (Tag.TagPresent)
        audioBytes -= 128;
    if (Header.Bitrate == -1 || Header.Bitrate == 0)
        Duration = 0;
    else
        Duration = secondsToMs(audioBytes * 8 / Header.BitrateBps());
}

} // namespace orlix
