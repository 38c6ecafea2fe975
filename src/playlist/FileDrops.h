#pragma once
#include <QByteArray>
#include <QObject>
#include <QVector>

#include <functional>

class QMimeData;
class QWidget;

// Files dragged from a file manager onto a widget: songs, folders (the songs
// below them) and playlist files; and http(s) addresses of internet streams
// (links, or a line of text). The drag is taken when any of them adds
// something, and what was dropped goes to `add` as local paths in bytes
// (an address as its bytes).
class FileDrops : public QObject {
public:
    using Add = std::function<void(const QVector<QByteArray>&)>;
    FileDrops(QWidget* target, Add add);

    // What a drop of this data adds, in its order.
    static QVector<QByteArray> songsIn(const QMimeData* mime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Add add_;
};
