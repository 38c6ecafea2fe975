#pragma once
#include <QMetaType>

namespace orlix {

// What the engine reports of its transport; the numbers are the ones its
// state notification has always carried.
enum class EngineState { Stopped = 0, Playing = 1, Paused = 2, Ended = 3 };

} // namespace orlix

Q_DECLARE_METATYPE(orlix::EngineState)
