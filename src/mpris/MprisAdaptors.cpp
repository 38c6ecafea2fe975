/*
 * Passes the calls and property reads that arrive over D-Bus on to one Mpris object and keeps no
 * player state itself, so a client sees what Mpris reports at that moment. Two things go beyond
 * plain forwarding: the seeked signal of Mpris goes out again as Seeked, and a refused OpenUri
 * becomes a D-Bus error.
 */
#include "mpris/MprisAdaptors.h"

#include <QDBusConnection>

#include "mpris/Mpris.h"

namespace orlix {

MprisRootAdaptor::MprisRootAdaptor(QObject* object, Mpris* mpris) : QDBusAbstractAdaptor(object), mpris_(mpris) {}

void MprisRootAdaptor::Quit() { mpris_->quit(); }
void MprisRootAdaptor::Raise() { mpris_->raise(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, Mpris* mpris) : QDBusAbstractAdaptor(object), mpris_(mpris)
{
    // With the adaptor as context, Qt drops the connection when it is destroyed, so the lambda
    // cannot run on a dead object.
    connect(mpris, &Mpris::seeked, this, [this](qint64 us) { emit Seeked(us); });
}

QString MprisPlayerAdaptor::playbackStatus() const { return mpris_->playbackStatus(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return mpris_->metadata(); }
double MprisPlayerAdaptor::volume() const { return mpris_->volume(); }
void MprisPlayerAdaptor::setVolume(double v) { mpris_->setVolume(v); }
qlonglong MprisPlayerAdaptor::position() const { return mpris_->positionUs(); }
bool MprisPlayerAdaptor::shuffle() const { return mpris_->shuffle(); }
void MprisPlayerAdaptor::setShuffle(bool on) { mpris_->setShuffle(on); }
QString MprisPlayerAdaptor::loopStatus() const { return mpris_->loopStatus(); }
void MprisPlayerAdaptor::setLoopStatus(const QString& status) { mpris_->setLoopStatus(status); }

void MprisPlayerAdaptor::Play() { mpris_->play(); }
void MprisPlayerAdaptor::Pause() { mpris_->pause(); }
void MprisPlayerAdaptor::PlayPause() { mpris_->playPause(); }
void MprisPlayerAdaptor::Stop() { mpris_->stop(); }
void MprisPlayerAdaptor::Next() { mpris_->next(); }
void MprisPlayerAdaptor::Previous() { mpris_->previous(); }
void MprisPlayerAdaptor::Seek(qlonglong Offset) { mpris_->seek(Offset); }

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    mpris_->setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message)
{
    const QString refusal = mpris_->openUri(Uri);
    if (refusal.isEmpty())
        return;
    // Without the delayed reply Qt would also answer with success once the slot returns; this way
    // the error is the only reply. An accepted song leaves above and gets that automatic answer.
    message.setDelayedReply(true);
    mpris_->bus().send(message.createErrorReply(QDBusError::InvalidArgs, refusal));
}

}  // namespace orlix
