#pragma once
#include <algorithm>

// Thumb geometry and dragging shared by the sliders (TSlideBar, TTrackBar).
// A thumb `thumb` pixels long travels along `length` pixels; Min puts it at
// the start of the track, or at the far end when `reversed` (a vertical
// slider has Max at the top). Pixels run along the track.
struct ThumbTrack {
    int min = 0, max = 100;
    int length = 0, thumb = 0;
    bool reversed = false;
    bool dragging = false;
    int grab = 0;   // where in the thumb the mouse holds it, from its start

    int travel() const { return std::max(0, length - thumb); }

    // The first pixel of the thumb for a position.
    int thumbStart(int pos) const
    {
        const int span = max - min;
        const long long moved = pos - min;
        const int off = span > 0 ? int((moved * travel() * 2 + span) / (2LL * span)) : 0;
        return reversed ? travel() - off : off;
    }

    // The position whose thumb starts nearest `start` (held within Min..Max).
    int positionAt(int start) const
    {
        const int t = std::max(1, travel());
        const int along = std::clamp(reversed ? t - start : start, 0, t);
        return min + int((static_cast<long long>(along) * (max - min) * 2 + t) / (2LL * t));
    }

    // A press at pixel `at`: on the thumb it is held where it was pressed
    // and true is returned; elsewhere the thumb centres on the point and
    // false is returned, the caller moves it to dragTo(at). Either way a
    // drag begins.
    bool press(int at, int pos)
    {
        dragging = true;
        const int start = thumbStart(pos);
        if (at >= start && at < start + thumb) {
            grab = at - start;
            return true;
        }
        grab = thumb / 2;
        return false;
    }

    int dragTo(int at) const { return positionAt(at - grab); }
};
