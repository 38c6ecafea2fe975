/*
 * Turns a picture's name into pixels for the skin now shown, and swaps that skin. A name is looked
 * up in the PNG bytes in data_.pictures first, then under the skin's root, then among the built-in
 * resources. pixmap() prefers the double-size picture on dense screens, while image() and size()
 * go by the named picture alone. set() replaces data_ before it emits changed(), so a listener
 * that fetches its pictures again gets the new skin.
 */
#include "widgets/Skin.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>

#include "widgets/SkinPicture.h"

Skin& Skin::current() {
    static Skin* skin = new Skin;   // lives as long as the widgets that follow it
    return *skin;
}

// The built-in path comes back unchecked, so a name that no skin has yields a path that fails to
// load.
QString Skin::resourceOf(const QString& picture) const {
    const QString own = data_.root + picture;
    if (data_.root != QLatin1String(":/skins/") && QFile::exists(own)) return own;
    return QStringLiteral(":/skins/") + picture;
}

// Qt gives the highest ratio among the screens, so one dense screen is enough. Before the
// application object exists the answer is false.
bool Skin::fine() {
    return qGuiApp && qGuiApp->devicePixelRatio() >= 1.5;
}

QPixmap Skin::twice(const QString& picture) const {
    const QString name = picture.chopped(4) + QStringLiteral("@2x.png");
    QPixmap out;
    if (data_.pictures.contains(picture)) {
        // Only a skin's own: its 1x picture beside the built-in 2x one
        // would show another skin.
        if (data_.pictures.contains(name)) out = QPixmap::fromImage(image(name));
    } else {
        // The 1x file decides which skin is used and the 2x one is sought beside it, so a skin
        // with only the 1x file gives null here, not the built-in 2x.
        const QString path = resourceOf(picture).chopped(4) + QStringLiteral("@2x.png");
        if (QFile::exists(path)) out = skinPixmap(path);
    }
    out.setDevicePixelRatio(2);
    return out;
}

QImage Skin::fineImage(const QString& picture) const {
    const QString name = picture.chopped(4) + QStringLiteral("@2x.png");
    QImage out;
    if (data_.pictures.contains(picture)) {
        if (data_.pictures.contains(name)) out = image(name);   // a skin's own only, as in twice()
    } else {
        const QString path = resourceOf(picture).chopped(4) + QStringLiteral("@2x.png");
        if (QFile::exists(path)) out = skinImage(path);
    }
    out.setDevicePixelRatio(2);
    return out;
}

QPixmap Skin::pixmap(const QString& picture) const {
    if (fine()) {
        const QPixmap fine = twice(picture);
        if (!fine.isNull()) return fine;
    }
    const auto it = data_.pictures.constFind(picture);
    if (it == data_.pictures.constEnd()) return skinPixmap(resourceOf(picture));
    return QPixmap::fromImage(image(picture));
}

QImage Skin::image(const QString& picture) const {
    const auto it = data_.pictures.constFind(picture);
    if (it == data_.pictures.constEnd()) return skinImage(resourceOf(picture));
    // QBuffer needs a non-const array, which the const hash cannot give. Declared first, this one
    // outlives the buffer and the reader.
    QByteArray bytes = *it;   // shared, not copied
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader r(&buffer, "png");
    return skinReader(r)->read();
}

// This stays the 1x size even where pixmap() returns the 2x picture, whose ratio of 2 makes a
// 200-pixel width cover 100 units.
QSize Skin::size(const QString& picture) const {
    const auto it = data_.pictures.constFind(picture);
    if (it == data_.pictures.constEnd()) return skinImageSize(resourceOf(picture));
    QByteArray bytes = *it;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader r(&buffer, "png");
    return skinReader(r)->size();
}

void Skin::set(SkinData data) {
    data_ = std::move(data);
    emit changed();
}

QList<SkinData> Skin::builtIn() {
    SkinData orlix;
    // Copper and amber on dark bronze, drawn by the same generator.
    SkinData ember;
    ember.name = QStringLiteral("ember");
    ember.title = QStringLiteral("Ember");
    ember.author = QStringLiteral("Orlix");
    ember.root = QStringLiteral(":/skins/ember/");
    SkinColors& c = ember.colors;
    c.listText = QColor(255, 190, 96);
    c.listBackground = QColor(14, 8, 4);
    c.listHighlight = QColor(120, 52, 12);
    c.listHighlightText = QColor(255, 240, 214);
    c.caption = QColor(255, 176, 64);
    c.mute = QColor(255, 140, 60);
    c.lcd = QColor(255, 168, 40);
    c.scopeLine = QColor(255, 150, 40);
    c.scopeBase = QColor(120, 80, 50);
    c.level1 = QColor(110, 30, 0);
    c.level2 = QColor(220, 90, 10);
    c.level3 = QColor(255, 210, 80);
    return {orlix, ember};
}
