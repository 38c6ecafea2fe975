#include "core/Player.h"

#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"

namespace orlix {

Player::Player(TXaudioPlayer* engine, QObject* parent)
    : QObject(parent),
      engine_(engine),
      playlist_(new Playlist(this)),
      transport_(new Transport(engine, playlist_, this)),
      volume_(new Volume(engine, this)),
      position_(new Position(engine, transport_, this))
{
    connect(transport_, &Transport::songOpened, this,
            [this](int, const QByteArray& path) { readSong(path); });
}

void Player::readSong(const QByteArray& path)
{
    song_ = ReadSongTags(path);
    position_->setLength(song_.lengthMs);
    emit songChanged();
}

} // namespace orlix
