/*
 * Finds a song's cover picture and keeps a scaled PNG of it in a cache folder. coverFor takes raw
 * bytes from readCoverBytes, which tries the picture inside the song first and picture files
 * beside it second. The embedded search tells the container by its first bytes, then either walks
 * the blocks itself or hands TagLib a TagStream over the open descriptor. The hash of the bytes
 * names the cached file, so a picture is decoded only when no file of that name is there. Failure
 * comes back as an empty result, with a reason where something was found but refused.
 */
#include "tags/CoverArt.h"

#include "files/Where.h"

#include "tags/FlacBlocks.h"
#include "tags/Id3v2Copy.h"
#include "tags/Mp4Atoms.h"
#include "tags/TagStream.h"
#include "tags/WavChunks.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QStandardPaths>

#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace orlix {

namespace {

// TagLib reads no more of a song than this for its pictures: a tag that
// claims more is cut there and gives none.
constexpr qint64 kReadBudget = 3 * kMaxCoverBytes;

// Owns one descriptor for its scope: fd is -1 for whatever is not a regular file, and size is then
// 0. Copying is deleted because two owners would close the same descriptor.
struct Opened {
    int fd = -1;
    qint64 size = 0;
    explicit Opened(const QByteArray& path)
    {
        // The system call stops at the first NUL, so a path holding one would open a different,
        // shorter name.
        if (path.isEmpty() || path.contains('\0'))
            return;
        // O_NONBLOCK lets the open return at once on a FIFO with no writer. The type is checked
        // afterwards on the descriptor itself, so it is the opened file that is judged, not
        // whatever the path names later.
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat st {};
        if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd);
            fd = -1;
        }
        size = fd >= 0 ? qint64(st.st_size) : 0;
    }
    ~Opened()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

// A deep copy: the vector's memory goes away with the TagLib objects, while the result outlives
// them.
QByteArray bytesOf(const TagLib::ByteVector& v) { return QByteArray(v.data(), qsizetype(v.size())); }

// The front cover among FLAC-style pictures, else the first.
QByteArray pick(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    const TagLib::FLAC::Picture* chosen = nullptr;
    // The choice changes only from a non-front picture to a front cover, so of back, front, front
    // the second is taken.
    for (const TagLib::FLAC::Picture* p : pictures)
        if (!chosen || (p->type() == TagLib::FLAC::Picture::FrontCover
                        && chosen->type() != TagLib::FLAC::Picture::FrontCover))
            chosen = p;
    return chosen ? bytesOf(chosen->data()) : QByteArray();
}

QByteArray pick(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return {};
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* f : tag->frameList("APIC")) {
        // Null for a frame TagLib holds as another class; such a frame is passed over.
        const auto* p = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(f);
        if (p && (!chosen || (p->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover
                              && chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover)))
            chosen = p;
    }
    return chosen ? bytesOf(chosen->picture()) : QByteArray();
}

// A FLAC file's PICTURE blocks, walked here (TagLib would be handed every
// block), among the first kMaxFlacBlocks; each parsed on its own.
QByteArray flacPicture(int fd, qint64 at, qint64 size)
{
    if (readFileAt(fd, at, 4) != "fLaC")
        return {};
    TagLib::List<TagLib::FLAC::Picture*> pictures;
    // The list deletes its pictures on return, which is why pick hands back copied bytes.
    pictures.setAutoDelete(true);
    qint64 pos = at + 4;
    for (int n = 0; n < kMaxFlacBlocks && pos + 4 <= size; ++n) {
        const QByteArray h = readFileAt(fd, pos, 4);
        if (h.size() != 4)
            break;
        // The first header byte holds both: 0x86 is the last block (top bit) and of type 6, a
        // picture.
        const bool last = uchar(h[0]) & 0x80;
        const int type = uchar(h[0]) & 0x7f;
        const qint64 length = (qint64(uchar(h[1])) << 16) | (qint64(uchar(h[2])) << 8) | uchar(h[3]);
        // A block running past the end of the file stops the walk, but pictures gathered before it
        // still count.
        if (pos + 4 + length > size)
            break;
        // Other blocks, and pictures after the eighth, are stepped over by their length without
        // being read.
        if (type == 6 && pictures.size() < 8) {
            const QByteArray block = readFileAt(fd, pos + 4, length);
            auto* picture = new TagLib::FLAC::Picture();
            if (picture->parse(TagLib::ByteVector(block.constData(), unsigned(block.size()))))
                pictures.append(picture);
            else
                delete picture;
        }
        pos += 4 + length;
        if (last)
            break;
    }
    return pick(pictures);
}

// The picture of an ID3v2 copy, the tag alone handed to TagLib.
QByteArray id3Picture(int fd, const QByteArray& path, const Id3v2Copy& pictures)
{
    if (pictures.at < 0)
        return {};
    TagStream stream(fd, path, kReadBudget);
    stream.addBytes(pictures.tag);
    TagLib::ID3v2::FrameFactory* frames = TagLib::ID3v2::FrameFactory::instance();
    // The file object does not own the stream, so the stream is declared first and destroyed last.
    // The false skips audio properties: the stream holds a tag and no audio.
    TagLib::MPEG::File file(&stream, frames, false);
    return file.hasID3v2Tag() ? pick(file.ID3v2Tag()) : QByteArray();
}

QByteArray embedded(const QByteArray& path)
{
    const Opened in(path);
    if (in.fd < 0)
        return {};
    // Enough for an Ogg page header: 27 fixed bytes, up to 255 of segment table, then the 8 bytes
    // that name the codec.
    const QByteArray head = readFileAt(in.fd, 0, 27 + 255 + 8);
    if (head.startsWith("fLaC"))
        return flacPicture(in.fd, 0, in.size);
    if (head.startsWith("OggS") && head.size() > 27) {
        TagStream stream(in.fd, path, kReadBudget);
        stream.addFile(0, in.size);
        // Byte 26 counts the table's entries, one byte each: with one entry the packet starts at
        // 28. The size check above keeps this index in range.
        const QByteArray packet = head.mid(27 + uchar(head[26]), 8);
        if (packet.startsWith("\x01vorbis")) {
            TagLib::Ogg::Vorbis::File file(&stream, false);
            return file.isValid() && file.tag() ? pick(file.tag()->pictureList()) : QByteArray();
        }
        if (packet.startsWith("OpusHead")) {
            TagLib::Ogg::Opus::File file(&stream, false);
            return file.isValid() && file.tag() ? pick(file.tag()->pictureList()) : QByteArray();
        }
        return {};
    }
    // An MP4 file opens with a box: four bytes of length, then its type.
    if (head.mid(4, 4) == "ftyp") {
        // TagLib walks the atom tree by recursion: only a tree it can walk
        if (!mp4FitsTagLib(in.fd, in.size))
            return {};
        TagStream stream(in.fd, path, kReadBudget);
        stream.addFile(0, in.size);
        TagLib::MP4::File file(&stream, false);
        if (!file.isValid() || !file.tag() || !file.tag()->contains("covr"))
            return {};
        const TagLib::MP4::CoverArtList covers = file.tag()->item("covr").toCoverArtList();
        return covers.isEmpty() ? QByteArray() : bytesOf(covers.front().data());
    }
    // An ID3v2 tag (an MP3's, in front of FLAC, or a WAV or AIFF file's
    // chunk): TagLib is handed its pictures alone, never the rest of the tag
    // (chapter frames nest to the end of its stack) nor of the file.
    const QByteArray outer = head.left(4);
    if (outer == "RIFF" || outer == "RF64" || outer == "BW64" || outer == "FORM") {
        const ChunkSpan chunk = id3Chunk(in.fd, in.size);
        if (chunk.body < 0)
            return {};
        return id3Picture(in.fd, path, copyId3v2PicturesAt(in.fd, chunk.body, chunk.end));
    }
    const Id3v2Copy pictures = copyId3v2Pictures(in.fd, in.size);
    if (pictures.at < 0)
        return {};
    // The tag's end is where the FLAC stream would start: a tag at 0 claiming 1000 bytes, without
    // a footer, ends at 1010. The FLAC blocks alone answer then, even when the tag in front has
    // pictures.
    if (pictures.at == 0 && readFileAt(in.fd, pictures.end, 4) == "fLaC")
        return flacPicture(in.fd, pictures.end, in.size);
    return id3Picture(in.fd, path, pictures);
}

// A picture file: regular (a FIFO or a link to a device is refused before
// it is read), within the bound.
QByteArray pictureFile(const QString& path, QString* refusal)
{
    const Opened in(QFile::encodeName(path));
    if (in.fd < 0) {
        *refusal = QStringLiteral("%1: not a regular file").arg(path);
        return {};
    }
    // Checked before reading, so an oversized file costs no memory; exactly 16 MiB still passes.
    if (in.size > kMaxCoverBytes) {
        *refusal = QStringLiteral("%1: larger than %2 MiB").arg(path).arg(kMaxCoverBytes >> 20);
        return {};
    }
    return readFileAt(in.fd, 0, in.size);
}

} // namespace

CoverBytes readCoverBytes(const QByteArray& songPath)
{
    CoverBytes out;
    // No file (a station's address, a track's form): nothing beside it to
    // look at, least of all the working folder.
    if (songPath.isEmpty() || whereKind(std::string_view(songPath.constData(), std::size_t(songPath.size()))) != WhereKind::Path)
        return out;
    const QByteArray inside = embedded(songPath);
    // An oversized embedded picture is not final: the reason is noted and the search goes on in
    // the folder, where a usable file clears it.
    if (inside.size() > kMaxCoverBytes) {
        out.refusal = QStringLiteral("the embedded picture is larger than %1 MiB").arg(kMaxCoverBytes >> 20);
    } else if (!inside.isEmpty()) {
        out.bytes = inside;
        out.from = QStringLiteral("embedded");
        return out;
    }
    const QDir folder = QFileInfo(QFile::decodeName(songPath)).absoluteDir();
    // QDir::System also lists FIFOs and broken links, so that pictureFile can say why they were
    // refused rather than have them go unnoticed.
    const QStringList names = folder.entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    // The loops fix the order of preference whatever order the folder lists: cover.jpg,
    // cover.jpeg, cover.png, then folder.jpg and so on.
    for (const char* stem : {"cover", "folder", "front"})
        for (const char* ext : {"jpg", "jpeg", "png"})
            for (const QString& name : names)
                if (name.compare(QLatin1String(stem) + QLatin1Char('.') + QLatin1String(ext), Qt::CaseInsensitive) == 0) {
                    QString refusal;
                    const QByteArray bytes = pictureFile(folder.filePath(name), &refusal);
                    if (!bytes.isEmpty()) {
                        out.bytes = bytes;
                        out.from = folder.filePath(name);
                        out.refusal.clear();
                        return out;
                    }
                    // The first reason stays, so one about the embedded picture wins over those of
                    // the files.
                    if (out.refusal.isEmpty())
                        out.refusal = refusal;
                }
    return out;
}

QString defaultCoverCache()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative path counts as unset; it would otherwise depend on the working folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/orlix/covers");
}

namespace {
void prune(const QDir& cache)
{
    // QDir::Time sorts newest first, so entries from index kMaxCachedCovers on are the oldest:
    // with 201 files one is removed.
    const QFileInfoList kept = cache.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time);
    for (qsizetype i = kMaxCachedCovers; i < kept.size(); ++i)
        QFile::remove(kept[i].absoluteFilePath());
}
} // namespace

QString coverFor(const QByteArray& songPath, const QString& cacheDir, QString* why)
{
    // `why` is written only on failure, without a null check, so callers must pass a valid
    // pointer.
    const CoverBytes found = readCoverBytes(songPath);
    if (found.bytes.isEmpty()) {
        *why = found.refusal.isEmpty() ? QStringLiteral("no cover") : found.refusal;
        return {};
    }
    // Hashing the stored bytes lets songs with the same picture share one file, and gives a
    // changed picture a new name.
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(found.bytes, QCryptographicHash::Sha256).toHex());
    const QDir cache(cacheDir);
    const QString kept = cache.filePath(hash + QStringLiteral(".png"));
    if (QFileInfo(kept).isFile()) {
        // used again: the newest, last to be pruned
        QFile(kept).setFileTime(QDateTime::currentDateTime(), QFileDevice::FileModificationTime);
        return kept;
    }
    QBuffer buffer;
    buffer.setData(found.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture. The size asked for next is the one before
    // turning; the bound is square, so it holds either way round.
    reader.setAutoTransform(true);
    const QSize claimed = reader.size();
    if (!claimed.isValid()) {
        *why = QStringLiteral("%1: not a picture").arg(found.from);
        return {};
    }
    // Widened before multiplying, since two large int sides would overflow. 8192 x 8192 just
    // passes.
    if (qint64(claimed.width()) * claimed.height() > kMaxCoverPixels) {
        *why = QStringLiteral("%1: says it is %2 x %3 pixels").arg(found.from).arg(claimed.width()).arg(claimed.height());
        return {};
    }
    // decoded straight to the size kept, where the format can
    if (claimed.width() > kCoverSide || claimed.height() > kCoverSide)
        reader.setScaledSize(claimed.scaled(kCoverSide, kCoverSide, Qt::KeepAspectRatio));
    // A 2000 x 1000 picture comes out as 512 x 256; one already within the bound is not enlarged.
    const QImage image = reader.read();
    if (image.isNull()) {
        *why = QStringLiteral("%1: %2").arg(found.from, reader.errorString());
        return {};
    }
    if (!QDir().mkpath(cacheDir)) {
        *why = QStringLiteral("cannot make the cover cache %1").arg(cacheDir);
        return {};
    }
    // Written to a temporary file and renamed by commit(), so a half-written PNG never appears
    // under the name the lookup above trusts.
    QSaveFile out(kept);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) {
        *why = QStringLiteral("cannot keep the cover in %1: %2").arg(cacheDir, out.errorString());
        return {};
    }
    // Runs after the commit, so the new file is counted too.
    prune(cache);
    return kept;
}

} // namespace orlix
