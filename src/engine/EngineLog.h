#pragma once
// The engine's log lines (on stderr by default): why an output or an input
// failed, in the libraries' own words. Written from the decoder thread or
// the GUI thread, never from the audio callback.
#include <QLoggingCategory>

namespace orlix {
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
} // namespace orlix
