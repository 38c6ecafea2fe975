#pragma once
#include <QFont>
#include <QStringList>

// The small sans of the old desktops (MS Sans Serif) where it is installed,
// a look-alike of similar width elsewhere.
inline QFont smallSansFont(int pixelSize, bool bold = false) {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"), QStringLiteral("Sans Serif")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}
