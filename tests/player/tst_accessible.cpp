// What a screen reader is told of the skinned windows (through Qt's
// accessibility interfaces, as the AT-SPI bridge reads them) and what it
// can do with them; and the keys that reach what the mouse does.
#include "WindowHarness.h"
#include "Fixtures.h"

#include "app/ContextMenu.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Volume.h"
#include "widgets/SkinnedAccessible.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TSlideBar.h"
#include "widgets/TToggleMark.h"
#include "widgets/TTrackBar.h"

#include <QAccessible>
#include <QApplication>
#include <QMenu>

namespace {
// The interface belongs to Qt, which keeps one for each object, so callers must not delete it. It
// can be null for a widget that has none.
QAccessibleInterface* of(QWidget* w) { return QAccessible::queryAccessibleInterface(w); }
// The windows searched for controls. The about window, Form5, is not among them, so its widgets
// are not checked here.
QList<QWidget*> windows() { return {Form2, Form1, Form3, Form4}; }
} // namespace

// Reads the skinned controls through the interfaces that a screen reader uses, acts on them the
// same way, and checks that the effect reaches the engine, the volume and the playlist.
// initTestCase() runs first and sets up what the other tests share: the accessibility support and
// a real song file. Each test then builds its own windows around a recording engine with that song
// in the list. The last test covers keys instead, for people who cannot use a mouse.
class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyControlIsNamed_data();
    void everyControlIsNamed();
    void pressedThroughTheInterface();
    void keysReachTheMenuAndThePlaylist();

private:
    // Holds the song file and deletes it when the test object goes, so song_ is valid for as long
    // as the tests run.
    QTemporaryDir dir_;
    QByteArray song_;
};

void TestAccessible::initTestCase()
{
    // Has to come before any control is queried. Qt keeps the interface it first creates for a
    // widget, so one asked for too early would stay a plain one.
    InstallSkinnedAccessibility();
    const QString mp3 = orlixtest::makeMp3(dir_.path(), "song.mp3", 0.5);
    QVERIFY(!mp3.isEmpty());
    song_ = QFile::encodeName(mp3);
}

// Each kind of skinned control: the role it shows, a name, and what can be
// done with it. Qt alone shows them as nameless fillers.
void TestAccessible::everyControlIsNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("action");
    QTest::newRow("picture buttons") << "TImgBtn" << int(QAccessible::Button) << QAccessibleActionInterface::pressAction();
    QTest::newRow("close labels") << "TGlowLabel" << int(QAccessible::Button) << QAccessibleActionInterface::pressAction();
    QTest::newRow("lamps") << "TToggleMark" << int(QAccessible::CheckBox) << QAccessibleActionInterface::pressAction();
    QTest::newRow("sliders") << "TSlideBar" << int(QAccessible::Slider) << QAccessibleActionInterface::increaseAction();
    QTest::newRow("seek bar") << "TTrackBar" << int(QAccessible::Slider) << QAccessibleActionInterface::decreaseAction();
    // A caption has nothing to press or step; its null action makes the test skip the action
    // checks for this kind.
    QTest::newRow("captions") << "TSkinLabel" << int(QAccessible::StaticText) << QString();
}

void TestAccessible::everyControlIsNamed()
{
    QFETCH(QString, kind);
    QFETCH(int, role);
    QFETCH(QString, action);
    harness::WindowSet set(song_ + "\r\n");
    // Counts the controls found. The class name is compared as text, so a renamed class would
    // match nothing and the row would pass without checking anything; the count, tested after the
    // loop, prevents that.
    int seen = 0;
    QStringList names;
    for (QWidget* window : windows())
        for (QWidget* w : window->findChildren<QWidget*>())
            if (QString::fromLatin1(w->metaObject()->className()) == kind) {
                ++seen;
                QAccessibleInterface* a = of(w);
                QVERIFY(a);
                QCOMPARE(int(a->role()), role);
                const QString name = a->text(QAccessible::Name);
                names << name;
                if (kind != "TSkinLabel")   // a caption may be empty for now
                    QVERIFY2(!name.isEmpty(), qPrintable(kind + " " + w->objectName()));
                if (!action.isEmpty()) {
                    QVERIFY(a->actionInterface());
                    QVERIFY(a->actionInterface()->actionNames().contains(action));
                }
                if (role == QAccessible::Slider) {
                    QVERIFY(a->valueInterface());
                    QVERIFY(a->valueInterface()->maximumValue().toInt() > 0);
                }
            }
    QVERIFY2(seen > 0, qPrintable(kind));
    // A name that is merely present could still be useless, so for these kinds some exact names
    // are required as well.
    if (kind == "TImgBtn")
        for (const char* wanted : {"Play", "Pause", "Stop", "Next song", "Previous song", "Add songs…"})
            QVERIFY2(names.contains(wanted), qPrintable(names.join(", ")));
    if (kind == "TSlideBar")
        for (const char* wanted : {"Master volume", "Balance", "Equalizer band 1", "Equalizer band 16"})
            QVERIFY2(names.contains(wanted), qPrintable(names.join(", ")));
    if (kind == "TGlowLabel")
        QVERIFY(names.contains("Close"));
}

// Play pressed by a screen reader plays, as a click does; a disabled button
// is not pressed; a slider steps as its arrow keys step it.
void TestAccessible::pressedThroughTheInterface()
{
    harness::WindowSet set(song_ + "\r\n");
    set.engine->calls.clear();
    QAccessibleInterface* play = of(Form2->ImgBtn5);
    QCOMPARE(play->text(QAccessible::Name), QString("Play"));
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY2(set.engine->calls.contains("Play"), qPrintable(set.engine->calls.join(", ")));
    QVERIFY(!Form2->ImgBtn5->isEnabled());   // playing: Play is off
    set.engine->calls.clear();
    // Uses the same interface again, now that the button is disabled. The press must be dropped,
    // just as a mouse click on a disabled button is.
    play->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!set.engine->calls.contains("Play"));

    orlix::Volume* volume = Form2->core->volume();
    const int before = Form3->SlideBar1->position();
    QAccessibleInterface* master = of(Form3->SlideBar1);
    master->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    // One increase is one step of the slider. The level is read from the core and not from the
    // slider, which shows that the change went all the way through.
    QCOMPARE(volume->level(orlix::Volume::Master), before + 1);
    // Setting a value directly must take the same path as stepping: both the core and the
    // interface have to report 20 afterwards.
    master->valueInterface()->setCurrentValue(20);
    QCOMPARE(volume->level(orlix::Volume::Master), 20);
    QCOMPARE(master->valueInterface()->currentValue().toInt(), 20);

    // the shuffle lamp tells whether it is on
    QAccessibleInterface* shuffle = of(Form2->shuffleMark);
    QVERIFY(shuffle->state().checkable && !shuffle->state().checked);
    shuffle->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(Form2->core->playlist()->shuffle());
    QVERIFY(shuffle->state().checked);
}

// Enter on a row plays it; Shift+F10 opens the menu as the Menu key does.
void TestAccessible::keysReachTheMenuAndThePlaylist()
{
    // Both rows name the same file, so the path could not tell which row was played; the current
    // index checked below can.
    harness::WindowSet set(song_ + "\r\n" + song_ + "\r\n");
    InstallContextMenus();
    Form1->show();
    // Some platforms never make a test window active. Being exposed is then accepted as enough to
    // go on.
    QVERIFY(QTest::qWaitForWindowActive(Form1) || QTest::qWaitForWindowExposed(Form1));
    orlix::Playlist* list = Form2->core->playlist();
    list->select(1);
    set.engine->calls.clear();
    Form1->list->setFocus();
    QTest::keyClick(Form1->list, Qt::Key_Return);
    QCOMPARE(list->current(), 1);
    QVERIFY2(set.engine->calls.contains("Play"), qPrintable(set.engine->calls.join(", ")));

    for (QWidget* window : {static_cast<QWidget*>(Form2), static_cast<QWidget*>(Form1)}) {
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QString opened;
        // Set before the key is sent, because an open menu may keep control until it closes. The
        // timer reads the first entry and closes the menu.
        QTimer::singleShot(300, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                // The question mark sets a menu without entries apart from no menu at all, which
                // leaves the text empty.
                opened = menu->actions().value(0) ? menu->actions().first()->text() : QString("?");
                menu->close();
            }
        });
        QTest::keyClick(window, Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY2(!opened.isEmpty(), qPrintable(window->windowTitle()));
        QCOMPARE(opened, QString("Add songs…"));
    }
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
