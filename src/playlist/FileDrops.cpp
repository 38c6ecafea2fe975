/*
 * Lets a widget take dropped songs, folders, playlists and stream addresses without a subclass of
 * its own. The event filter asks songsIn() at each drag step and again at the drop, so the
 * cursor's answer and the drop follow one rule. An empty result refuses the drag; otherwise the
 * drop hands the paths to the callback.
 */
#include "playlist/FileDrops.h"

#include "adding/Expand.h"
#include "adding/Locations.h"
#include "files/Where.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

FileDrops::FileDrops(QWidget* target, Add add) : QObject(target), add_(std::move(add))
{
    target->setAcceptDrops(true);
    // The filter is also the target's child, so it is deleted with the widget it watches.
    target->installEventFilter(this);
}

QVector<QByteArray> FileDrops::songsIn(const QMimeData* mime)
{
    QVector<QByteArray> paths;
    if (!mime)
        return paths;
    // A station's address dragged from a browser's address bar or a page:
    // as a link, or as plain text when the source gives no link.
    auto station = [](const QByteArray& address) {
        return orlix::isStream(std::string_view(address.constData(), size_t(address.size())))
               && orlix::adding::streamRefusal(address).isEmpty();
    };
    // Text counts only when the data has no links at all; one address comes from it at most.
    if (!mime->hasUrls()) {
        const QByteArray text = orlix::adding::locationFromText(mime->text());
        if (station(text))
            paths.append(text);
        return paths;
    }
    for (const QUrl& url : mime->urls()) {
        if (!url.isLocalFile()) {
            const QByteArray address = url.toString(QUrl::FullyEncoded).toUtf8();
            if (station(address))
                paths.append(address);
            continue;
        }
        const QByteArray path = QFile::encodeName(url.toLocalFile());
        if (orlix::adding::isPlayableName(path) || orlix::adding::isPlaylistName(path)
            || QFileInfo(url.toLocalFile()).isDir())
            paths.append(path);
    }
    return paths;
}

bool FileDrops::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (songsIn(e->mimeData()).isEmpty())
            e->ignore();
        else
            e->acceptProposedAction();
        // True even when refused: the target's own drag handlers don't see the event.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QVector<QByteArray> paths = songsIn(e->mimeData());
        if (paths.isEmpty()) {
            e->ignore();
            return true;
        }
        e->acceptProposedAction();
        add_(paths);
        return true;
    }
    default:
        return false;
    }
}
