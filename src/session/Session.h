#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include "widgets/FrameTimer.h"
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>

#include "session/DiskWriter.h"
#include "session/SettingsFile.h"

namespace orlix {

class Player;

// What is kept between runs: the levels, the equalizer, the windows'
// places and which are shown, the song and the place in it, and the
// playlist, saved as they change (about once a second, off the GUI
// thread) so that a killed program loses at most the last second. While a
// song plays only its place moves on: that goes to the place file, once a
// second and unsynced, and the settings file stays as it is.
class Session : public QObject {
    Q_OBJECT
public:
    struct Window {
        const char* name;   // "player", "playlist", ...
        QWidget* widget;
        bool keepShown;     // whether it is shown is kept too
    };
    Session(Player* player, const QString& settingsPath, const QString& listPath, QObject* parent = nullptr);
    ~Session() override;

    // Where the platform cannot say where a window is (a native Wayland
    // session: every window reads 0,0 and a move is the compositor's to
    // refuse), the kept places are neither used nor written over, so the
    // next run on X11 finds them as they were. Taken from the application
    // by default; tests name a platform.
    static bool placesKnownOn(const QString& platformName);
    void setPlatform(const QString& platformName) { placesKnown_ = placesKnownOn(platformName); }

    // Reads the settings; what cannot be used is said on stderr.
    void load();
    // Another player owns the files: read them, never write them.
    void readOnly() { writable_ = false; listWritable_ = false; }
    // Before the windows show: places, levels and equalizer.
    void apply(const QList<Window>& windows);
    // Once the player shows: the windows that were shown.
    void showKept();
    // Once the list is in: the song last opened, at its place, playing if
    // it was.
    void resume();
    // A window's own setting kept too (how the playlist shows its entries):
    // set now from the file when it holds one, saved as it changes.
    void keep(const QString& key, std::function<qint64()> get, std::function<void(qint64)> set);
    // The same for a name (the skin's); an empty one is not written.
    void keepName(const QString& key, std::function<QByteArray()> get, std::function<void(QByteArray)> set);
    void keptChanged() { settingsChanged(); }
    // The program closes: the settings as they stand are written now; the
    // list is then written by the close itself.
    void close();

    // The settings as they stand (for the tests and the close).
    settings::Values snapshot() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void settingsChanged();
    void listChanged();
    void writeSettings();
    void writePlace();
    settings::Values placeNow() const;
    void writeList();
    void fallBackToFirst(bool play);

    Player* player_;
    QString settingsPath_, listPath_, placePath_;
    settings::Values kept_;
    bool writable_ = true;
    bool listWritable_ = true;
    bool closed_ = false;
    bool placesKnown_;
    std::atomic<bool> writeFailSaid_{false}, placeFailSaid_{false};
    // When the list was last handed to the writer, and how long its last
    // write took: when the next may start (an edit on disk within a second).
    qint64 listPostedAt_ = -1;
    std::atomic<qint64> listWriteMs_{0};
    QList<Window> windows_;
    QList<QPair<QString, std::function<qint64()>>> keptValues_;
    QList<QPair<QString, std::function<QByteArray()>>> keptNames_;
    // On the shared frame clock: a save rides a frame that runs anyway
    // (the scope, the captions) instead of waking the program on its own.
    FrameTimer settingsTimer_, listTimer_, playingTimer_;
    DiskWriter writer_;
};

} // namespace orlix
