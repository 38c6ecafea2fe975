#pragma once
#include "adding/MediaKinds.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantMap>

namespace orlix {

class Mpris;

// org.mpris.MediaPlayer2: the program itself.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    // object becomes the parent and so deletes the adaptor; Qt looks for adaptors among the
    // children of the object registered on the bus.
    MprisRootAdaptor(QObject* object, Mpris* mpris);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QStringLiteral("Orlix"); }
    // the menu entry's name, org.orlix.orlix.desktop, without ".desktop"
    QString desktopEntry() const { return QStringLiteral("org.orlix.orlix"); }
    QStringList supportedUriSchemes() const { return adding::mediaUriSchemes(); }
    QStringList supportedMimeTypes() const { return adding::mediaMimeTypes(); }

public slots:
    void Quit();
    void Raise();

private:
    Mpris* mpris_;
};

// org.mpris.MediaPlayer2.Player: the transport, position and volume.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ rate WRITE setRate)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(double Volume READ volume WRITE setVolume)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool Shuffle READ shuffle WRITE setShuffle)
    Q_PROPERTY(QString LoopStatus READ loopStatus WRITE setLoopStatus)
    Q_PROPERTY(double MinimumRate READ rate)
    Q_PROPERTY(double MaximumRate READ rate)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ yes)
    Q_PROPERTY(bool CanControl READ yes)
public:
    MprisPlayerAdaptor(QObject* object, Mpris* mpris);

    QString playbackStatus() const;
    double rate() const { return 1.0; }
    void setRate(double) {}   // one speed only: Minimum and MaximumRate are 1.0
    QVariantMap metadata() const;
    double volume() const;
    void setVolume(double v);
    qlonglong position() const;
    bool shuffle() const;
    void setShuffle(bool on);
    QString loopStatus() const;
    void setLoopStatus(const QString& status);
    // Backs the Can properties of this interface, which therefore stay true whatever the transport
    // is doing.
    bool yes() const { return true; }

public slots:
    void Play();
    void Pause();
    void PlayPause();
    void Stop();
    void Next();
    void Previous();
    void Seek(qlonglong Offset);
    void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position);
    // Qt fills in the trailing QDBusMessage itself, so on the bus the method takes only Uri. The
    // slot needs it to answer with an error.
    void OpenUri(const QString& Uri, const QDBusMessage& message);

public:
    // Why a value of the property's own type cannot be taken; empty when it can.
    QString refusal(const QByteArray& property, const QVariant& value) const;

signals:
    void Seeked(qlonglong Position);

private:
    Mpris* mpris_;
};

// org.freedesktop.DBus.Properties of the two interfaces above, answered here
// in place of Qt's own, which converts a value of another type as it can
// ('yes' becomes true, 42 becomes "42") or answers InternalError. A Set
// whose value is not of the property's type, or is one it cannot take, is
// refused with InvalidArgs and changes nothing.
class MprisPropertiesAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus.Properties")
    Q_CLASSINFO("D-Bus Introspection", "")   // Qt lists the standard interface itself
public:
    MprisPropertiesAdaptor(QObject* object, Mpris* mpris);

public slots:
    QDBusVariant Get(const QString& interface_name, const QString& property_name, const QDBusMessage& message);
    QVariantMap GetAll(const QString& interface_name, const QDBusMessage& message);
    void Set(const QString& interface_name, const QString& property_name, const QDBusVariant& value,
             const QDBusMessage& message);

private:
    QDBusAbstractAdaptor* serving(const QString& interface, const QByteArray& property) const;
    void refuse(const QDBusMessage& message, QDBusError::ErrorType error, const QString& text) const;

    Mpris* mpris_;
};

}  // namespace orlix
