#pragma once
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QString>

// Skin pictures are PNG. Left to guess, Qt loads every image-format plugin
// to ask whether it reads the file, and keeps them mapped for good.
inline QImageReader* skinReader(QImageReader& r) {
    r.setAutoDetectImageFormat(false);
    return &r;
}
inline QPixmap skinPixmap(const QString& path) {
    QImageReader r(path, "png");
    return QPixmap::fromImageReader(skinReader(r));
}
inline QImage skinImage(const QString& path) {
    QImageReader r(path, "png");
    return skinReader(r)->read();
}
inline QSize skinImageSize(const QString& path) {   // from the header alone
    QImageReader r(path, "png");
    return skinReader(r)->size();
}
