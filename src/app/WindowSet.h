#pragma once

class TXaudioPlayer;

// Creates the five windows in their designed order (player, playlist,
// mixer, equalizer, about). engine: the player's engine (ownership passes
// to the player window); null creates the real one.
void CreateWindowSet(TXaudioPlayer* engine = nullptr);
void DestroyWindowSet();

#include <QByteArray>
#include <QVector>

// Songs from outside (the command line, a second launch): appended to the
// playlist in order; the first of them is selected, opened and played.
void PlayAddedSongs(const QVector<QByteArray>& paths);

// Brings the player window to the front (a second launch without files).
void ShowPlayer();
