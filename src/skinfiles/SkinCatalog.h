#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "widgets/Skin.h"

// The skins there are to choose: the built-in ones, then each folder or
// .zip in the skin folders (the user's $XDG_DATA_HOME/orlix/skins, then the
// installed data folder's), named by its file name. A name that an earlier
// one holds already is passed over.
namespace skincatalog {

struct Entry {
    QString name;    // "ember", "my-skin" (for "my-skin.zip")
    QString path;    // empty for a built-in skin
};

// $XDG_DATA_HOME/orlix/skins (else ~/.local/share/orlix/skins) and the
// installed one.
QStringList folders();
QList<Entry> list(const QStringList& folders);

// The skin by that name, its pictures and text checked: std::nullopt with
// *why when it is refused as a whole (the skin shown stays). Pictures of the
// wrong size or that do not decode are left out (the built-in ones show),
// each adding a line to *notes. The pictures are decoded to try them at the
// scale `fine` says (Skin::fine()). Touches no widget nor the skin shown,
// so it may run on any thread.
std::optional<SkinData> load(const QString& name, const QStringList& folders, QString* why, QStringList* notes,
                             bool fine);

struct Loaded {
    std::optional<SkinData> skin;
    QString why;
    QStringList notes;
};
Loaded read(const QString& name, const QStringList& folders, bool fine);
// Shows what was read, saying on stderr what was refused or left out; false
// (the skin shown stays) when it was refused. On the GUI thread.
bool show(const QString& name, const Loaded& loaded);

// The pictures a skin can hold ("player/face.png" ...), with the size each
// must have: the built-in skin's.
const QList<QPair<QString, QSize>>& pictures();

// Reads and shows the skin at once, as at start-up, before the windows
// show; false when it was refused.
bool apply(const QString& name, const QStringList& folders);

}  // namespace skincatalog
