/*
 * Defines the logging category that the engine's warnings and notices go through.
 */
#include "engine/EngineLog.h"

namespace orlix {
Q_LOGGING_CATEGORY(lcEngine, "orlix.engine")
} // namespace orlix
