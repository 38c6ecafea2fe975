/*
 * Asks the X server for visibility events on chosen top-level windows and keeps the latest answer
 * as a dynamic property on the widget. watch() selects the events and installs one native filter
 * for the application; that filter passes each notification to report(), which emits changed()
 * when the answer flips. covered() only reads the property, so a window with no report yet counts
 * as uncovered.
 */
#include "widgets/CoverWatch.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QSet>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {
const char* const kCovered = "orlixCovered";
}

class CoverFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* ev = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client; masking it makes 0x8f match as 0x0f
        // too.
        if ((ev->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto* v = static_cast<const xcb_visibility_notify_event_t*>(message);
        CoverWatch::instance().report(v->window, v->state == XCB_VISIBILITY_FULLY_OBSCURED);
        return false;
    }
};

CoverWatch& CoverWatch::instance()
{
    static CoverWatch* watch = new CoverWatch;   // lives as long as the program
    return *watch;
}

void CoverWatch::watch(QWidget* window)
{
    // internalWinId() does not create a native window, so one without an id yet is skipped and not
    // remembered.
    if (!qApp || QGuiApplication::platformName() != QLatin1String("xcb") || !window || !window->internalWinId())
        return;
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    static QSet<WId> watched;
    const WId id = window->internalWinId();
    if (watched.contains(id))
        return;
    watched.insert(id);
    static CoverFilter* filter = nullptr;
    if (!filter) {
        filter = new CoverFilter;
        qApp->installNativeEventFilter(filter);
    }
    // Add the visibility events to the ones Qt asked for on this window
    // (one round trip, once per window).
    const auto win = xcb_window_t(id);
    xcb_get_window_attributes_reply_t* attrs =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, win), nullptr);
    if (!attrs)
        return;
    // Setting the mask replaces this client's whole selection, so without the old bits Qt would
    // lose its own events.
    const uint32_t mask = attrs->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attrs);
    xcb_change_window_attributes(c, win, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

bool CoverWatch::covered(const QWidget* window)
{
    // Going through window() lets any child widget be asked about.
    return window && window->window()->property(kCovered).toBool();
}

void CoverWatch::report(unsigned long windowId, bool covered)
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() != WId(windowId))
            continue;
        // The property is set before the signal, so slots calling covered() see the new state.
        if (w->property(kCovered).toBool() != covered) {
            w->setProperty(kCovered, covered);
            emit changed(w);
        }
        return;
    }
}
