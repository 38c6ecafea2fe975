#pragma once
#include <QVector>

#include <utility>

namespace orlix {

// Drops these rows (in order, each once, all within `v`) from `v` in one
// pass: what a list beside the playlist does when a block of its rows goes.
template <typename T>
void dropRows(QVector<T>& v, const QVector<int>& rows)
{
    if (rows.isEmpty())
        return;
    int w = rows.first();
    auto next = rows.cbegin();
    for (int r = rows.first(); r < int(v.size()); ++r) {
        if (next != rows.cend() && *next == r)
            ++next;
        else
            v[w++] = std::move(v[r]);
    }
    v.resize(w);
}

} // namespace orlix
