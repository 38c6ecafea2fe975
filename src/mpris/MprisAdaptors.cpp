/*
 * Puts an Mpris object on D-Bus through adaptors that are its child objects. The root and player
 * adaptors hold no state of their own and pass calls and property reads to Mpris. The properties
 * adaptor answers Get, GetAll and Set by searching its sibling adaptors' meta-objects, so a
 * property declared there with Q_PROPERTY is served without further code here. A Set goes through
 * the type check and MprisPlayerAdaptor::refusal before a setter runs. Refusals go out as error
 * replies on the connection that Mpris::registerOn stored.
 */
#include "mpris/MprisAdaptors.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QMetaProperty>
#include <cmath>

#include "mpris/Mpris.h"

namespace orlix {

MprisRootAdaptor::MprisRootAdaptor(QObject* object, Mpris* mpris) : QDBusAbstractAdaptor(object), mpris_(mpris) {}

void MprisRootAdaptor::Quit() { mpris_->quit(); }
void MprisRootAdaptor::Raise() { mpris_->raise(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* object, Mpris* mpris) : QDBusAbstractAdaptor(object), mpris_(mpris)
{
    // Passed on by hand because the two signals differ in name; the value is already in
    // microseconds.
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
    // Mpris compares this text with the id of the song opened last, so a request meant for an
    // earlier song moves nothing.
    mpris_->setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message)
{
    const QString refusal = mpris_->openUri(Uri);
    if (refusal.isEmpty())
        return;
    // Keeps Qt from sending its own empty reply when the slot returns; without it the caller would
    // be answered twice. When the song is taken, the early return leaves that ordinary reply to
    // Qt.
    message.setDelayedReply(true);
    mpris_->bus().send(message.createErrorReply(QDBusError::InvalidArgs, refusal));
}

// Set calls this after matching the type, so the conversions below change nothing. A Volume out of
// range is not refused: levelForVolume turns 1.7 into level 100 and -0.5 into level 0.
QString MprisPlayerAdaptor::refusal(const QByteArray& property, const QVariant& value) const
{
    // Mpris::setLoopStatus ignores other words, so without this check the caller would be told of
    // success while nothing changed.
    if (property == "LoopStatus") {
        const QString s = value.toString();
        if (s != QLatin1String("None") && s != QLatin1String("Track") && s != QLatin1String("Playlist"))
            return QStringLiteral("LoopStatus is None, Track or Playlist, not \"%1\"").arg(s);
    } else if (property == "Volume" && std::isnan(value.toDouble())) {
        return QStringLiteral("Volume is a number from 0 to 1");
    } else if (property == "Rate" && value.toDouble() != rate()) {
        // setRate does nothing, so another rate has to be turned down here.
        return QStringLiteral("Rate is 1.0 only: this player plays at one speed");
    }
    return {};
}

// ------------------------------------------------------- properties -----

namespace {
const char* interfaceOf(const QObject* adaptor)
{
    const QMetaObject* mo = adaptor->metaObject();
    return mo->classInfo(mo->indexOfClassInfo("D-Bus Interface")).value();
}

// The property an adaptor class declares itself (not QObject's objectName).
QMetaProperty declared(const QObject* adaptor, const QByteArray& name)
{
    // The lookup also finds inherited properties, whose indexes come before the class's own. An
    // unknown name gives -1, which fails the same test and yields an invalid QMetaProperty.
    const QMetaObject* mo = adaptor->metaObject();
    const int i = mo->indexOfProperty(name.constData());
    return i >= QDBusAbstractAdaptor::staticMetaObject.propertyCount() ? mo->property(i) : QMetaProperty();
}

// The D-Bus type of what came in, for the refusal.
QString signatureOf(const QVariant& v)
{
    // A container or structure can arrive still packed in a QDBusArgument, which knows its own
    // signature.
    if (v.metaType() == QMetaType::fromType<QDBusArgument>())
        return qvariant_cast<QDBusArgument>(v).currentSignature();
    const char* s = QDBusMetaType::typeToSignature(v.metaType());
    return s ? QString::fromLatin1(s) : QStringLiteral("?");
}
} // namespace

MprisPropertiesAdaptor::MprisPropertiesAdaptor(QObject* object, Mpris* mpris)
    : QDBusAbstractAdaptor(object), mpris_(mpris)
{
}

// The adaptor for the interface named; with none named, the first that has
// the property.
QDBusAbstractAdaptor* MprisPropertiesAdaptor::serving(const QString& interface, const QByteArray& property) const
{
    // The parent is the Mpris object that created the adaptors. This adaptor passes over itself,
    // so its own interface counts as unknown.
    for (QObject* child : parent()->children()) {
        auto* adaptor = qobject_cast<QDBusAbstractAdaptor*>(child);
        if (!adaptor || adaptor == this)
            continue;
        // A named interface matches even when it lacks the property, which lets callers tell an
        // unknown property from an unknown interface.
        if (interface.isEmpty() ? declared(adaptor, property).isValid()
                                : interface == QLatin1String(interfaceOf(adaptor)))
            return adaptor;
    }
    return nullptr;
}

void MprisPropertiesAdaptor::refuse(const QDBusMessage& message, QDBusError::ErrorType error,
                                    const QString& text) const
{
    // With the reply marked as delayed, whatever the calling slot then returns is not sent.
    message.setDelayedReply(true);
    mpris_->bus().send(message.createErrorReply(error, text));
}

QDBusVariant MprisPropertiesAdaptor::Get(const QString& interface_name, const QString& property_name,
                                         const QDBusMessage& message)
{
    const QByteArray name = property_name.toUtf8();
    QDBusAbstractAdaptor* adaptor = serving(interface_name, name);
    const QMetaProperty p = adaptor ? declared(adaptor, name) : QMetaProperty();
    // With no interface named, a failed search falls through to the unknown property error.
    if (!adaptor && !interface_name.isEmpty())
        refuse(message, QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interface_name));
    else if (!p.isValid())
        refuse(message, QDBusError::UnknownProperty, QStringLiteral("no property %1 here").arg(property_name));
    else
        return QDBusVariant(p.read(adaptor));
    return {};
}

QVariantMap MprisPropertiesAdaptor::GetAll(const QString& interface_name, const QDBusMessage& message)
{
    QVariantMap all;
    bool found = false;
    for (QObject* child : parent()->children()) {
        auto* adaptor = qobject_cast<QDBusAbstractAdaptor*>(child);
        if (!adaptor || adaptor == this
            || (!interface_name.isEmpty() && interface_name != QLatin1String(interfaceOf(adaptor))))
            continue;
        found = true;
        const QMetaObject* mo = adaptor->metaObject();
        // Starts after the inherited properties, so objectName stays out of the answer.
        for (int i = QDBusAbstractAdaptor::staticMetaObject.propertyCount(); i < mo->propertyCount(); ++i)
            all.insert(QString::fromLatin1(mo->property(i).name()), mo->property(i).read(adaptor));
    }
    // An empty name asks for both interfaces merged and is not an error.
    if (!found && !interface_name.isEmpty())
        refuse(message, QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interface_name));
    return all;
}

// The checks run from interface to property, access, type and value; the first to fail returns
// before the write, so nothing changes.
void MprisPropertiesAdaptor::Set(const QString& interface_name, const QString& property_name,
                                 const QDBusVariant& value, const QDBusMessage& message)
{
    const QByteArray name = property_name.toUtf8();
    QDBusAbstractAdaptor* adaptor = serving(interface_name, name);
    const QMetaProperty p = adaptor ? declared(adaptor, name) : QMetaProperty();
    const QVariant v = value.variant();
    if (!adaptor && !interface_name.isEmpty())
        return refuse(message, QDBusError::UnknownInterface, QStringLiteral("no interface %1 here").arg(interface_name));
    if (!p.isValid())
        return refuse(message, QDBusError::UnknownProperty, QStringLiteral("no property %1 here").arg(property_name));
    if (!p.isWritable())
        return refuse(message, QDBusError::PropertyReadOnly, QStringLiteral("%1 is read-only").arg(property_name));
    // Checked before it is used: Qt would convert it as it could.
    if (v.metaType() != p.metaType())
        return refuse(message, QDBusError::InvalidArgs,
                      QStringLiteral("%1 takes a value of type %2, not %3")
                          .arg(property_name, QString::fromLatin1(QDBusMetaType::typeToSignature(p.metaType())),
                               signatureOf(v)));
    // The root adaptor's properties are all read-only, so a Set on them has already been refused
    // above.
    if (auto* player = qobject_cast<MprisPlayerAdaptor*>(adaptor)) {
        const QString why = player->refusal(name, v);
        if (!why.isEmpty())
            return refuse(message, QDBusError::InvalidArgs, why);
    }
    // Runs the property's setter. PropertiesChanged is not sent here: it follows from
    // Mpris::announce once the core reports a change.
    p.write(adaptor, v);
}

}  // namespace orlix
