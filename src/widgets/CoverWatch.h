#pragma once
#include <QObject>

class QWidget;

// Tells when a window is wholly covered by other windows, so that what
// animates in it can rest until some of it shows again. The X server says
// so (VisibilityNotify); elsewhere, and under a compositing window manager
// that draws every window off screen, a window never counts as covered.
class CoverWatch : public QObject {
    Q_OBJECT
public:
    static CoverWatch& instance();

    void watch(QWidget* window);   // a shown top-level window; again is harmless
    static bool covered(const QWidget* window);

signals:
    void changed(QWidget* window);

private:
    CoverWatch() = default;
    friend class CoverFilter;
    void report(unsigned long windowId, bool covered);
};
