#pragma once

class TXaudioPlayer;

// Creates the five windows in their designed order (player, playlist,
// mixer, equalizer, about). engine: the player's engine (ownership passes
// to the player window); null creates the real one.
void CreateWindowSet(TXaudioPlayer* engine = nullptr);
void DestroyWindowSet();
