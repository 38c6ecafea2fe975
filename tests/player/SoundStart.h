#pragma once
// The program's windows over the real engine with these songs in list.txt
// (written in `dir`), the output going to `capture`: shared by the tests
// that listen to what the player plays.
#include "../engine/EngineHarness.h"
#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"
#include "core/PlaylistFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// False when the list cannot be written or the engine has no output.
inline bool startWithSongs(const QDir& dir, const QStringList& songs, const QString& capture)
{
    QByteArray list;
    for (const QString& s : songs)
        list += QFile::encodeName(s) + "\r\n";
    QFile f(dir.filePath("list.txt"));
    if (!f.open(QIODevice::WriteOnly) || f.write(list) != list.size())
        return false;
    f.close();
    orlix::playlistfile::setLocation(f.fileName());
    enginetest::routeOutput(orlix::OutputChoice::S16, capture);
    CreateWindowSet(nullptr);
    return Form2->player->peakSource() != nullptr;
}
