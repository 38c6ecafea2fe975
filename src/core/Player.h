#pragma once
#include <QObject>

#include "facts/SongFacts.h"

class TXaudioPlayer;

namespace orlix {

class Equalizer;
class Facts;
class Playlist;
class Position;
class Transport;
class Volume;

// The player core: one owner each for the list, the transport, the levels
// and the position, over one engine. The windows and the media controls
// call it and follow its signals; none of them keeps a copy.
class Player : public QObject {
    Q_OBJECT
public:
    // Does not take the engine.
    explicit Player(TXaudioPlayer* engine, QObject* parent = nullptr);

    TXaudioPlayer* engine() const { return engine_; }
    Playlist* playlist() const { return playlist_; }
    Transport* transport() const { return transport_; }
    Volume* volume() const { return volume_; }
    Equalizer* equalizer() const { return equalizer_; }
    Position* position() const { return position_; }
    Facts* facts() const { return facts_; }

    // What is known of the song last opened, from its record; null until
    // its facts are read (songChanged tells). Its length as it plays comes
    // from the engine (Position).
    FactsPtr songFacts() const { return songFacts_; }
    // The same, field by field: its tags (empty until read), its first
    // frame and ID3v1 tag (null when not read), what its first bytes say
    // it is, and whether it is skipped (reading it stopped the player once).
    const SongTags& song() const;
    const TAudioInfo* songInfo() const { return songFacts_ && songFacts_->infoRead ? &songFacts_->info : nullptr; }
    AudioFormat songFormat() const { return songFacts_ ? songFacts_->format : AudioFormat::Unknown; }
    bool songSkipped() const { return songFacts_ && songFacts_->skipped; }
    // The reader has looked at the song opened last since it opened.
    bool songRead() const { return opened_ && !pending_; }
    // Counts the songs opened: tells a report about this song from one
    // about the song before.
    quint64 songSerial() const { return serial_; }

    // The entry last opened is an internet stream; what its station said
    // last while it plays (engine's OnNotifyStreamNews). Its song() is
    // the station's title split at " - " (artist, then title, as stations
    // send it) with the station's name as the album.
    bool songIsStream() const { return stream_; }
    struct StreamNews {
        QString title, station;
        quint32 bitrate = 0;
        int buffering = -1;   // 0..100 while the buffer fills; -1 once playing
    };
    const StreamNews& streamNews() const { return news_; }
    // The stream in the song caption ("BUFFERING 40%" while it fills, else
    // the title sent, else the station, else its address) and in the stream
    // line (the station and its bit rate).
    QByteArray streamCaption() const;
    QByteArray streamLine() const;

signals:
    // The song opened, or new facts of it, are known.
    void songChanged();
    // A stream's news changed (its buffering included).
    void streamNewsChanged();

private:
    void songOpened(const QByteArray& path);
    void factsChanged(const QVector<QByteArray>& wheres);

    TXaudioPlayer* engine_;
    Playlist* playlist_;
    Transport* transport_;
    Volume* volume_;
    Equalizer* equalizer_;
    Position* position_;
    Facts* facts_;
    QByteArray song_;   // the path last opened
    bool opened_ = false;
    bool pending_ = false;
    quint64 serial_ = 0;
    FactsPtr songFacts_;
    SongTags unread_;
    bool stream_ = false;
    StreamNews news_;
    SongTags streamTags_;
    void takeStreamNews(const QString& title, const QString& station, quint32 bitrate, int buffering);
};

} // namespace orlix
