/*
 * Keeps a list of windows and moves them during a drag so that near edges meet. A drag runs as
 * begin(), any number of dragTo() calls, then end(). The first records in followers_ which windows
 * go along and at what offset, the second snaps the dragged window and places the followers from
 * it, and the last forgets them. Snapping and docking both read the windows' current geometry, so
 * no docked state is stored between drags.
 */
#include "widgets/Docking.h"

#include <cstdlib>

Docking& Docking::instance()
{
    static Docking d;
    return d;
}

void Docking::add(QWidget* window, bool main)
{
    windows_.append({window, main});
}

// QRect's right() and bottom() are the last pixel inside, so neighbours differ by one: right 99
// touches left 100. The spans must also overlap, so windows meeting only at a corner don't touch.
bool Docking::touching(const QRect& a, const QRect& b)
{
    const bool rows = a.top() <= b.bottom() && b.top() <= a.bottom();
    const bool columns = a.left() <= b.right() && b.left() <= a.right();
    return (rows && (a.right() + 1 == b.left() || b.right() + 1 == a.left()))
        || (columns && (a.bottom() + 1 == b.top() || b.bottom() + 1 == a.top()));
}

QPoint Docking::snapped(const QRect& rect, const QList<QRect>& others)
{
    // Starting one past kSnap lets a distance of 10 snap but not 11. Each axis keeps its own
    // nearest edge, so dx and dy may come from different windows; with left 207 and another's
    // right 199, dx is -7.
    int bestX = kSnap + 1, bestY = kSnap + 1, dx = 0, dy = 0;
    auto consider = [](int from, int to, int* best, int* shift) {
        if (std::abs(to - from) < *best) {
            *best = std::abs(to - from);
            *shift = to - from;
        }
    };
    for (const QRect& o : others) {
        // Beside one another (their rows near), or one above the other.
        const bool rows = rect.top() <= o.bottom() + kSnap && o.top() <= rect.bottom() + kSnap;
        const bool columns = rect.left() <= o.right() + kSnap && o.left() <= rect.right() + kSnap;
        if (rows) {
            consider(rect.left(), o.right() + 1, &bestX, &dx);   // to its right
            consider(rect.right() + 1, o.left(), &bestX, &dx);   // to its left
        }
        if (columns) {
            consider(rect.top(), o.bottom() + 1, &bestY, &dy);   // below it
            consider(rect.bottom() + 1, o.top(), &bestY, &dy);   // above it
        }
        // Edges in line once beside or below.
        if (columns && (rect.top() == o.bottom() + 1 || rect.bottom() + 1 == o.top() || rows)) {
            consider(rect.left(), o.left(), &bestX, &dx);
            consider(rect.right(), o.right(), &bestX, &dx);
        }
        if (rows && (rect.left() == o.right() + 1 || rect.right() + 1 == o.left() || columns)) {
            consider(rect.top(), o.top(), &bestY, &dy);
            consider(rect.bottom(), o.bottom(), &bestY, &dy);
        }
    }
    return rect.topLeft() + QPoint(dx, dy);
}

QList<QWidget*> Docking::docked() const
{
    QWidget* main = nullptr;
    for (const Entry& e : windows_)
        if (e.main && e.window && e.window->isVisible())
            main = e.window;
    QList<QWidget*> group;
    if (!main)
        return group;
    // The list grows while it is walked by index, so windows touching an already reached one are
    // found too; the contains() check ends the walk.
    QList<QWidget*> reached{main};
    for (int i = 0; i < reached.size(); ++i)
        for (const Entry& e : windows_)
            if (e.window && e.window->isVisible() && !reached.contains(e.window)
                && touching(reached[i]->geometry(), e.window->geometry()))
                reached.append(e.window);
    reached.removeFirst();
    return reached;
}

void Docking::begin(QWidget* window)
{
    followers_.clear();
    for (const Entry& e : windows_)
        if (e.window == window && e.main)
            for (QWidget* w : docked())
                followers_.append({w, w->pos() - window->pos()});
}

void Docking::dragTo(QWidget* window, QPoint target)
{
    QList<QRect> others;
    for (const Entry& e : windows_) {
        if (!e.window || e.window == window || !e.window->isVisible())
            continue;
        // Followers still stand at their old places here, so snapping to them would hold the main
        // window back.
        bool follows = false;
        for (const auto& f : followers_)
            follows = follows || f.first == e.window;
        if (!follows)
            others << e.window->geometry();
    }
    const QPoint at = snapped(QRect(target, window->size()), others);
    if (window->pos() != at)
        window->move(at);
    for (const auto& [w, offset] : followers_)
        if (w && w->pos() != at + offset)
            w->move(at + offset);
}

void Docking::end(QWidget*)
{
    followers_.clear();
}
