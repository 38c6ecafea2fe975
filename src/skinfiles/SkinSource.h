#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The files of a skin, read whole into memory from a folder or a .zip:
// only the names a skin can hold (`wanted`), only regular files, never
// through a link, each within its bound and all of them within the
// skin's. Nothing is extracted or written anywhere. An archive that names a
// member outside itself (absolute, "..") or holds a link, or that claims
// more than the bounds, is refused whole.
namespace skinsource {

inline constexpr qint64 kMaxFile = 4 * 1024 * 1024;     // one picture
inline constexpr qint64 kMaxSkin = 48 * 1024 * 1024;    // all of a skin
inline constexpr qint64 kMaxArchive = 64 * 1024 * 1024; // the .zip itself
inline constexpr qint64 kMaxMembers = 4096;

using Files = QHash<QString, QByteArray>;

// False with *why when the skin is refused; names not in `wanted` are
// passed over.
bool readFolder(const QString& path, const QStringList& wanted, Files* files, QString* why);
bool readArchive(const QString& path, const QStringList& wanted, Files* files, QString* why);

}  // namespace skinsource
