#pragma once
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace orlix {
class Player;
}

// The player's icon in the desktop's tray (StatusNotifierItem where a
// watcher runs, the X11 tray otherwise): a menu with the transport, show
// or hide the windows, and quit; its tip names the song; a click shows or
// hides the windows. Off until turned on; where the desktop has no tray,
// turning it on changes nothing.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(orlix::Player* core, std::function<void()> showOrHide, std::function<void()> quit,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // What the tip says now: "Orlix" and the song.
    QString toolTip() const;
    // Null while off.
    QSystemTrayIcon* icon() const { return icon_.get(); }

signals:
    void enabledChanged(bool on);

private:
    void songChanged();

    orlix::Player* core_;
    std::function<void()> showOrHide_, quit_;
    bool enabled_ = false;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
};

namespace orlix {
class Session;
}

// The tray icon over the window set, off until the menu turns it on (kept
// in the settings as desktop/tray). Call once the windows and the session
// exist.
void StartTrayIcon(orlix::Session* session);
TrayIcon* Tray();
