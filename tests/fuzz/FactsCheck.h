#pragma once
// The facts reader over the same bytes as a fuzz target's own reader: a
// record that tells what the file is, or why it cannot play, with every
// field within its bounds.
#include "facts/SongFacts.h"

#include <cstdlib>

namespace fuzzing {

inline void checkFacts(const QByteArray& path)
{
    const orlix::FactsPtr f = orlix::readFacts(path);
    if (!f || f->openable != (f->format != orlix::AudioFormat::Unknown) || (!f->openable && f->why.isEmpty()))
        std::abort();
    const orlix::SongTags& t = f->tags;
    for (const QString& field : {t.title, t.artist, t.album})
        if (field.size() > orlix::kMaxTagField)
            std::abort();
    if (t.track < 0 || t.track > 9999 || t.year < 0 || t.year > 9999 || t.lengthMs < 0)
        std::abort();
    if (f->version.size < 0 && f->version != orlix::FileVersion{})
        std::abort();
}

} // namespace fuzzing
