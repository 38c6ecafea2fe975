#include "mpris/Mpris.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdio>

#include "engine/XaudioPlayer.h"
#include "mpris/MprisAdaptors.h"
#include "widgets/TSlideBar.h"
#include "widgets/TTrackBar.h"

namespace orlix {

namespace {
constexpr const char* kPlayerIface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
}  // namespace

Mpris::Mpris(Transport* transport, TXaudioPlayer* engine, TSlideBar* masterVolume, TTrackBar* seekBar,
             MprisHooks hooks, QObject* parent)
    : QObject(parent), transport_(transport), engine_(engine), volume_(masterVolume), hooks_(std::move(hooks)),
      trackId_(QString::fromLatin1(kNoTrack))
{
    new MprisRootAdaptor(this, this);
    player_ = new MprisPlayerAdaptor(this, this);
    state_ = transport_->state();
    since_.start();
    connect(transport_, &Transport::stateChanged, this, &Mpris::onStateChanged);
    connect(transport_, &Transport::songOpened, this, &Mpris::onSongOpened);
    connect(engine_, &TXaudioPlayer::OnNotifyInputTimecode, this, &Mpris::onTimecode);
    connect(engine_, &TXaudioPlayer::OnNotifyInputDuration, this, &Mpris::onDuration);
    if (seekBar)   // only the user's moves: each is a seek
        connect(seekBar, &TTrackBar::OnChange, this, [this] { seekPending_ = true; });
    if (volume_) {
        lastVolume_ = volume_->position();
        connect(volume_, &TSlideBar::OnChange, this, [this] {
            if (volume_->position() != lastVolume_) {
                lastVolume_ = volume_->position();
                announce("Volume");
            }
        });
    }
    if (!transport_->openedPath().isEmpty())
        takeSong(transport_->openedPath());
}

Mpris::~Mpris()
{
    if (!service_.isEmpty()) {
        bus_.unregisterObject(QString::fromLatin1(kPath));
        bus_.unregisterService(service_);
    }
}

bool Mpris::registerOn(QDBusConnection bus)
{
    if (!bus.isConnected())
        return false;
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
    case PlayState::Playing: return QStringLiteral("Playing");
    case PlayState::Paused: return QStringLiteral("Paused");
    case PlayState::Stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap Mpris::metadata() const
{
    QVariantMap m;
    m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId_)));
    if (path_.isEmpty())
        return m;
    if (lengthUs_ > 0)
        m.insert(QStringLiteral("mpris:length"), qlonglong(lengthUs_));
    m.insert(QStringLiteral("xesam:title"), tags_.title);
    if (!tags_.artist.isEmpty())
        m.insert(QStringLiteral("xesam:artist"), QStringList{tags_.artist});
    if (!tags_.album.isEmpty())
        m.insert(QStringLiteral("xesam:album"), tags_.album);
    // The path's own bytes, percent-encoded, so a name that is not UTF-8 survives.
    m.insert(QStringLiteral("xesam:url"),
             QString::fromLatin1("file://" + path_.toPercentEncoding("/")));
    return m;
}

qint64 Mpris::positionUs() const
{
    qint64 us = baseUs_;
    if (state_ == PlayState::Playing)
        us += since_.nsecsElapsed() / 1000;
    if (lengthUs_ > 0)
        us = qMin(us, lengthUs_);
    return qMax<qint64>(0, us);
}

// Level L plays at 10^((L - 100) / 40) of full amplitude; the volume v
// asks for v^3 of it: L = 100 + 120 log10 v.
int Mpris::levelForVolume(double v)
{
    if (!(v > 0))
        return 0;
    return int(std::clamp<long>(std::lround(100.0 + 120.0 * std::log10(std::min(v, 1.0))), 0, 100));
}

double Mpris::volumeForLevel(int level)
{
    if (level <= 0)
        return 0.0;
    return std::pow(10.0, (std::min(level, 100) - 100) / 120.0);
}

double Mpris::volume() const
{
    if (hooks_.muted && hooks_.muted())
        return 0.0;
    return volume_ ? volumeForLevel(volume_->position()) : 1.0;
}

void Mpris::muteChanged()
{
    announce("Volume");
}

void Mpris::setVolume(double v)
{
    if (!volume_ || std::isnan(v))
        return;
    // Through the slider, so the mixer, its read-out and the engine follow.
    volume_->setPosition(levelForVolume(v));
}

// ----------------------------------------------------------- methods ----

void Mpris::play()
{
    if (transport_->state() == PlayState::Paused)
        transport_->Pause();   // the pause button resumes
    else if (transport_->state() == PlayState::Stopped)
        transport_->Play();
}

void Mpris::pause()
{
    if (transport_->state() == PlayState::Playing)
        transport_->Pause();
}

void Mpris::playPause()
{
    if (transport_->state() == PlayState::Stopped)
        transport_->Play();
    else
        transport_->Pause();
}

void Mpris::stop() { transport_->Stop(); }
void Mpris::next() { transport_->Step(+1); }
void Mpris::previous() { transport_->Step(-1); }

bool Mpris::songOpen() const
{
    return !path_.isEmpty() && !transport_->openFailed() && lengthUs_ > 0;
}

void Mpris::seek(qint64 offsetUs)
{
    if (!songOpen())
        return;
    const qint64 now = positionUs();
    // Saturating: an offset near the limits must not wrap round.
    const qint64 target = offsetUs > 0 && now > std::numeric_limits<qint64>::max() - offsetUs ? lengthUs_ + 1
                          : offsetUs < 0 && now < std::numeric_limits<qint64>::min() - offsetUs ? 0
                                                                                                 : now + offsetUs;
    if (target > lengthUs_)
        next();   // past the end: as Next
    else
        seekTo(qMax<qint64>(0, target));
}

void Mpris::setPosition(const QString& trackId, qint64 positionUs)
{
    // Only for the song playing now, and only within it.
    if (!songOpen() || trackId != trackId_ || positionUs < 0 || positionUs > lengthUs_)
        return;
    seekTo(positionUs);
}

void Mpris::seekTo(qint64 us)
{
    const qint64 rangeMs = lengthUs_ / 1000;
    if (rangeMs <= 0 || rangeMs > std::numeric_limits<quint32>::max())
        return;
    seekPending_ = true;
    baseUs_ = us;
    since_.restart();
    engine_->InputSeek(quint32(us / 1000), quint32(rangeMs));
}

QString Mpris::openUri(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("file") || !(url.host().isEmpty() || url.host() == "localhost"))
        return QStringLiteral("Only file URIs of local files can be opened: %1").arg(uri);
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

void Mpris::onStateChanged(PlayState s)
{
    if (state_ == PlayState::Playing)
        baseUs_ = positionUs();   // the clock stops moving it
    since_.restart();
    if (s == PlayState::Stopped)
        baseUs_ = 0;   // the next Play starts from the beginning
    if (s == state_)
        return;
    state_ = s;
    announce("PlaybackStatus");
}

void Mpris::takeSong(const QByteArray& path)
{
    path_ = path;
    tags_ = ReadSongTags(path);
    lengthUs_ = tags_.lengthMs * 1000;
    trackId_ = QStringLiteral("/org/orlix/track/%1").arg(++tracks_);
    baseUs_ = 0;
    since_.restart();
}

void Mpris::onSongOpened(const QByteArray& path)
{
    takeSong(path);
    seekPending_ = true;   // a new song is a jump to its start
    announce("Metadata");
}

void Mpris::onTimecode(quint8 h, quint8 m, quint8 s, quint8 hundredths)
{
    const qint64 expected = positionUs();
    baseUs_ = ((qint64(h) * 3600 + m * 60 + s) * 100 + hundredths) * 10000;
    since_.restart();
    // A report far from where the clock had got to is a jump made elsewhere
    // (the player's arrow keys, say); the seek bar and our own seeks are
    // known beforehand, whatever their size.
    constexpr qint64 kJumpUs = 1500000;
    if (seekPending_ || qAbs(baseUs_ - expected) > kJumpUs) {
        seekPending_ = false;
        emit seeked(positionUs());
    }
}

void Mpris::onDuration(quint32 seconds)
{
    // The tag's length is finer; the engine's is there when the file gave none.
    if (lengthUs_ > 0 || seconds == 0 || path_.isEmpty())
        return;
    lengthUs_ = qint64(seconds) * 1000000;
    announce("Metadata");
}

void Mpris::announce(const char* property)
{
    changed_.insert(QString::fromLatin1(property));
    if (!flushPosted_) {
        flushPosted_ = true;
        QMetaObject::invokeMethod(this, &Mpris::flush, Qt::QueuedConnection);
    }
}

void Mpris::flush()
{
    flushPosted_ = false;
    if (service_.isEmpty() || changed_.isEmpty()) {
        changed_.clear();
        return;
    }
    QVariantMap values;
    for (const QString& name : std::as_const(changed_)) {
        if (name == QLatin1String("PlaybackStatus"))
            values.insert(name, playbackStatus());
        else if (name == QLatin1String("Metadata"))
            values.insert(name, metadata());
        else if (name == QLatin1String("Volume"))
            values.insert(name, volume());
    }
    changed_.clear();
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QString::fromLatin1(kPlayerIface) << values << QStringList();
    bus_.send(signal);
}

}  // namespace orlix
