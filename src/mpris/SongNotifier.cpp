#include "mpris/SongNotifier.h"

#include "core/Player.h"
#include "core/Transport.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotify, "orlix.notify")

namespace orlix {

namespace {
// The body is markup to some servers: a tag's "<" or "&" is shown as it is.
QString plain(const QString& text) { return text.toHtmlEscaped(); }
} // namespace

SongNotifier::SongNotifier(Player* core, const QDBusConnection& bus, std::function<bool()> windowActive,
                           QObject* parent)
    : QObject(parent), core_(core), bus_(bus), windowActive_(std::move(windowActive)),
      startPath_(core->transport()->openedPath())
{
    connect(core_, &Player::songChanged, this, &SongNotifier::songChanged);
    // the song open at start-up, beside the window just shown, is not told
    connect(core_->transport(), &Transport::songOpened, this, [this] { openedSince_ = true; });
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
    call << QStringLiteral("Orlix") << lastId_ << QStringLiteral("orlix") << song.title
         << lines.join(QLatin1Char('\n')) << QStringList() << hints << int(-1);
    inFlight_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kReplyMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        inFlight_ = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid()) {
            lastId_ = reply.value();
        } else if (!failSaid_) {
            failSaid_ = true;
            qCWarning(lcNotify, "song notifications are not shown: %s", qPrintable(reply.error().message()));
        }
        if (waiting_) {
            waiting_ = false;
            songChanged();
        }
    });
}

} // namespace orlix
