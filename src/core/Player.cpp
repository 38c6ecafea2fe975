#include "core/Player.h"

#include "core/Equalizer.h"
#include "core/Facts.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "files/RegularFile.h"

#include <QFile>
#include <QFileInfo>

namespace orlix {

Player::Player(TXaudioPlayer* engine, QObject* parent)
    : QObject(parent),
      engine_(engine),
      playlist_(new Playlist(this)),
      transport_(new Transport(engine, playlist_, this)),
      volume_(new Volume(engine, this)),
      equalizer_(new Equalizer(engine, this)),
      position_(new Position(engine, transport_, this)),
      facts_(new Facts(playlist_, this))
{
    connect(transport_, &Transport::songOpened, this, [this](int, const QByteArray& path) { songOpened(path); });
    connect(playlist_, &Playlist::factsChanged, this, &Player::factsChanged);
    connect(facts_, &Facts::answered, this, [this](const QVector<QByteArray>& entries) {
        if (pending_ && entries.contains(song_))
            pending_ = false;
    });
}

const SongTags& Player::song() const { return songFacts_ ? songFacts_->tags : unread_; }

// The song's file is never opened here: its record tells what is known at
// once, and the reader looks again (the file may have changed) on its own
// thread.
void Player::songOpened(const QByteArray& path)
{
    song_ = path;
    opened_ = true;
    ++serial_;
    pending_ = true;
    songFacts_ = playlist_->facts(path);
    // Until it is read, a song is known by its file name, as one without tags.
    unread_ = SongTags();
    // The name alone is decoded, and no more of it than a path can hold: a
    // damaged list's entry may be megabytes.
    const qsizetype from = path.lastIndexOf('/') + 1;
    const QFileInfo file(QFile::decodeName(path.mid(from, qsizetype(kLongestPath))));
    unread_.title = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    facts_->refresh(path);
    if (songFacts_)
        emit songChanged();
}

void Player::factsChanged(const QVector<QByteArray>& wheres)
{
    if (!opened_ || !wheres.contains(song_))
        return;
    FactsPtr now = playlist_->facts(song_);
    if (now == songFacts_)
        return;
    songFacts_ = std::move(now);
    emit songChanged();
}

} // namespace orlix
