#pragma once
#include <QByteArray>

#include "facts/SongFacts.h"

namespace orlix {

// One entry of the list as a record: where the song is (a path, its bytes
// exactly as in list.txt) and what is known of it (null until read).
struct Entry {
    QByteArray where;
    FactsPtr facts;
};

} // namespace orlix
