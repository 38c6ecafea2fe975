#include "session/Session.h"

#include <cmath>

#include "core/Equalizer.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "engine/XaudioPlayer.h"
#include "files/Where.h"
#include "core/PlaylistFile.h"
#include "session/PlaceFile.h"
#include "session/ScreenFit.h"
#include "tags/ReadingMark.h"

#include <QEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>
#include <cstdio>

namespace orlix {

namespace {
// At most one write of each file a second.
constexpr int kDebounceMs = 1000;
// The list: an edit is on disk within a second. The next write starts when
// the one before it started, plus a second, less the time a write takes
// and a margin for the frame clock; never more than half the time writing.
constexpr qint64 kListMarginMs = 200;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
// The height of the player's top strip that must stay on a screen.
constexpr int kGripHeight = 14;

// Indexed by the Volume::Channel number, so the order here must follow that enum.
const char* const kLevelKeys[3] = {"volume/master", "volume/pcm", "volume/balance"};

// Builds names as the settings table spells them: "mixer" and "x" give "mixer/x".
QString key(const char* window, const char* what)
{
    return QLatin1String(window) + QLatin1Char('/') + QLatin1String(what);
}
} // namespace

Session::Session(Player* player, const QString& settingsPath, const QString& listPath, QObject* parent)
    : QObject(parent), player_(player), settingsPath_(settingsPath), listPath_(listPath),
      placePath_(place::locationFor(settingsPath)), placesKnown_(placesKnownOn(QGuiApplication::platformName()))
{
    settingsTimer_.setSingleShot(true);
    settingsTimer_.setInterval(kDebounceMs);
    connect(&settingsTimer_, &FrameTimer::timeout, this, &Session::writeSettings);
    listTimer_.setSingleShot(true);
    connect(&listTimer_, &FrameTimer::timeout, this, &Session::writeList);
    // While playing the place moves on: kept once a second in its own file.
    playingTimer_.setInterval(kDebounceMs);
    connect(&playingTimer_, &FrameTimer::timeout, this, &Session::writePlace);
}

Session::~Session()
{
    // A queued settings job reaches writeFailSaid_ through this, so it has to end while the object
    // is still whole.
    writer_.waitIdle();
}

bool Session::placesKnownOn(const QString& platformName)
{
    // "wayland", "wayland-egl", ...; XWayland runs as xcb and knows them
    return !platformName.startsWith(QLatin1String("wayland"));
}

void Session::load()
{
    QStringList complaints;
    bool writable = false;
    kept_ = settings::read(settingsPath_, &writable, &complaints);
    writable_ = writable_ && writable;   // a read-only session stays so
    for (const QString& c : complaints)
        std::fprintf(stderr, "%s\n", qPrintable(c));
    // A place kept since the settings were written is the newer one. Beside
    // a file that is not our settings, nothing of ours is taken.
    settings::Values place;
    if (writable && place::readNewer(placePath_, settingsPath_, &place)) {
        for (auto it = kept_.begin(); it != kept_.end();)
            it = place::holds(it.key()) ? kept_.erase(it) : std::next(it);
        kept_.insert(place);
    }
}

void Session::apply(const QList<Window>& windows)
{
    windows_ = windows;
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->availableGeometry();
    for (const Window& w : windows_) {
        const QString x = key(w.name, "x"), y = key(w.name, "y");
        if (placesKnown_ && kept_.contains(x) && kept_.contains(y)) {
            const QRect at(QPoint(int(kept_[x].toLongLong()), int(kept_[y].toLongLong())), w.widget->size());
            w.widget->move(fitOnScreens(at, screens, kGripHeight));
        }
        w.widget->installEventFilter(this);
    }

    Volume* volume = player_->volume();
    for (int c = 0; c < 3; ++c)
        if (kept_.contains(QLatin1String(kLevelKeys[c])))
            volume->setLevel(Volume::Channel(c), int(kept_[QLatin1String(kLevelKeys[c])].toLongLong()));
    if (kept_.contains(QStringLiteral("volume/muted")))
        volume->setMuted(kept_[QStringLiteral("volume/muted")].toLongLong() != 0);
    connect(volume, &Volume::levelChanged, this, &Session::settingsChanged);
    connect(volume, &Volume::mutedChanged, this, &Session::settingsChanged);
    GainSetting gain = volume->replayGain();
    if (kept_.contains(QStringLiteral("replaygain/mode")))
        gain.mode = GainMode(kept_[QStringLiteral("replaygain/mode")].toLongLong());
    if (kept_.contains(QStringLiteral("replaygain/preamp")))
        gain.preampDb = double(kept_[QStringLiteral("replaygain/preamp")].toLongLong());
    if (kept_.contains(QStringLiteral("replaygain/noclip")))
        gain.preventClipping = kept_[QStringLiteral("replaygain/noclip")].toLongLong() != 0;
    volume->setReplayGain(gain);
    connect(volume, &Volume::replayGainChanged, this, &Session::settingsChanged);
    // The output's samples: auto (the widest the device takes) unless set.
    if (kept_.contains(QStringLiteral("output/format"))) {
        const QByteArray f = kept_[QStringLiteral("output/format")].toByteArray();
        player_->engine()->SetOutputFormat(f == "f32"   ? OutputChoice::F32
                                           : f == "s32" ? OutputChoice::S32
                                           : f == "s16" ? OutputChoice::S16
                                                        : OutputChoice::Auto);
    }

    Equalizer* equalizer = player_->equalizer();
    Equalizer::Bands bands = equalizer->bands();
    bool any = false;
    for (int i = 0; i < Equalizer::kBands; ++i) {
        const QString k = QStringLiteral("equalizer/band%1").arg(i + 1);
        if (kept_.contains(k)) {
            bands[std::size_t(i)] = int(kept_[k].toLongLong());
            any = true;
        }
    }
    const QString on = QStringLiteral("equalizer/on");
    if (any || kept_.contains(on))
        equalizer->set(bands, kept_.contains(on) ? kept_[on].toLongLong() != 0 : equalizer->on());
    connect(equalizer, &Equalizer::bandsChanged, this, &Session::settingsChanged);
    connect(equalizer, &Equalizer::switched, this, &Session::settingsChanged);

    Playlist* list = player_->playlist();
    if (kept_.contains(QStringLiteral("playback/repeat")))
        list->setRepeat(Repeat(kept_[QStringLiteral("playback/repeat")].toLongLong()));
    if (kept_.contains(QStringLiteral("playback/shuffle")))
        list->setShuffle(kept_[QStringLiteral("playback/shuffle")].toLongLong() != 0);
    connect(list, &Playlist::shuffleChanged, this, &Session::settingsChanged);
    connect(list, &Playlist::repeatChanged, this, &Session::settingsChanged);
    connect(list, &Playlist::inserted, this, &Session::listChanged);
    connect(list, &Playlist::removed, this, &Session::listChanged);
    connect(list, &Playlist::rowsRemoved, this, &Session::listChanged);
    connect(list, &Playlist::moved, this, &Session::listChanged);
    connect(list, &Playlist::replaced, this, &Session::listChanged);
    connect(list, &Playlist::cleared, this, &Session::listChanged);
    connect(list, &Playlist::reordered, this, &Session::listChanged);
    connect(list, &Playlist::selectedChanged, this, &Session::settingsChanged);
    connect(list, &Playlist::currentChanged, this, &Session::settingsChanged);
    connect(player_->position(), &Position::seeked, this, &Session::writePlace);
    connect(player_->transport(), &Transport::stateChanged, this, [this](PlayState s) {
        if (s == PlayState::Playing)
            playingTimer_.start();
        else
            playingTimer_.stop();
        settingsChanged();
    });
}

void Session::keep(const QString& key, std::function<qint64()> get, std::function<void(qint64)> set)
{
    if (kept_.contains(key))
        set(kept_[key].toLongLong());
    keptValues_.append({key, std::move(get)});
}

void Session::keepName(const QString& key, std::function<QByteArray()> get, std::function<void(QByteArray)> set)
{
    if (kept_.contains(key))
        set(kept_[key].toByteArray());
    keptNames_.append({key, std::move(get)});
}

void Session::showKept()
{
    for (const Window& w : windows_) {
        const QString shown = key(w.name, "shown");
        // A missing key reads as 0, so a window without a kept state is not shown here.
        if (w.keepShown && kept_.value(shown).toLongLong() != 0)
            w.widget->show();
    }
}

void Session::resume()
{
    Playlist* list = player_->playlist();
    Transport* transport = player_->transport();
    Position* position = player_->position();
    const int current = int(kept_.value(QStringLiteral("playback/current"), -1).toLongLong());
    const QByteArray path = kept_.value(QStringLiteral("playback/path")).toByteArray();
    const bool playing = kept_.value(QStringLiteral("playback/playing")).toLongLong() != 0;
    const qint64 at = kept_.value(QStringLiteral("playback/position")).toLongLong();
    const int selected = int(kept_.value(QStringLiteral("playback/selected"), -1).toLongLong());
    // The list was changed outside, or the song is gone: the start of the
    // list, as without settings.
    // A track of a sheet is there while its sheet (or FLAC file) is.
    std::string sheet;
    const QByteArray file = splitTrackWhere(std::string_view(path.constData(), size_t(path.size())), &sheet, nullptr) ? QByteArray::fromStdString(sheet) : path;
    if (current < 0 || list->at(current) != path || !QFileInfo(QFile::decodeName(file)).isFile())
        return;
    // A song whose reading stopped the player is not opened again: the
    // start goes on with the entry after it, from its beginning.
    if (readingmark::skipped(path)) {
        int next = current + 1;
        while (next < list->count() && readingmark::skipped(list->at(next)))
            ++next;
        if (next >= list->count())
            return;
        if (next != list->current() || transport->openFailed())
            transport->Open(next);
        if (playing)
            transport->Play();
        return;
    }
    if (current != list->current() || transport->openFailed())
        transport->Open(current);
    if (selected >= 0 && selected < list->count())
        list->select(selected);
    if (at <= 0) {
        if (playing)
            transport->Play();
        return;
    }
    // The place is taken once the engine knows the song's length; a song
    // that fails or is shorter than the place: the start of the list.
    auto placed = std::make_shared<bool>(false);
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    auto finish = [connections] {
        for (const auto& c : *connections)
            QObject::disconnect(c);
    };
    auto place = [=, this](qint64 length) {
        // A seek is a share of the length: with the whole seconds that come
        // first, a place in a short song would land past where it was.
        if (*placed || length <= 0 || !position->lengthExact())
            return;
        *placed = true;
        finish();
        if (transport->openedPath() != path)
            return;   // another song was opened meanwhile (a second launch's files)
        if (at < length) {
            position->seekTo(at);
            if (playing)
                transport->Play();
        } else {
            fallBackToFirst(playing);
        }
    };
    *connections << connect(position, &Position::lengthChanged, this, place);
    // A length to the millisecond equal to the whole seconds changes nothing.
    *connections << connect(player_->engine(), &TXaudioPlayer::OnNotifyInputLength, this,
                            [=] { place(position->lengthMs()); });
    *connections << connect(player_->engine(), &TXaudioPlayer::OnNotifyInputError, this,
                            [=, this](const QByteArray& failed, const QString&) {
                                if (*placed || failed != path)
                                    return;
                                *placed = true;
                                finish();
                                fallBackToFirst(playing);
                            });
    if (position->lengthMs() > 0)
        place(position->lengthMs());
}

void Session::fallBackToFirst(bool play)
{
    Transport* transport = player_->transport();
    if (player_->playlist()->count() == 0)
        return;
    transport->Open(0);
    if (play)
        transport->Play();
}

settings::Values Session::snapshot() const
{
    settings::Values v = kept_;
    const Volume* volume = player_->volume();
    for (int c = 0; c < 3; ++c)
        v[QLatin1String(kLevelKeys[c])] = qint64(volume->level(Volume::Channel(c)));
    v[QStringLiteral("volume/muted")] = qint64(volume->muted());
    const Equalizer* equalizer = player_->equalizer();
    for (int i = 0; i < Equalizer::kBands; ++i)
        v[QStringLiteral("equalizer/band%1").arg(i + 1)] = qint64(equalizer->band(i));
    v[QStringLiteral("equalizer/on")] = qint64(equalizer->on());
    for (const Window& w : windows_) {
        if (placesKnown_) {
            v[key(w.name, "x")] = qint64(w.widget->x());
            v[key(w.name, "y")] = qint64(w.widget->y());
        }
        if (w.keepShown)
            v[key(w.name, "shown")] = qint64(w.widget->isVisible());
    }
    const Playlist* list = player_->playlist();
    const int current = list->current();
    const int selected = list->selected();
    if (selected >= 0)
        v[QStringLiteral("playback/selected")] = qint64(selected);
    else
        v.remove(QStringLiteral("playback/selected"));
    // A path longer than the settings read back is not kept: written, it
    // would only make the file too large to be read at all.
    if (current >= 0 && !list->at(current).isEmpty() && list->at(current).size() <= settings::kMaxSongPath) {
        v[QStringLiteral("playback/current")] = qint64(current);
        v[QStringLiteral("playback/path")] = list->at(current);
        v[QStringLiteral("playback/position")] = std::max<qint64>(0, player_->position()->positionMs());
    } else {
        v.remove(QStringLiteral("playback/current"));
        v.remove(QStringLiteral("playback/path"));
        v.remove(QStringLiteral("playback/position"));
    }
    v[QStringLiteral("playback/playing")] = qint64(player_->transport()->state() == PlayState::Playing);
    v[QStringLiteral("playback/shuffle")] = qint64(list->shuffle());
    v[QStringLiteral("playback/repeat")] = qint64(list->repeat());
    const GainSetting& gain = player_->volume()->replayGain();
    v[QStringLiteral("replaygain/mode")] = qint64(gain.mode);
    v[QStringLiteral("replaygain/preamp")] = qint64(std::lround(gain.preampDb));
    v[QStringLiteral("replaygain/noclip")] = qint64(gain.preventClipping);
    for (const auto& [key, get] : keptValues_)
        v[key] = get();
    for (const auto& [key, get] : keptNames_) {
        const QByteArray name = get();
        if (name.isEmpty())
            v.remove(key);   // the default: the file stays as it was without it
        else
            v[key] = name;
    }
    return v;
}

bool Session::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        settingsChanged();
        break;
    case QEvent::Close:
        // The player closing ends the session: taken before the close
        // stops the song and hides the windows.
        if (!windows_.isEmpty() && watched == windows_.first().widget)
            close();
        break;
    default: break;
    }
    // The filter only observes; the widgets still handle their events.
    return false;
}

void Session::settingsChanged()
{
    // A running timer is not restarted: changes at 0, 300 and 900 ms share one write at about 1000
    // ms, while a restart would put the write off for as long as a window is being dragged.
    if (!closed_ && writable_ && !settingsTimer_.isActive())
        settingsTimer_.start();
}

void Session::listChanged()
{
    if (closed_ || !listWritable_ || listTimer_.isActive())
        return;
    const qint64 took = listWriteMs_;
    const qint64 gap = std::max(kDebounceMs - kListMarginMs - took, took);
    listTimer_.start(listPostedAt_ < 0 ? 0 : int(std::clamp<qint64>(listPostedAt_ + gap - steadyMs(), 0, kDebounceMs)));
}

void Session::writeSettings()
{
    if (!writable_)
        return;
    // The place goes with the settings (and then to its own file, so that
    // the two agree); an older place waiting is dropped.
    writer_.drop(DiskWriter::Place);
    writer_.post(DiskWriter::Settings, [this, path = settingsPath_, placePath = placePath_, values = snapshot()] {
        QString error;
        if (!settings::write(path, values, &error)) {
            if (!writeFailSaid_.exchange(true))
                std::fprintf(stderr, "orlix: cannot save the settings to %s: %s\n", qPrintable(path),
                             qPrintable(error));
            return;
        }
        if (!placePath.isEmpty() && !place::write(placePath, values, &error) && !placeFailSaid_.exchange(true))
            std::fprintf(stderr, "orlix: cannot keep the place in the song in %s: %s\n", qPrintable(placePath),
                         qPrintable(error));
    });
}

settings::Values Session::placeNow() const
{
    const settings::Values all = snapshot();
    settings::Values v;
    for (auto it = all.begin(); it != all.end(); ++it)
        if (place::holds(it.key()))
            v.insert(it.key(), it.value());
    return v;
}

void Session::writePlace()
{
    if (closed_ || !writable_ || placePath_.isEmpty())
        return;
    writer_.post(DiskWriter::Place, [this, path = placePath_, values = placeNow()] {
        QString error;
        // A folder not made yet: the settings' first save makes it.
        if (!place::write(path, values, &error) && QFileInfo(path).dir().exists() && !placeFailSaid_.exchange(true))
            std::fprintf(stderr, "orlix: cannot keep the place in the song in %s: %s\n", qPrintable(path),
                         qPrintable(error));
    });
}

void Session::writeList()
{
    listPostedAt_ = steadyMs();
    writer_.post(DiskWriter::List, [this, path = listPath_, entries = player_->playlist()->entries()] {
        const qint64 start = steadyMs();
        playlistfile::write(path, entries);
        listWriteMs_ = steadyMs() - start;
    });
}

void Session::close()
{
    // Both the close event and a direct call may lead here; the second does nothing.
    if (closed_)
        return;
    settingsTimer_.stop();
    listTimer_.stop();
    playingTimer_.stop();
    // The close writes the list itself, after what is being written now.
    writer_.drop(DiskWriter::List);
    writeSettings();
    // Returns only when the last settings write has ended, whether it worked or not.
    writer_.waitIdle();
    // From here on the hiding of windows and the stopping of the song can no longer start a timer
    // and replace the state just saved.
    closed_ = true;
    for (const Window& w : windows_)
        if (w.widget)
            w.widget->removeEventFilter(this);
}

} // namespace orlix
