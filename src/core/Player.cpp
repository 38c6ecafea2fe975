#include "core/Player.h"

#include "core/Equalizer.h"
#include "core/Facts.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "engine/XaudioPlayer.h"
#include "files/Where.h"
#include "files/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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
    connect(engine_, &TXaudioPlayer::OnNotifyStreamNews, this, &Player::takeStreamNews);
    connect(facts_, &Facts::answered, this, [this](const QVector<QByteArray>& entries) {
        if (pending_ && entries.contains(song_))
            pending_ = false;
    });
}

const SongTags& Player::song() const
{
    if (stream_)
        return streamTags_;
    return songFacts_ ? songFacts_->tags : unread_;
}

void Player::takeStreamNews(const QString& title, const QString& station, quint32 bitrate, int buffering)
{
    if (!stream_)
        return;   // late news of a stream closed since
    const bool named = title != news_.title || station != news_.station;
    if (!named && bitrate == news_.bitrate && buffering == news_.buffering)
        return;
    news_ = {title, station, bitrate, buffering};
    if (named) {
        streamTags_ = SongTags();
        const qsizetype dash = title.indexOf(QLatin1String(" - "));
        if (dash > 0) {
            streamTags_.artist = title.left(dash).trimmed();
            streamTags_.title = title.mid(dash + 3).trimmed();
        } else {
            streamTags_.title = title;
        }
        if (streamTags_.title.isEmpty())
            streamTags_.title = station.isEmpty() ? QString::fromUtf8(song_) : station;
        streamTags_.album = station;
    }
    emit streamNewsChanged();
    if (named)
        emit songChanged();
}

QByteArray Player::streamCaption() const
{
    if (news_.buffering >= 0)
        return "BUFFERING " + QByteArray::number(std::min(news_.buffering, 100)) + '%';
    if (!news_.title.isEmpty())
        return news_.title.toUtf8();
    return news_.station.isEmpty() ? song_ : news_.station.toUtf8();
}

QByteArray Player::streamLine() const
{
    QByteArray line = news_.station.isEmpty() ? QByteArray("INTERNET STREAM") : news_.station.toUtf8();
    if (news_.bitrate > 0)
        line += " - " + QByteArray::number(news_.bitrate) + " KBPS";
    return line;
}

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
    stream_ = isStream(std::string_view(path.constData(), size_t(path.size())));
    news_ = StreamNews();
    streamTags_ = SongTags();
    if (stream_)
        streamTags_.title = QString::fromUtf8(path);   // until the station names itself
    // Until it is read, a song is known by its file name, as one without tags.
    unread_ = SongTags();
    // The name alone is decoded, and no more of it than a path can hold: a
    // damaged list's entry may be megabytes.
    const qsizetype from = path.lastIndexOf('/') + 1;
    const QFileInfo file(QFile::decodeName(path.mid(from, qsizetype(kLongestPath))));
    unread_.title = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    facts_->refresh(path);
    if (songFacts_ || stream_)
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
