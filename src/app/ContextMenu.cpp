/*
 * Builds the right-click menu from scratch each time it is asked for and runs it until it closes.
 * One event filter watches the player and playlist windows and passes context-menu events and two
 * key combinations on to showMenu() or addLocation(). The menu's check marks are read from the
 * playlist, volume, engine, skin and windows while it is built, so nothing has to keep them up to
 * date in between. Each entry acts straight on those objects. The main windows must exist before
 * the filter is installed, since the handlers use them through their global pointers.
 */
#include "app/ContextMenu.h"
#include "app/SongNotifications.h"
#include "app/TrayIcon.h"
#include "core/Volume.h"

#include "about/AboutWindow.h"
#include "adding/Locations.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "core/Player.h"
#include "mpris/SongNotifier.h"
#include "core/Playlist.h"
#include "engine/XaudioPlayer.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistRows.h"
#include "playlist/PlaylistWindow.h"
#include "skinfiles/SkinCatalog.h"
#include "skinfiles/SkinLoader.h"
#include "widgets/Skin.h"
#include "widgets/TSkinLabel.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QKeyEvent>

#include <cmath>

namespace {

// The skin's colours: dark metal, cyan captions, lime highlights.
const char* const kMenuStyle = R"(
QMenu { background: #1c2024; color: #9fe3f2; border: 1px solid #59616a; padding: 2px; font-size: 11px; }
QMenu::item { padding: 3px 22px 3px 20px; }
QMenu::item:selected { background: #25495a; color: #e8fbff; }
QMenu::item:disabled { color: #56616b; }
QMenu::separator { height: 1px; background: #3a4148; margin: 3px 6px; }
QMenu::indicator { width: 10px; height: 10px; left: 5px; }
QMenu::indicator:checked { background: #39d353; border: 1px solid #1d6b2a; }
QMenu::indicator:unchecked { border: 1px solid #3a4148; }
)";

void addFolder(QWidget* parent)
{
    // This call blocks until the dialog is closed; a cancelled one gives an empty string, and
    // nothing is added.
    const QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Add a folder"),
                                                             TForm1::InitialFolder(),
                                                             QFileDialog::DontUseNativeDialog);
    if (!folder.isEmpty())
        Form1->AddSongs({QFile::encodeName(folder)});
}

// An internet stream by its address: added and played, as a URL on the
// command line. A wrong address is said in the playlist's caption.
void addLocation(QWidget* parent)
{
    // open() below does not block, so Ctrl+L can arrive while a dialog is still up. The object
    // name is how that earlier dialog is found; the two must stay the same text.
    if (parent->findChild<QInputDialog*>(QStringLiteral("location")))
        return;   // asked already
    auto* ask = new QInputDialog(parent);
    ask->setObjectName(QStringLiteral("location"));
    ask->setAttribute(Qt::WA_DeleteOnClose);
    ask->setWindowTitle(QStringLiteral("Add a location"));
    ask->setLabelText(QStringLiteral("Address of an internet stream (http:// or https://):"));
    ask->setInputMode(QInputDialog::TextInput);
    // deleteLater waits for the event loop, so the dialog is still whole while other handlers of
    // its closing run. Once it is gone the search above finds nothing and the address can be asked
    // for again.
    QObject::connect(ask, &QDialog::finished, ask, &QObject::deleteLater);
    // Sent only when the dialog is accepted, so cancelling adds nothing. With the parent as
    // context, the connection ends if that window goes first.
    QObject::connect(ask, &QInputDialog::textValueSelected, parent, [](const QString& text) {
        const QByteArray url = orlix::adding::locationFromText(text);
        if (url.isEmpty() || !Form1)
            return;
        // An empty refusal means the address can be taken; otherwise it holds the reason, which is
        // shown in capitals in the caption.
        const QString refusal = orlix::adding::streamRefusal(url);
        if (!refusal.isEmpty()) {
            Form1->sad->setCaption("NOT ADDED - " + refusal.toUpper().toUtf8());
            return;
        }
        Form1->AddSongs({url}, true);
    });
    // Returns at once, which is why the dialog lives on the heap and its result arrives through
    // the signal.
    ask->open();
}

void saveList(QWidget* parent)
{
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save the list"), TForm1::InitialFolder(),
                                                QStringLiteral("Playlists (*.m3u8)"), nullptr,
                                                QFileDialog::DontUseNativeDialog);
    if (path.isEmpty())
        return;
    // The suffix is compared without regard to case: "mix" becomes "mix.m3u8", while "mix.M3U8"
    // stays as typed.
    if (!path.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive))
        path += QLatin1String(".m3u8");
    Form1->SaveAsM3u8(QFile::encodeName(path));
}

void showMenu(QWidget* window, const QPoint& at)
{
    orlix::Playlist* list = Form2->core->playlist();
    QMenu menu(window);
    menu.setStyleSheet(QLatin1String(kMenuStyle));
    // Every fixed entry goes through here. The action belongs to the menu it is added to, while
    // the window is the context of the connection. The handler is copied into the connection, so
    // handlers must capture values, not references to loop variables.
    auto add = [&](QMenu* m, const QString& text, const QKeySequence& key, auto&& f) {
        QAction* a = m->addAction(text);
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // Context menus may hide shortcuts by the platform's style; this asks for the key to
            // be shown beside the entry.
            a->setShortcutVisibleInContextMenu(true);
        }
        QObject::connect(a, &QAction::triggered, window, f);
        return a;
    };
    add(&menu, QStringLiteral("Add songs…"), {}, [] { Form1->ImgBtn6Click(); });
    add(&menu, QStringLiteral("Add a folder…"), {}, [window] { addFolder(window); });
    add(&menu, QStringLiteral("Add a location…"), QKeySequence(Qt::CTRL | Qt::Key_L), [window] { addLocation(window); });
    add(&menu, QStringLiteral("Save the list…"), {}, [window] { saveList(window); });
    // Offered only if songs are being added as the menu is built.
    if (Form1->adding())
        add(&menu, QStringLiteral("Stop adding"), QKeySequence(Qt::Key_Escape), [] { Form1->CancelAdding(); });
    menu.addSeparator();

    QAction* shuffle = add(&menu, QStringLiteral("Shuffle"), QKeySequence(Qt::Key_S), [list] { list->setShuffle(!list->shuffle()); });
    shuffle->setCheckable(true);
    // setChecked() sends toggled, not triggered, so setting the mark here does not run the handler
    // and flip shuffle back.
    shuffle->setChecked(list->shuffle());
    QMenu* repeat = menu.addMenu(QStringLiteral("Repeat (R)"));
    // An action group is exclusive by default, so one mode at most is checked. It is a child of
    // the submenu and goes with it.
    auto* repeats = new QActionGroup(repeat);
    const std::pair<const char*, orlix::Repeat> modes[] = {
        {"Off", orlix::Repeat::Off}, {"The whole list", orlix::Repeat::All}, {"This song", orlix::Repeat::One}};
    for (const auto& [text, mode] : modes) {
        // The init-capture copies the mode: a structured binding cannot be captured by name in
        // C++17, and the handler needs its own value.
        QAction* a = add(repeat, QString::fromUtf8(text), {}, [list, m = mode] { list->setRepeat(m); });
        a->setCheckable(true);
        a->setChecked(list->repeat() == mode);
        repeats->addAction(a);
    }
    add(&menu, QStringLiteral("Jump to a song…"), QKeySequence(Qt::Key_J), [] { Form1->ShowJump(); });
    menu.addSeparator();

    // The same sorts for the whole list and, when more than one row is
    // selected, for those rows among the places they hold.
    auto sortMenu = [&](const QString& title, bool selectedOnly) {
        QMenu* sort = menu.addMenu(title);
        const std::pair<const char*, orlix::SortKey> keys[] = {{"By path", orlix::SortKey::Path},
                                                               {"By file name", orlix::SortKey::FileName}};
        for (const auto& [text, key] : keys)
            add(sort, QString::fromUtf8(text), {}, [selectedOnly, k = key] { Form1->SortBy(k, selectedOnly); });
        // Tags are read in the background; the sort comes once they are in.
        add(sort, QStringLiteral("By title"), {}, [selectedOnly] { Form1->SortByTags(false, selectedOnly); });
        add(sort, QStringLiteral("By artist"), {}, [selectedOnly] { Form1->SortByTags(true, selectedOnly); });
        const std::pair<const char*, orlix::SortKey> orders[] = {{"Reverse", orlix::SortKey::Reverse},
                                                                 {"Shuffle once", orlix::SortKey::Random}};
        for (const auto& [text, key] : orders)
            add(sort, QString::fromUtf8(text), {}, [selectedOnly, k = key] { Form1->SortBy(k, selectedOnly); });
    };
    sortMenu(QStringLiteral("Sort the list"), false);
    // A single row has no other place to move to, so the second submenu needs at least two.
    if (list->selectedCount() > 1)
        sortMenu(QStringLiteral("Sort the selected"), true);
    QMenu* shownAs = menu.addMenu(QStringLiteral("Show entries as"));
    auto* shownAsGroup = new QActionGroup(shownAs);
    const std::pair<const char*, EntryText> texts[] = {
        {"Path", EntryText::Path}, {"File name", EntryText::FileName}, {"Artist - Title", EntryText::Tags}};
    for (const auto& [text, how] : texts) {
        QAction* a = add(shownAs, QString::fromUtf8(text), {}, [h = how] { Form1->ShowEntriesAs(h); });
        a->setCheckable(true);
        a->setChecked(Form1->EntriesShownAs() == how);
        shownAsGroup->addAction(a);
    }
    // ReplayGain: how loud each song plays, from its tags.
    orlix::Volume* volume = Form2->core->volume();
    QMenu* gain = menu.addMenu(QStringLiteral("ReplayGain"));
    auto* gainModes = new QActionGroup(gain);
    const std::pair<const char*, orlix::GainMode> gains[] = {
        {"Off", orlix::GainMode::Off}, {"By track", orlix::GainMode::Track}, {"By album", orlix::GainMode::Album}};
    for (const auto& [text, mode] : gains) {
        QAction* a = add(gain, QString::fromUtf8(text), {}, [volume, m = mode] {
            // The whole setting is read again at the click and written back with one field
            // changed, so picking a mode keeps the preamp and the clipping choice. The preamp and
            // clipping entries below do the same.
            orlix::GainSetting g = volume->replayGain();
            g.mode = m;
            volume->setReplayGain(g);
        });
        a->setCheckable(true);
        a->setChecked(volume->replayGain().mode == mode);
        gainModes->addAction(a);
    }
    gain->addSeparator();
    auto* preamps = new QActionGroup(gain);
    for (int db : {-6, -3, 0, 3, 6}) {
        // Only positive values need a sign put in front: 3 gives "Preamp +3 dB", 0 gives "Preamp 0
        // dB" and -6 gives "Preamp -6 dB".
        QAction* a = add(gain, QStringLiteral("Preamp %1%2 dB").arg(db > 0 ? "+" : "").arg(db), {}, [volume, db] {
            orlix::GainSetting g = volume->replayGain();
            g.preampDb = db;
            volume->setReplayGain(g);
        });
        a->setCheckable(true);
        // The stored preamp is rounded before comparing, so 2.8 checks the +3 entry. A value such
        // as 4.5 rounds to 5 and leaves all five unchecked.
        a->setChecked(std::lround(volume->replayGain().preampDb) == db);
        preamps->addAction(a);
    }
    gain->addSeparator();
    QAction* noClip = add(gain, QStringLiteral("Prevent clipping"), {}, [volume] {
        orlix::GainSetting g = volume->replayGain();
        g.preventClipping = !g.preventClipping;
        volume->setReplayGain(g);
    });
    noClip->setCheckable(true);
    noClip->setChecked(volume->replayGain().preventClipping);
    // The duplicates are worked out at the click, from the entries as they are then, so the row
    // numbers fit the list they are removed from.
    add(&menu, QStringLiteral("Remove duplicates"), {}, [list] { list->removeRows(orlix::duplicateRows(list->entries())); });
    add(&menu, QStringLiteral("Remove missing files"), {}, [] { Form1->RemoveMissing(); });
    menu.addSeparator();

    // Each window is paired with the player window's handler that opens it. That handler is used
    // only for showing; hiding is done directly on the window.
    const std::tuple<const char*, QWidget*, void (TForm2::*)()> windows[] = {
        {"Playlist", Form1, &TForm2::ImgBtn7Click}, {"Mixer", Form3, &TForm2::ImgBtn8Click},
        {"Equalizer", Form4, &TForm2::ImgBtn9Click}};
    for (const auto& [text, w, open] : windows) {
        QAction* a = add(&menu, QString::fromUtf8(text), {}, [w = w, open = open] {
            // Asked again at the click rather than taken from the check mark. A window covered by
            // others still counts as visible to Qt, so its entry hides it.
            if (w->isVisible())
                w->hide();
            else
                (Form2->*open)();
        });
        a->setCheckable(true);
        a->setChecked(w->isVisible());
    }
    // Null when notifications were not started, for instance without a session bus; the entry is
    // then left out.
    if (orlix::SongNotifier* notifier = SongNotifications()) {
        // told on the desktop while the windows are not in front
        QAction* a = add(&menu, QStringLiteral("Song notifications"), {},
                         [notifier] { notifier->setEnabled(!notifier->enabled()); });
        a->setCheckable(true);
        a->setChecked(notifier->enabled());
    }
    if (TrayIcon* tray = Tray()) {
        QAction* a = add(&menu, QStringLiteral("Tray icon"), {}, [tray] { tray->setEnabled(!tray->enabled()); });
        a->setCheckable(true);
        a->setChecked(tray->enabled());
    }
    // The sound device: the system default and the devices listed, the one
    // in use checked. The list is asked for again as the menu opens and
    // follows devices that come and go while it is open.
    if (TXaudioPlayer* engine = Form2->player) {
        QMenu* output = menu.addMenu(QStringLiteral("Output device"));
        auto* devices = new QActionGroup(output);
        // Rebuilds the submenu from nothing, so it can run both now and whenever the device list
        // changes. It captures pointers by value because it is stored in a connection that
        // outlives this block.
        auto fill = [output, devices, engine, window] {
            // Deletes the actions the submenu owns, which also takes them out of the group and
            // drops their connections.
            output->clear();
            const QString inUse = engine->outputDeviceInUse();
            // The empty name put in front stands for the system default, and is checked when the
            // device in use has an empty name too.
            const QStringList names = QStringList{QString()} + engine->outputDevices();
            for (const QString& name : names) {
                QString text = name.isEmpty() ? QStringLiteral("System default") : name;
                // In menu text a single & marks a mnemonic and a tab starts the shortcut column. A
                // device called "A & B" is therefore written "A && B" and shown as "A & B".
                text.replace(QLatin1Char('&'), QLatin1String("&&")).replace(QLatin1Char('\t'), QLatin1Char(' '));
                QAction* a = output->addAction(text);
                a->setCheckable(true);
                a->setChecked(name == inUse);
                devices->addAction(a);
                // Captures the name as the engine gave it, not the escaped text, so the choice
                // matches the real device.
                QObject::connect(a, &QAction::triggered, window, [engine, name] { engine->SetOutputDevice(name); });
            }
        };
        fill();
        // Connected before the devices are asked for, so an answer cannot be missed. The submenu
        // is the context, so updates stop when the menu is destroyed.
        QObject::connect(engine, &TXaudioPlayer::OnNotifyOutputDevices, output, fill);
        engine->askDevices();
    }
    // The skins: built in, then the user's and the installed ones, by name.
    QMenu* skins = menu.addMenu(QStringLiteral("Skins"));
    auto* skinGroup = new QActionGroup(skins);
    // Taken once and captured by the entries, so a choice is looked up in the same folders the
    // list was made from.
    const QStringList skinFolders = skincatalog::folders();
    for (const skincatalog::Entry& e : skincatalog::list(skinFolders)) {
        QString title = e.name;
        // Built-in skins are shown by their title, others by their catalog name. The name stays
        // the key for choosing and for the check mark.
        for (const SkinData& s : Skin::builtIn())
            if (s.name == e.name)
                title = s.title;
        QAction* a = add(skins, title, {}, [name = e.name, skinFolders] { SkinLoader::instance().choose(name, skinFolders); });
        a->setCheckable(true);
        a->setChecked(Skin::current().name() == e.name);
        skinGroup->addAction(a);
    }
    add(&menu, QStringLiteral("About Orlix"), {}, [] { Form2->ImgBtn10Click(); });
    menu.addSeparator();
    add(&menu, QStringLiteral("Close Orlix"), {}, [] { Form2->ImgBtn1Click(); });
    // Runs its own event loop until the menu closes, which is what lets device updates arrive
    // meanwhile. The menu is on the stack, so its submenus, groups and actions go when this
    // function returns.
    menu.exec(at);
}

// Right-clicks anywhere on the window (its face and controls pass them up).
struct MenuFilter : QObject {
    using QObject::QObject;
    // Returning true ends the event here; false lets the window handle it as usual. The casts of
    // the watched object hold because the filter is installed on widgets only.
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Shift+F10 as the Menu key (a key no control takes reaches the
        // window): the menu at the window's middle
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // The modifiers must match exactly, so Ctrl+Shift+L passes on to the window. This
            // makes the key work with no menu open.
            if (k->key() == Qt::Key_L && k->modifiers() == Qt::ControlModifier) {
                addLocation(static_cast<QWidget*>(watched));
                return true;
            }
            if (k->key() != Qt::Key_F10 || k->modifiers() != Qt::ShiftModifier)
                return false;
            auto* window = static_cast<QWidget*>(watched);
            // exec() wants screen coordinates, so the middle of the window's own rectangle is
            // mapped first; the context-menu event below already carries a screen position.
            showMenu(window, window->mapToGlobal(window->rect().center()));
            return true;
        }
        if (e->type() != QEvent::ContextMenu)
            return false;
        showMenu(static_cast<QWidget*>(watched), static_cast<QContextMenuEvent*>(e)->globalPos());
        return true;
    }
};

} // namespace

// Call once both windows exist. They share one filter, owned by the player window; Qt drops it
// from the playlist window when it is deleted.
void InstallContextMenus()
{
    auto* filter = new MenuFilter(Form2);
    Form2->installEventFilter(filter);
    Form1->installEventFilter(filter);

}
