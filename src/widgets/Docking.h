#pragma once
#include <QList>
#include <QPointer>
#include <QRect>
#include <QWidget>

// Windows that stick together while dragged on X11: a window dragged near
// another's edge (within kSnap pixels) snaps to it, edge to edge or edges
// in line; the windows docked to the main window (touching it, or touching
// one that does) move with it when it is dragged; a docked window dragged
// on its own leaves the group. Where the window system moves windows
// itself (Wayland) nothing is snapped: the drag never comes here.
class Docking {
public:
    static constexpr int kSnap = 10;
    static Docking& instance();

    void add(QWidget* window, bool main);

    // A drag of `window` starts, moves it to `target` (snapped, and the
    // docked ones with the main window), ends.
    void begin(QWidget* window);
    void dragTo(QWidget* window, QPoint target);
    void end(QWidget* window);

    // Where `rect` would snap among `others`.
    static QPoint snapped(const QRect& rect, const QList<QRect>& others);
    // Whether two windows' rectangles touch along an edge.
    static bool touching(const QRect& a, const QRect& b);
    // The windows docked to the main window now.
    QList<QWidget*> docked() const;

private:
    struct Entry {
        QPointer<QWidget> window;
        bool main;
    };
    QList<Entry> windows_;
    QList<QPair<QPointer<QWidget>, QPoint>> followers_;   // and where each is from the main window
};
