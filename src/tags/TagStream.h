#pragma once
#include <QByteArray>

#include <taglib/tiostream.h>

#include <vector>

namespace orlix {

// A read-only TagLib stream over an open file, seen as a row of pieces:
// ranges of the file and bytes held here (a tag rewritten before TagLib
// sees it). Reading stops for good once `budget` bytes came from the file,
// however large a block TagLib asks for.
class TagStream : public TagLib::IOStream {
public:
    TagStream(int fd, QByteArray name, qint64 budget);

    void addFile(qint64 from, qint64 length);
    void addBytes(const QByteArray& bytes);

    TagLib::FileName name() const override { return name_.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override;
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return fd_ >= 0; }
    void seek(long offset, Position p = Beginning) override;
    long tell() const override { return long(pos_); }
    long length() override { return long(length_); }
    void truncate(long) override {}

private:
    struct Piece {
        qint64 start;        // where it begins in the stream
        qint64 length;
        qint64 fileOffset;   // -1: held in bytes
        QByteArray bytes;
    };
    int fd_;
    QByteArray name_;
    qint64 budget_;
    qint64 pos_ = 0, length_ = 0;
    qint64 held_ = 0;   // bytes held in pieces, which cost no reading
    std::vector<Piece> pieces_;
};

// Up to n bytes of the file at `at`, fewer where it ends.
QByteArray readFileAt(int fd, qint64 at, qint64 n);

} // namespace orlix
