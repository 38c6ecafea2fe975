#pragma once
#include "cue/CueSheet.h"

namespace orlix {

// The sheet inside a FLAC file open at fd: its CUESHEET metadata block (in
// samples), else a CUESHEET Vorbis comment (parsed as a text sheet). Every
// track's file is the FLAC file itself. why is set where it holds none.
CueSheet readFlacSheet(int fd, qint64 size, const QByteArray& path);

} // namespace orlix
