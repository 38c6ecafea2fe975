#pragma once
#include <memory>

namespace orlix {
class Session;
}

// The session kept between runs, over the window set made by
// CreateWindowSet(): settings read and applied, the song last played
// opened again. `readOnly`: another player owns the files.
std::unique_ptr<orlix::Session> StartSession(bool readOnly);
