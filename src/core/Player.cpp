/*
 * Builds the parts of the player core over one engine and reads each song's tags and audio details
 * as the transport opens it.
 */
#include "core/Player.h"

#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"

#include <stdexcept>
#include <string>

namespace orlix {

// Members are initialised in the header's order, so playlist_ must stay declared before
// transport_, and transport_ before position_.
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
    try {
        info_.LoadFromFile(std::string(path.constData(), size_t(path.size())));
        infoRead_ = true;
    } catch (const std::runtime_error&) {
        // Makes songInfo() return null instead of the previous song's details; the tags are still
        // read and songChanged still goes out.
        infoRead_ = false;
    }
    song_ = ReadSongTags(path, false);
    emit songChanged();
}

} // namespace orlix
