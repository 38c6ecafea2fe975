#include "mpris/Mpris.h"

#include "cue/SheetFile.h"
#include "files/Where.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Volume.h"
#include "engine/XaudioPlayer.h"
#include "files/Where.h"
#include "files/RegularFile.h"
#include "mpris/MprisAdaptors.h"
#include "tags/CoverArt.h"

Q_LOGGING_CATEGORY(lcMprisCover, "orlix.mpris")

namespace orlix {

namespace {
constexpr const char* kPlayerIface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
constexpr int kOpenGraceMs = 300;
}  // namespace

Mpris::Mpris(Player* core, MprisHooks hooks, QObject* parent)
    : QObject(parent), core_(core), transport_(core->transport()), hooks_(std::move(hooks)),
      trackId_(QString::fromLatin1(kNoTrack))
{
    new MprisRootAdaptor(this, this);
    player_ = new MprisPlayerAdaptor(this, this);
    new MprisPropertiesAdaptor(this, this);
    connect(transport_, &Transport::stateChanged, this, &Mpris::statusMoved);
    connect(core_, &Player::songChanged, this, &Mpris::onSongChanged);
    // Opened when the engine reports the song's length, or that it failed.
    connect(transport_, &Transport::songOpened, this, &Mpris::onSongOpened);
    // the cover goes by the file alone: looked for as soon as it opens
    connect(transport_, &Transport::songOpened, this, &Mpris::readCover);
    TXaudioPlayer* engine = transport_->engine();
    connect(engine, &TXaudioPlayer::OnNotifyInputDuration, this, &Mpris::openDone);
    connect(engine, &TXaudioPlayer::OnNotifyInputLength, this, &Mpris::openDone);
    // A station has no length: it is open once its sound starts.
    connect(engine, &TXaudioPlayer::OnNotifyStreamNews, this, [this](const QString&, const QString&, quint32, int buffering) {
        if (buffering < 0 && core_->songIsStream())
            openDone();
    });
    connect(engine, &TXaudioPlayer::OnNotifyInputError, this, [this](const QByteArray& path) {
        if (path == transport_->openedPath())   // not one passed over since
            openDone();
    });
    openWatch_.setSingleShot(true);
    openWatch_.setInterval(kOpenGraceMs);
    connect(&openWatch_, &QTimer::timeout, this, [this] {
        openingLong_ = opening_;
        statusMoved();
    });
    // A song opened before we were made (the one the session resumes)
    // that has no length yet is still being opened.
    if (!transport_->openedPath().isEmpty() && !transport_->openFailed() && lengthUs() <= 0)
        onSongOpened();
    status_ = playbackStatus();
    connect(core_->position(), &Position::seeked, this, [this](qint64 ms) { emit seeked(ms * 1000); });
    connect(core_->position(), &Position::lengthChanged, this, [this] { announce("Metadata"); });
    lastVolume_ = qRound(volume() * 1e6);
    auto volumeMoved = [this] {
        const int now = qRound(volume() * 1e6);
        if (now != lastVolume_) {
            lastVolume_ = now;
            announce("Volume");
        }
    };
    connect(core_->volume(), &Volume::levelChanged, this, volumeMoved);
    connect(core_->volume(), &Volume::mutedChanged, this, volumeMoved);
    connect(core_->playlist(), &Playlist::shuffleChanged, this, [this] { announce("Shuffle"); });
    connect(core_->playlist(), &Playlist::repeatChanged, this, [this] { announce("LoopStatus"); });
    if (!transport_->openedPath().isEmpty())
        trackId_ = QStringLiteral("/org/orlix/track/%1").arg(++tracks_);
}

Mpris::~Mpris()
{
    // service_ is set only once both object and name are registered, so a non-empty name means
    // there are both to give back.
    if (!service_.isEmpty()) {
        bus_.unregisterObject(QString::fromLatin1(kPath));
        bus_.unregisterService(service_);
    }
}

bool Mpris::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
    // The object goes up before the name, so a client that sees the name appear can already reach
    // it. If no name can be had, the object is withdrawn again.
    if (!bus.registerObject(QString::fromLatin1(kPath), this))
        return false;
    // A second player on the same desktop takes a name of its own, as MPRIS asks.
    QString name = QString::fromLatin1(kService);
    if (!bus.registerService(name)) {
        name += QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
        if (!bus.registerService(name)) {
            bus.unregisterObject(QString::fromLatin1(kPath));
            return false;
        }
    }
    bus_ = bus;
    service_ = name;
    return true;
}

// ------------------------------------------------------------- state ----

QString Mpris::playbackStatus() const
{
    switch (transport_->state()) {
    case PlayState::Playing:
        return openingLong_ ? QStringLiteral("Stopped") : QStringLiteral("Playing");
    case PlayState::Paused: return QStringLiteral("Paused");
    case PlayState::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap Mpris::metadata() const
{
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId_)));
    const QByteArray path = transport_->openedPath();
    if (path.isEmpty())
        return m;
    const SongTags& tags = core_->song();
    if (lengthUs() > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(lengthUs()));
    m.insert(QStringLiteral("xesam:title"), tags.title);
    if (!tags.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{tags.artist});
    if (!tags.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), tags.album);
    if (tags.track > 0)
        m.insert(QStringLiteral("xesam:trackNumber"), tags.track);
    // A tag knows the year only; xesam wants a whole date and time.
    if (tags.year > 0)
        m.insert(QStringLiteral("xesam:contentCreated"),
                 QStringLiteral("%1-01-01T00:00:00Z").arg(tags.year, 4, 10, QLatin1Char('0')));
    // The path's own bytes, percent-encoded, so a name that is not UTF-8
    // survives; a station's address as it is; a track of a sheet: the
    // sheet's (or the FLAC file's) own URL; a path longer than a file's can
    // be names no file.
    if (core_->songIsStream()) {
        m.insert(QStringLiteral("xesam:url"), QString::fromUtf8(path));
    } else {
        std::string sheet;
        const QByteArray file = splitTrackWhere(std::string_view(path.constData(), size_t(path.size())), &sheet, nullptr)
            ? QByteArray::fromStdString(sheet)
            : path;
        if (std::size_t(file.size()) <= kLongestPath)
            m.insert(QStringLiteral("xesam:url"), QString::fromLatin1("file://" + file.toPercentEncoding("/")));
    }
    if (!artPath_.isEmpty())
        m.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(artPath_).toString(QUrl::FullyEncoded));
    return m;
}

qint64 Mpris::positionUs() const
{
    return core_->position()->positionMs() * 1000;
}

qint64 Mpris::lengthUs() const
{
    return core_->position()->lengthMs() * 1000;
}

// Level L plays at 10^((L - 100) / 40) of full amplitude; the volume v
// asks for v^3 of it: L = 100 + 120 log10 v.
int Mpris::levelForVolume(double v)
{
    // Written as a negation so that NaN also ends here, along with zero and negative values, for
    // which the logarithm has no use.
    if (!(v > 0))
        return 0;
    // 0.5 gives 100 - 36.1, rounded to level 64. 0.1 gives -20, which is held at 0.
    return int(std::clamp<long>(std::lround(100.0 + 120.0 * std::log10(std::min(v, 1.0))), 0, 100));
}

double Mpris::volumeForLevel(int level)
{
    // Level 0 is silence and needs its own case: the formula would give about 0.147. Level 64
    // gives 0.501, close to the 0.5 that leads to it.
    if (level <= 0)
        return 0.0;
    return std::pow(10.0, (std::min(level, 100) - 100) / 120.0);
}

bool Mpris::shuffle() const { return core_->playlist()->shuffle(); }
void Mpris::setShuffle(bool on) { core_->playlist()->setShuffle(on); }

QString Mpris::loopStatus() const
{
    switch (core_->playlist()->repeat()) {
    case Repeat::All: return QStringLiteral("Playlist");
    case Repeat::One: return QStringLiteral("Track");
    default: return QStringLiteral("None");
    }
}

void Mpris::setLoopStatus(const QString& status)
{
    // An unknown status matches no branch and leaves the repeat mode as it is.
    if (status == QLatin1String("None"))
        core_->playlist()->setRepeat(Repeat::Off);
    else if (status == QLatin1String("Track"))
        core_->playlist()->setRepeat(Repeat::One);
    else if (status == QLatin1String("Playlist"))
        core_->playlist()->setRepeat(Repeat::All);
}

double Mpris::volume() const
{
    const Volume* volume = core_->volume();
    return volume->muted() ? 0.0 : volumeForLevel(volume->level(Volume::Master));
}

void Mpris::setVolume(double v)
{
    // Without this test NaN would become level 0 and silence the player.
    if (std::isnan(v))
        return;
    core_->volume()->setLevel(Volume::Master, levelForVolume(v));
}

// ----------------------------------------------------------- methods ----

void Mpris::play()
{
    // Pause() toggles, so it is used only to leave the paused state. While a song plays, nothing
    // happens.
    if (transport_->state() == PlayState::Paused)
        transport_->Pause();   // the pause button resumes
    else if (transport_->state() == PlayState::Stopped)
        transport_->Play();
}

void Mpris::pause()
{
    // Calling Pause() on a paused song would resume it, hence the test for Playing.
    if (transport_->state() == PlayState::Playing)
        transport_->Pause();
}

void Mpris::playPause() { transport_->PlayPause(); }

void Mpris::stop() { transport_->Stop(); }
void Mpris::next() { transport_->Step(+1); }
void Mpris::previous() { transport_->Step(-1); }

// Seeking needs a known length as well as an open song, because targets are measured against it.
bool Mpris::songOpen() const
{
    return !transport_->openedPath().isEmpty() && !transport_->openFailed() && lengthUs() > 0;
}

void Mpris::seek(qint64 offsetUs)
{
    if (!songOpen())
        return;
    // The limits are tested by subtraction before anything is added. A sum that would overflow
    // becomes one past the length, which counts as beyond the end; one that would underflow
    // becomes 0.
    const qint64 now = positionUs();
    // Saturating: an offset near the limits must not wrap round.
    const qint64 target = offsetUs > 0 && now > std::numeric_limits<qint64>::max() - offsetUs ? lengthUs() + 1
                          : offsetUs < 0 && now < std::numeric_limits<qint64>::min() - offsetUs ? 0
                                                                                                 : now + offsetUs;
    // Landing exactly on the end is still a seek. In a 200 s song at 190 s, +15 s steps to the
    // next song, while -200 s gives -10 s and is held at 0.
    if (target > lengthUs())
        next();   // past the end: as Next
    else
        core_->position()->seekTo(qMax<qint64>(0, target) / 1000);
}

// A request that names an earlier song is ignored, as each song change brings a new track id.
void Mpris::setPosition(const QString& trackId, qint64 positionUs)
{
    // Only for the song playing now, and only within it.
    if (!songOpen() || trackId != trackId_ || positionUs < 0 || positionUs > lengthUs())
        return;
    core_->position()->seekTo(positionUs / 1000);
}

QString Mpris::openUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (isStream(uri.toStdString())) {
        // A station's address as it was given; the same checks as the command line's.
        const QString refusal = hooks_.appendAndPlay ? hooks_.appendAndPlay(uri.toUtf8()) : QString();
        return refusal.isEmpty() ? QString() : QStringLiteral("Cannot open %1: %2").arg(uri, refusal);
    }
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !(url.host().isEmpty() || url.host() == "localhost"))
        return QStringLiteral("Only file URIs of local files and http(s) addresses can be opened: %1").arg(uri);
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString refusal = hooks_.appendAndPlay ? hooks_.appendAndPlay(path) : QString();
    return refusal.isEmpty() ? QString() : QStringLiteral("Cannot open %1: %2").arg(uri, refusal);
}

void Mpris::quit()
{
    if (hooks_.quit)
        QTimer::singleShot(0, this, hooks_.quit);   // after the reply has gone out
}

void Mpris::raise()
{
    if (hooks_.raise)
        hooks_.raise();
}

// ---------------------------------------------------------- reports -----

void Mpris::statusMoved()
{
    const QString now = playbackStatus();
    if (now == status_)
        return;
    status_ = now;
    announce("PlaybackStatus");
}

// Each opening of an entry is a track of its own; its facts may come later
// (songChanged) and change only what is said of it.
void Mpris::onSongOpened()
{
    trackId_ = QStringLiteral("/org/orlix/track/%1").arg(++tracks_);
    announce("Metadata");
    opening_ = true;
    openWatch_.start();
}

void Mpris::openDone()
{
    if (!opening_)
        return;
    opening_ = openingLong_ = false;
    openWatch_.stop();
    statusMoved();
}

void Mpris::onSongChanged() { announce("Metadata"); }

void Mpris::readCover()
{
    artPath_.clear();
    artFor_ = transport_->openedPath();
    if (artFor_.isEmpty() || core_->songIsStream())
        return;   // a station has no file to look beside
    covers_.setMaxThreadCount(1);
    QPointer<Mpris> self(this);
    covers_.start([self, path = artFor_, cache = defaultCoverCache()] {
        QString why;
        const QString kept = coverFor(pictureSource(path), cache, &why);   // a track: its image's
        // back on the GUI thread, for the song still open only
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, kept, why] {
                if (!self || self->artFor_ != path)
                    return;
                if (kept.isEmpty() && why != QLatin1String("no cover"))
                    qCWarning(lcMprisCover, "no cover shown for %s: %s", path.constData(), qPrintable(why));
                self->artPath_ = kept;
                if (!kept.isEmpty())
                    self->announce("Metadata");
            },
            Qt::QueuedConnection);
    });
}

void Mpris::announce(const char* property)
{
    changed_.insert(QString::fromLatin1(property));
    // One flush is queued however many changes arrive before the event loop runs it, and the set
    // drops repeated names.
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(this, &Mpris::flush, Qt::QueuedConnection);
    }
}

void Mpris::flush()
{
    // Cleared first, so that a later change can queue a flush of its own.
    flushPosted_ = false;
    if (service_.isEmpty() || changed_.isEmpty()) {
        changed_.clear();
        return;
    }
    QVariantMap values;
    // Values are read now, not when the change was announced, so the message carries the latest
    // state.
    for (const QString& name : std::as_const(changed_)) {
        if (name == QLatin1String("PlaybackStatus"))
            values.insert(name, playbackStatus());
        else if (name == QLatin1String("Metadata"))
            values.insert(name, metadata());
        else if (name == QLatin1String("Volume"))
            values.insert(name, volume());
        else if (name == QLatin1String("Shuffle"))
            values.insert(name, shuffle());
        else if (name == QLatin1String("LoopStatus"))
            values.insert(name, loopStatus());
    }
    changed_.clear();
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The last list names properties that changed without a value; it is empty because the values
    // are sent along.
    signal << QString::fromLatin1(kPlayerIface) << values << QStringList();
    bus_.send(signal);
}

}  // namespace orlix
