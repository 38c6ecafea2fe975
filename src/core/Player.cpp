#include "core/Player.h"

#include "core/Equalizer.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "engine/Formats.h"
#include "tags/ReadingMark.h"

#include <stdexcept>
#include <string>

namespace orlix {

Player::Player(TXaudioPlayer* engine, QObject* parent)
    : QObject(parent),
      engine_(engine),
      playlist_(new Playlist(this)),
      transport_(new Transport(engine, playlist_, this)),
      volume_(new Volume(engine, this)),
      equalizer_(new Equalizer(engine, this)),
      position_(new Position(engine, transport_, this))
{
    connect(transport_, &Transport::songOpened, this,
            [this](int, const QByteArray& path) { readSong(path); });
}

void Player::readSong(const QByteArray& path)
{
    infoRead_ = false;
    format_ = AudioFormat::Unknown;
    // A song whose reading stopped the player once: nothing of it is read
    // but its name (ReadSongTags gives only that).
    skipped_ = readingmark::skipped(path);
    if (!skipped_) {
        const readingmark::Guard reading(path);
        const std::string file(path.constData(), size_t(path.size()));
        // The MPEG frame and ID3v1 reader is not for the other formats: in a
        // FLAC or Ogg file it could take stray bytes for a frame.
        std::string why;
        format_ = sniffFile(file, &why);
        if (format_ == AudioFormat::Mpeg || format_ == AudioFormat::Unknown) {
            try {
                info_.LoadFromFile(file);
                infoRead_ = true;
            } catch (const std::runtime_error&) {
            }
        }
    }
    song_ = ReadSongTags(path, false);
    emit songChanged();
}

} // namespace orlix
