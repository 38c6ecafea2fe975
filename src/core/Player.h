#pragma once
#include <QObject>

#include "engine/Formats.h"
#include "fileinfo/AudioInfo.h"
#include "tags/SongTags.h"

class TXaudioPlayer;

namespace orlix {

class Equalizer;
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

    // What was read about the song last opened, once, when it opened: its
    // tags, and its first frame and ID3v1 tag (null when the file could
    // not be read). Its length comes from the engine (Position).
    const SongTags& song() const { return song_; }
    const TAudioInfo* songInfo() const { return infoRead_ ? &info_ : nullptr; }
    // What the song's first bytes say it is (Unknown when it cannot be read).
    AudioFormat songFormat() const { return format_; }
    // The song is skipped (reading it stopped the player once): nothing
    // was read of it but its name.
    bool songSkipped() const { return skipped_; }

signals:
    void songChanged();

private:
    void readSong(const QByteArray& path);

    TXaudioPlayer* engine_;
    Playlist* playlist_;
    Transport* transport_;
    Volume* volume_;
    Equalizer* equalizer_;
    Position* position_;
    SongTags song_;
    TAudioInfo info_;
    bool infoRead_ = false;
    bool skipped_ = false;
    AudioFormat format_ = AudioFormat::Unknown;
};

} // namespace orlix
