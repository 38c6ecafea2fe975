/*
 * Puts the player in the desktop's tray and lets the tray hide and restore the whole window set.
 * The class builds its menu and icon when enabled and drops both when disabled, and a song change
 * only refreshes the tip. The functions below supply its actions: windows hidden from the tray are
 * remembered in one shared list, and that list is replayed when they come back. StartTrayIcon
 * joins the two halves and ties the on/off state to the session, so the windows must exist first.
 */
#include "app/TrayIcon.h"

#include "about/AboutWindow.h"
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "core/Player.h"
#include "core/Transport.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "session/Session.h"

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(orlix::Player* core, std::function<void()> showOrHide, std::function<void()> quit, QObject* parent)
    : QObject(parent), core_(core), showOrHide_(std::move(showOrHide)), quit_(std::move(quit))
{
    connect(core_, &orlix::Player::songChanged, this, &TrayIcon::songChanged);
}

// Defined here because the header only forward-declares QMenu and QSystemTrayIcon, and unique_ptr
// needs the full types to delete them. icon_ is declared after menu_, so it is destroyed first.
TrayIcon::~TrayIcon() = default;

QString TrayIcon::toolTip() const
{
    if (core_->transport()->openedPath().isEmpty())
        return QStringLiteral("Orlix");
    const orlix::SongTags& song = core_->song();
    // The two-argument arg() fills both places in one pass, so a "%2" inside an artist's name is
    // not replaced by the title.
    return song.artist.isEmpty() ? QStringLiteral("Orlix: %1").arg(song.title)
                                 : QStringLiteral("Orlix: %1 – %2").arg(song.artist, song.title);
}

void TrayIcon::setEnabled(bool on)
{
    if (on == enabled_)
        return;
    enabled_ = on;
    if (!on) {
        // The icon goes before the menu: setContextMenu does not take ownership, so the icon would
        // otherwise point at a deleted menu.
        icon_.reset();
        menu_.reset();
    } else {
        orlix::Transport* transport = core_->transport();
        menu_ = std::make_unique<QMenu>();
        const std::pair<const char*, std::function<void()>> items[] = {
            {"Play/Pause", [transport] { transport->PlayPause(); }},
            {"Previous", [transport] { transport->Step(-1); }},
            {"Next", [transport] { transport->Step(+1); }},
            {"Stop", [transport] { transport->Stop(); }},
            {nullptr, {}},
            {"Show/Hide", showOrHide_},
            {nullptr, {}},
            {"Quit", quit_},
        };
        for (const auto& [text, act] : items) {
            if (!text) {
                menu_->addSeparator();
                continue;
            }
            // Each action gets its own copy of the function, since the items array is gone when
            // setEnabled returns. An empty function is skipped, as calling one would throw.
            connect(menu_->addAction(QString::fromUtf8(text)), &QAction::triggered, this, [act = act] {
                if (act)
                    act();
            });
        }
        // the icon installed for the menu entry; the window's own elsewhere
        QIcon picture = QIcon::fromTheme(QStringLiteral("orlix"));
        if (picture.isNull())
            picture = QIcon(QStringLiteral(":/icons/32x32/orlix.png"));
        icon_ = std::make_unique<QSystemTrayIcon>(picture);
        icon_->setContextMenu(menu_.get());
        icon_->setToolTip(toolTip());
        connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Trigger && showOrHide_)
                showOrHide_();
        });
        icon_->show();
    }
    // Sent after enabled_ is updated, so the session's getter reads the new state.
    emit enabledChanged(on);
}

void TrayIcon::songChanged()
{
    if (icon_)
        icon_->setToolTip(toolTip());
}

// ------------------------------------------------------- the window set ---

namespace {
QPointer<TrayIcon> tray;
// The windows the tray hid, to be shown again.
QList<QPointer<QWidget>> hidden;

QList<QWidget*> windowSet() { return {Form2, Form1, Form3, Form4, Form5}; }

void showAgain()
{
    // A window deleted meanwhile reads as null and is skipped. The player is left to ShowPlayer,
    // which also clears its minimized state and raises it last.
    for (const QPointer<QWidget>& w : std::as_const(hidden))
        if (w && w != Form2)
            w->show();
    hidden.clear();
    ShowPlayer();
}

void showOrHide()
{
    if (!Form2)
        return;
    // A minimized player counts as hidden, so a click brings it back even while other windows are
    // visible. With player and playlist showing, one click stores and hides both, and the next
    // restores both.
    if (!Form2->isVisible() || Form2->isMinimized()) {
        showAgain();
        return;
    }
    for (QWidget* w : windowSet())
        if (w && w->isVisible()) {
            hidden << w;
            w->hide();
        }
}
} // namespace

void StartTrayIcon(orlix::Session* session)
{
    if (!Form2)
        return;
    tray = new TrayIcon(
        Form2->core, showOrHide,
        [] {
            // the windows the tray hid are kept as shown
            if (!hidden.isEmpty())
                showAgain();
            if (Form2)
                Form2->close();
        },
        Form2);
    if (!session)
        return;
    // The session's functions use this plain pointer unchecked. The icon belongs to Form2, so the
    // session has to end before the windows do, as main does.
    TrayIcon* t = tray;
    session->keep(
        QStringLiteral("desktop/tray"), [t] { return qint64(t->enabled()); }, [t](qint64 on) { t->setEnabled(on != 0); });
    QObject::connect(t, &TrayIcon::enabledChanged, session, &orlix::Session::keptChanged);
}

TrayIcon* Tray() { return tray; }
