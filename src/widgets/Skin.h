#pragma once
#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

// The colours a skin sets beside its pictures. The defaults are the
// built-in skin's.
struct SkinColors {
    QColor listText{0, 255, 255}, listBackground{0, 0, 0}, listHighlight{0, 0, 255},
        listHighlightText{255, 255, 255};
    QColor caption{0, 255, 0};    // the playlist's song names and captions' shadow, the equalizer's letters
    QColor mute{255, 255, 0};     // the mixer's "Mute" letters
    QColor lcd{0, 255, 0};        // the player's state display
    QColor scopeLine{0, 255, 255}, scopeBase{128, 128, 128};
    QColor level1{0, 0, 128}, level2{0, 0, 255}, level3{0, 255, 255};   // the level bars, quiet to loud
    QString listFont;             // a font family for the playlist rows; empty: the program's own
    bool operator==(const SkinColors&) const = default;
};

// What makes a skin: where its pictures come from and its colours.
// A picture is named by its path under skins/ ("player/face.png"): taken
// from `pictures` (a loaded skin's own, checked), else from the resources
// under `root`, else from the built-in skin, so a skin that lacks a picture
// shows the built-in one.
struct SkinData {
    QString name = QStringLiteral("orlix");   // as the menu and orlix.conf know it
    QString title = QStringLiteral("Orlix");
    QString author;
    QString root = QStringLiteral(":/skins/");
    QHash<QString, QByteArray> pictures;      // PNG bytes
    SkinColors colors;
};

// The skin every skinned window and widget draws from. Widgets take their
// pictures from it by name and follow changed(), so a new skin shows at
// once in every window, caches and all.
class Skin : public QObject {
    Q_OBJECT
public:
    static Skin& current();

    const SkinData& data() const { return data_; }
    QString name() const { return data_.name; }
    const SkinColors& colors() const { return data_.colors; }

    // At a device pixel ratio of 1.5 or more, the skin's "<name>@2x.png"
    // where it has one (device pixel ratio 2), else the picture as named.
    QPixmap pixmap(const QString& picture) const;
    QImage image(const QString& picture) const;
    // The skin's "<name>@2x.png" (device pixel ratio 2) where it has one to
    // go with the picture as named, whatever the screens; else null.
    QImage fineImage(const QString& picture) const;
    QSize size(const QString& picture) const;   // from the header alone

    // Shows another skin; changed() tells the widgets.
    void set(SkinData data);

    // The built-in skins, the first of them the default.
    static QList<SkinData> builtIn();
    // Whether the screens call for the twice-as-fine pictures.
    static bool fine();

signals:
    void changed();

private:
    Skin() = default;
    QString resourceOf(const QString& picture) const;
    QPixmap twice(const QString& picture) const;   // null where there is none

    SkinData data_;
};
