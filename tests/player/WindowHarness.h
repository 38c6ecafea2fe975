#pragma once
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
// Starts the window set over a recording engine with a list file of the
// test's choosing, as the program would at start-up.
#include "RecordingPlayer.h"
#include "app/WindowSet.h"
#include "core/Player.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TAdvListView.h"
#include "widgets/TImgBtn.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace harness {

inline QByteArray slurp(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

struct WindowSet {
    QTemporaryDir dir;
    QString listPath;
    RecordingPlayer* engine = nullptr;

    // listBytes: the contents of list.txt, or a null array for no file.
    explicit WindowSet(const QByteArray& listBytes = QByteArray(),
                       RecordingPlayer* player = new RecordingPlayer)
    {
        listPath = dir.filePath("list.txt");
        if (!listBytes.isNull())
            put(listPath, listBytes);
        orlix::playlistfile::setLocation(listPath);
        engine = player;
        CreateWindowSet(engine);
    }
    ~WindowSet()
    {
        DestroyWindowSet();
        // a box the level meter opened without a window in front (no sound
        // device here) is the user's to close: the test closes it
        QList<QPointer<QMessageBox>> boxes;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w))
                boxes << box;
        for (const QPointer<QMessageBox>& box : boxes)
            delete box.data();
        orlix::playlistfile::setLocation(QString());
    }
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;
};

// Waits until the song opened last has been read (its captions are set then).
inline bool songRead()
{
    return QTest::qWaitFor([] { return Form2->core->songRead(); }, 5000);
}

// Clicks a picture button as a user would (nothing happens on a disabled one).
inline void click(TImgBtn* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

// Enabled flags of both windows' transport buttons and the shared flag,
// e.g. "play:on,on pause:off,off stop:on,on playing:1".
inline QString transport()
{
    auto f = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return QStringLiteral("play:%1,%2 pause:%3,%4 stop:%5,%6 playing:%7")
        .arg(f(Form2->ImgBtn5->isEnabled()), f(Form1->ImgBtn3->isEnabled()),
             f(Form2->ImgBtn3->isEnabled()), f(Form1->ImgBtn4->isEnabled()),
             f(Form2->ImgBtn2->isEnabled()), f(Form1->ImgBtn5->isEnabled()))
        .arg(IsPlaying ? 1 : 0);
}

} // namespace harness
