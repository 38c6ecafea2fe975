#include "playlist/AddDialog.h"

#include "adding/Expand.h"

#include <QFileInfo>
#include <QLineEdit>

AddDialog::AddDialog(QWidget* parent, const QString& folder)
    : QFileDialog(parent, QStringLiteral("Select Song(s)..."), folder)
{
    setFileMode(QFileDialog::ExistingFiles);
    setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog: its filters match names in any case (.Mp3 too).
    setOption(QFileDialog::DontUseNativeDialog);
    QStringList patterns;
    for (const auto* kinds : {&orlix::adding::songExtensions(), &orlix::adding::playlistExtensions()})
        for (const QByteArray& ext : *kinds)
            patterns << QStringLiteral("*.") + QString::fromLatin1(ext);
    setNameFilters({QStringLiteral("Songs and playlists (%1)").arg(patterns.join(QLatin1Char(' '))),
                    QStringLiteral("All files (*)")});
    setDefaultSuffix(QStringLiteral("mp3"));
}

// Qt's dialog opens a folder chosen with the Open button instead of taking
// it; here it is taken, with whatever else is chosen beside it. A folder
// typed into the name field is still opened, as in any file dialog.
void AddDialog::accept()
{
    auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (typed && typed->hasFocus() && !typed->text().isEmpty()) {
        // Qt would add the default suffix to a folder's bare name.
        const QFileInfo folder(directory(), typed->text());
        if (folder.isDir()) {
            setDirectory(folder.absoluteFilePath());
            typed->clear();
            return;
        }
        QFileDialog::accept();
        return;
    }
    const QStringList chosen = selectedFiles();
    for (const QString& path : chosen)
        if (QFileInfo(path).isDir()) {
            QDialog::accept();
            return;
        }
    QFileDialog::accept();
}
