/*
 * Presents scattered file ranges and in-memory bytes to TagLib as one continuous stream. Pieces
 * are appended end to end, then seek sets a position and readBlock gathers bytes from the pieces
 * it crosses. File bytes are fetched with pread, so the descriptor's own offset is neither used
 * nor moved.
 */
#include "tags/TagStream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace orlix {

QByteArray readFileAt(int fd, qint64 at, qint64 n)
{
    // A negative n gives an empty array; a read error keeps whatever arrived before it.
    QByteArray out(qsizetype(std::max<qint64>(n, 0)), Qt::Uninitialized);
    qint64 done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out.data() + done, size_t(n - done), off_t(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        done += r;
    }
    out.truncate(qsizetype(done));
    return out;
}

TagStream::TagStream(int fd, QByteArray name, qint64 budget)
    : fd_(fd), name_(std::move(name)), budget_(budget)
{
}

void TagStream::addFile(qint64 from, qint64 length)
{
    // Starting each piece at the current length keeps the list sorted and gapless, as the binary
    // search in readBlock needs.
    if (length > 0)
        pieces_.push_back({length_, length, from, {}});
    length_ += std::max<qint64>(length, 0);
}

void TagStream::addBytes(const QByteArray& bytes)
{
    if (!bytes.isEmpty())
        pieces_.push_back({length_, bytes.size(), -1, bytes});
    length_ += bytes.size();
    // Raises readBlock's size cap, since these bytes are not charged to the budget.
    held_ += bytes.size();
}

TagLib::ByteVector TagStream::readBlock(unsigned long length)
{
    const qint64 want = std::min<qint64>(qint64(std::min<unsigned long>(length, 1ul << 40)),
                                         std::min(std::max<qint64>(length_ - pos_, 0), budget_ + held_));
    TagLib::ByteVector out;
    if (want <= 0)
        return out;
    out.resize(unsigned(want));
    qint64 got = 0;
    // Finds the first piece starting after pos_, then steps back: with pieces at 0 and 12,
    // position 12 lands in the second.
    auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), pos_,
                                  [](qint64 at, const Piece& p) { return at < p.start; });
    if (piece != pieces_.begin())
        --piece;
    for (; piece != pieces_.end() && got < want; ++piece) {
        const qint64 at = pos_ + got - piece->start;
        if (at < 0 || at >= piece->length)
            continue;
        const qint64 n = std::min(piece->length - at, want - got);
        if (piece->fileOffset < 0) {
            std::copy_n(piece->bytes.constData() + at, n, out.data() + got);
            got += n;
            continue;
        }
        const qint64 allowed = std::min(n, budget_);
        qint64 done = 0;
        while (done < allowed) {
            const ssize_t r = ::pread(fd_, out.data() + got + done, size_t(allowed - done),
                                      off_t(piece->fileOffset + at + done));
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            done += r;
        }
        budget_ -= done;
        got += done;
        // Going on would join the next piece's bytes across a gap. With 100 left in the budget and
        // 300 wanted, 100 are delivered.
        if (done < n)
            break;   // the file ended early, or the budget ran out
    }
    out.resize(unsigned(got));
    pos_ += got;
    return out;
}

void TagStream::seek(long offset, Position p)
{
    const qint64 base = p == Beginning ? 0 : p == Current ? pos_ : length_;
    // A position past the end is kept; readBlock then returns nothing.
    pos_ = std::max<qint64>(base + offset, 0);
}

} // namespace orlix
