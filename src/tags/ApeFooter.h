#pragma once
#include <QtGlobal>

namespace orlix {

class TagStream;

// An MP3's bytes from `from` to the end as TagLib is given them, with an
// APE tag's item count cut to kMaxApeItems: TagLib parses as many items as
// the tag's footer says, a few seconds for the 180 000 empty ones two
// megabytes hold.
void addMpegRest(TagStream& stream, int fd, qint64 from, qint64 fileSize);

// A real tag holds a few dozen.
constexpr quint32 kMaxApeItems = 256;

} // namespace orlix
