#pragma once
#include <QByteArray>
#include <QObject>
#include <QVector>

class QWidget;
class TXaudioPlayer;
class TVumeter;

// Playing (true) or paused (false); written by the transport alone.
extern bool IsPlaying;

namespace orlix {

enum class PlayState { Stopped, Playing, Paused };

// The list the transport steps through: the playlist window's list, whose
// selected entry is the current song.
class SongList {
public:
    virtual ~SongList() = default;
    virtual int count() const = 0;
    virtual int selectedIndex() const = 0;          // -1 when none
    virtual bool selectEntry(int index) = 0;        // false outside the list
    virtual QByteArray entryText(int index) const = 0;
    virtual void openSelected() = 0;                // OpenSelectedSong
};

// The one owner of play, pause, stop and stepping. Every entry point (both
// windows' buttons, keys, the command line, a second launch, media
// controls) calls these actions, and the transport buttons of every window
// show its one state.
class Transport : public QObject {
    Q_OBJECT
public:
    Transport(TXaudioPlayer* engine, TVumeter* meter, QObject* parent = nullptr);

    void setSongList(SongList* list) { list_ = list; }
    // A window's Play, Pause and Stop buttons; their enabled flags follow
    // the state from now on.
    void attachButtons(QWidget* play, QWidget* pause, QWidget* stop);

    PlayState state() const { return state_; }
    TXaudioPlayer* engine() const { return engine_; }
    // The path last handed to the engine, and whether it failed to open.
    QByteArray openedPath() const { return opened_; }
    bool openFailed() const { return openFailed_; }
    // The list has ended and nothing has been done since: the player keeps
    // showing "End" over the stop that may follow.
    bool endShown() const { return ended_; }

    // Actions. Play acts only while stopped, Pause only while playing or
    // paused; Stop always, and the next Play starts from the beginning.
    void Play();
    void Pause();
    void Stop();
    // Selects and opens the entry `delta` after the selected one (no entry
    // selected: one before the first); false when there is none.
    bool Step(int delta);
    // The engine reached the end of the input: the next entry that opens
    // plays, or the list has ended.
    void AdvanceAtEnd();
    // Hands a song to the engine (OpenSelectedSong's one way to open).
    void Open(const QByteArray& path);
    // Selects the entry at index, opens it and plays it.
    void OpenAndPlay(int index);

signals:
    void stateChanged(orlix::PlayState state);
    // The end of the list: no entry after the one that ended.
    void listEnded();
    // A song was handed to the engine.
    void songOpened(const QByteArray& path);

private:
    void setState(PlayState s);
    void showState();
    void inputFailed(const QByteArray& path);
    void outputFailed();
    void queueNext();

    TXaudioPlayer* engine_;
    TVumeter* meter_;
    SongList* list_ = nullptr;
    struct Buttons {
        QWidget* play;
        QWidget* pause;
        QWidget* stop;
    };
    QVector<Buttons> buttons_;
    PlayState state_ = PlayState::Stopped;
    QByteArray opened_;
    bool openFailed_ = false;
    bool advancing_ = false;   // the song opened last came from the end-of-song advance
    bool inAdvance_ = false;
    bool ended_ = false;
};

} // namespace orlix
