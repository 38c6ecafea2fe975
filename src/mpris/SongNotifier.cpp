/*
 * Turns the core's song changes into D-Bus Notify calls, one outstanding at a time. A song being
 * opened starts a cover lookup on a worker thread, and songChanged() decides whether to speak,
 * holds the notice until the lookup ends or times out, then lets send() build the call. The flags
 * coverWait_ and waiting_ remember a postponed notice, and whichever event clears them calls
 * songChanged() again, so every condition is checked afresh. Apart from the lookup itself, this
 * state is touched on the object's own thread.
 */
#include "mpris/SongNotifier.h"

#include "cue/SheetFile.h"
#include "core/Player.h"
#include "core/Transport.h"
#include "tags/CoverArt.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

#include <utility>

Q_LOGGING_CATEGORY(lcNotify, "orlix.notify")

namespace orlix {

namespace {
// The body is markup to some servers: a tag's "<" or "&" is shown as it is.
QString plain(const QString& text) { return text.toHtmlEscaped(); }
} // namespace

SongNotifier::SongNotifier(Player* core, const QDBusConnection& bus, std::function<bool()> windowActive,
                           QObject* parent)
    : QObject(parent), core_(core), bus_(bus), windowActive_(std::move(windowActive)),
      startPath_(core->transport()->openedPath()), coverCache_(defaultCoverCache())
{
    covers_.setMaxThreadCount(1);
    coverTimeout_.setSingleShot(true);
    coverTimeout_.setInterval(kCoverWaitMs);
    connect(&coverTimeout_, &QTimer::timeout, this, [this] {
        coverKnown_ = true;   // a cover read held up (a slow disk): said without it
        // Clearing coverWait_ here means a lookup that finishes later still stores its picture but
        // does not send the notice a second time.
        if (std::exchange(coverWait_, false))
            songChanged();
    });
    connect(core_, &Player::songChanged, this, &SongNotifier::songChanged);
    // the song open at start-up, beside the window just shown, is not told
    connect(core_->transport(), &Transport::songOpened, this, [this] {
        openedSince_ = true;
        if (enabled_)
            lookForCover();
    });
}

void SongNotifier::lookForCover()
{
    const QByteArray path = core_->transport()->openedPath();
    // songOpened and songChanged both lead here for one song; the second call must not discard a
    // result or restart the lookup.
    if (path == coverFor_)
        return;
    coverFor_ = path;
    coverKnown_ = false;
    cover_.clear();
    coverTimeout_.stop();
    if (path.isEmpty())
        return;
    // The worker only carries this pointer and copies of the path and cache directory; it is
    // dereferenced back on the application's thread, where it reads null if the notifier has gone.
    QPointer<SongNotifier> self(this);
    covers_.start([self, path, cache = coverCache_] {
        QString why;   // said by MPRIS, which looks for the same cover
        const QString kept = coverFor(pictureSource(path), cache, &why);   // a track: its image's
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, kept] {
                // With songs A then B opened quickly, A's result arrives when coverFor_ is already
                // B and is dropped.
                if (!self || self->coverFor_ != path)
                    return;
                self->coverTimeout_.stop();
                self->coverKnown_ = true;
                self->cover_ = kept;
                if (std::exchange(self->coverWait_, false))
                    self->songChanged();
            },
            Qt::QueuedConnection);
    });
}

void SongNotifier::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    emit enabledChanged(on);
}

void SongNotifier::songChanged()
{
    if (!openedSince_ && core_->transport()->openedPath() == startPath_)
        return;   // the start-up song's facts, read after the notifier started
    if (!enabled_ || !bus_.isConnected() || core_->transport()->openedPath().isEmpty()
        || (windowActive_ && windowActive_()))
        return;
    if (inFlight_) {
        waiting_ = true;
        return;
    }
    // Does nothing if songOpened already began the lookup; needed when notices were disabled at
    // that moment.
    lookForCover();
    if (!coverKnown_) {
        coverWait_ = true;
        // Further changes to the same song's facts do not restart the timer, so they cannot push
        // the notice back indefinitely.
        if (!coverTimeout_.isActive())
            coverTimeout_.start();
        return;
    }
    send();
}

void SongNotifier::send()
{
    const SongTags& song = core_->song();
    QStringList lines;
    for (const QString& line : {song.artist, song.album})
        if (!line.isEmpty())
            lines << plain(line);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("/org/freedesktop/Notifications"),
                                                       QStringLiteral("org.freedesktop.Notifications"),
                                                       QStringLiteral("Notify"));
    QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("org.orlix.orlix")},
                      {QStringLiteral("category"), QStringLiteral("x-orlix.song")}};
    if (!cover_.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(cover_).toString());
    // The argument types must match Notify's signature: lastId_ is unsigned, with 0 replacing
    // nothing, and the final -1 leaves the display time to the server.
    call << QStringLiteral("Orlix") << lastId_ << QStringLiteral("orlix") << song.title
         << lines.join(QLatin1Char('\n')) << QStringList() << hints << int(-1);
    inFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReplyMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        // Must be cleared before songChanged() below, which would otherwise just set waiting_
        // again and send nothing.
        inFlight_ = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid()) {
            lastId_ = reply.value();
        } else if (!failSaid_) {
            failSaid_ = true;
            qCWarning(lcNotify, "song notifications are not shown: %s", qPrintable(reply.error().message()));
        }
        // If songs B and C came during A's call, one notice follows, built from the song current
        // now.
        if (waiting_) {
            waiting_ = false;
            songChanged();
        }
    });
}

} // namespace orlix
