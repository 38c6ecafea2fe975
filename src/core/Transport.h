#pragma once
#include <QByteArray>
#include <QObject>

#include "engine/EngineState.h"

class TXaudioPlayer;

// Playing (true) or paused (false), for the handlers that read it: follows
// the transport's state and is written nowhere else.
extern bool IsPlaying;

namespace orlix {

class Playlist;

enum class PlayState { Stopped, Playing, Paused };

// What the captions say of a song that cannot be played:
// "CANNOT PLAY - <WHY>: <file name>" (the name's own bytes).
QByteArray cannotPlayText(const QByteArray& path, const QString& reason);

// The one owner of play, pause, stop and stepping through the playlist,
// over the engine. Every entry point (both windows' buttons, keys, the
// command line, a second launch, media controls) calls these actions, and
// every view follows stateChanged().
class Transport : public QObject {
    Q_OBJECT
public:
    Transport(TXaudioPlayer* engine, Playlist* list, QObject* parent = nullptr);

    PlayState state() const { return state_; }
    TXaudioPlayer* engine() const { return engine_; }
    Playlist* playlist() const { return list_; }
    // The path last handed to the engine, and whether it failed to open.
    QByteArray openedPath() const { return opened_; }
    bool openFailed() const { return openFailed_; }
    // The list has ended and nothing has been done since: the player keeps
    // showing "End" over the stop that may follow.
    bool endShown() const { return ended_; }

    // Actions. Play acts only while stopped (on an entry that cannot be
    // opened it plays the next one that can), Pause only while playing or
    // paused; Stop always, and the next Play starts from the beginning.
    void Play();
    void Pause();
    void Stop();
    // Play while stopped, else Pause (the space key, the media key).
    void PlayPause();
    // Opens the entry `delta` after the current one (see
    // Playlist::neighbour); false when there is none.
    bool Step(int delta);
    // Opens the entry at index: it becomes the current entry and the
    // selection follows it.
    void Open(int index);
    // Opens the entry at index and plays it.
    void OpenAndPlay(int index);
    // The engine went on to the queued song without a gap and its report of
    // that is still on the way: take the song heard now as current, so an
    // action applies to it. Every action does this first.
    void catchUp();

signals:
    void stateChanged(orlix::PlayState state);
    // The end of the list: no entry after the one that ended.
    void listEnded();
    // A song was handed to the engine.
    void songOpened(int index, const QByteArray& path);
    // The song opened by hand cannot be played; why, in a few plain words.
    void songRefused(const QByteArray& path, const QString& reason);
    // One the list came to as it plays on cannot be played either: it was
    // passed over (said after what follows it has opened).
    void songPassedOver(const QByteArray& path, const QString& reason);

private:
    void setState(PlayState s);
    void engineState(EngineState state);
    void advanceAtEnd();
    bool openFollowing(bool play);
    void rewind();
    void inputFailed(const QByteArray& path, const QString& reason);
    void outputFailed();
    void queueNext();
    void queueAfter(int index);
    void tellGain(const QByteArray& path);
    int followingEntry();
    int followingInPlay() const;
    int notSkipped(int index) const;
    void followEdit(int first, int shift, int gone);
    void requeue();

    TXaudioPlayer* engine_;
    Playlist* list_;
    PlayState state_ = PlayState::Stopped;
    QByteArray opened_;
    bool openFailed_ = false;
    bool advancing_ = false;   // the song opened last came from the end-of-song advance
    bool inAdvance_ = false;
    bool ended_ = false;
    // The entry handed to the engine to follow without a gap.
    QByteArray queued_;
    int queuedIndex_ = -1;
    int failedInRow_ = 0;   // entries that could not be opened, one after another
    bool queueAsked_ = false;   // the engine asked what follows the current song
    bool requeuePending_ = false;
    // The song last heard, for the end of a list whose last entries cannot
    // be opened: it is opened again, ready for Play.
    QByteArray lastPlayed_;
    int lastPlayedIndex_ = -1;
};

} // namespace orlix
