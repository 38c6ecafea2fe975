// Windows that stick together: where a dragged window snaps, and what a
// drag of the player (by its face, as a user drags) takes along.
#include "widgets/Docking.h"
#include "widgets/TPlasmaForm.h"

#include <QTest>

class TestDocking : public QObject {
    Q_OBJECT
private slots:
    void snapsWithinTenPixels_data();
    void snapsWithinTenPixels();
    void dockedWindowsMoveWithTheMain();
};

void TestDocking::snapsWithinTenPixels_data()
{
    QTest::addColumn<QRect>("dragged");
    QTest::addColumn<QPoint>("to");
    // The other window: 100,100 200 x 100 (right edge 299, bottom 199).
    QTest::newRow("near its right edge") << QRect(305, 120, 50, 50) << QPoint(300, 120);
    QTest::newRow("overlapping its right edge") << QRect(292, 120, 50, 50) << QPoint(300, 120);
    QTest::newRow("near its left edge") << QRect(42, 150, 50, 50) << QPoint(50, 150);
    QTest::newRow("below it, left edges in line") << QRect(108, 204, 50, 50) << QPoint(100, 200);
    QTest::newRow("above it, right edges in line") << QRect(245, 45, 50, 50) << QPoint(250, 50);
    QTest::newRow("beside it, tops in line") << QRect(300, 93, 50, 50) << QPoint(300, 100);
    QTest::newRow("eleven pixels off: free") << QRect(311, 120, 50, 50) << QPoint(311, 120);
    QTest::newRow("near the edge's line but far below") << QRect(305, 400, 50, 50) << QPoint(305, 400);
}

void TestDocking::snapsWithinTenPixels()
{
    QFETCH(QRect, dragged);
    QFETCH(QPoint, to);
    QCOMPARE(Docking::snapped(dragged, {QRect(100, 100, 200, 100)}), to);
}

namespace {
struct Window : QWidget {
    TPlasmaForm* face;
    explicit Window(QSize size) : QWidget(nullptr, Qt::FramelessWindowHint)
    {
        resize(size);
        face = new TPlasmaForm(this);
        face->resize(size);
    }
};

// The mouse pressed on the face and moved `by` on the screen, in two steps;
// each event is placed in the window where it is by then, as a real one.
void drag(Window* w, QPoint by)
{
    const QPoint at(5, 5), start = w->pos();
    QTest::mousePress(w->face, Qt::LeftButton, {}, at);
    QTest::mouseMove(w->face, at + by / 2 - (w->pos() - start));
    QTest::mouseMove(w->face, at + by - (w->pos() - start));
    QTest::mouseRelease(w->face, Qt::LeftButton, {}, at + by - (w->pos() - start));
}
} // namespace

void TestDocking::dockedWindowsMoveWithTheMain()
{
    Window player({200, 100}), list({150, 120}), mixer({80, 60});
    Docking::instance().add(&player, true);
    Docking::instance().add(&list, false);
    Docking::instance().add(&mixer, false);
    player.move(100, 100);
    list.move(500, 100);
    mixer.move(100, 400);
    for (QWidget* w : {(QWidget*)&player, (QWidget*)&list, (QWidget*)&mixer})
        w->show();
    // The list dragged near the player's right edge snaps to it; the mixer
    // below the list docks through it.
    drag(&list, QPoint(-194, 3));
    QCOMPARE(list.pos(), QPoint(300, 100));
    drag(&mixer, QPoint(204, -176));
    QCOMPARE(mixer.pos(), QPoint(300, 220));
    QCOMPARE(Docking::instance().docked().size(), 2);
    // The player takes both along.
    drag(&player, QPoint(40, 30));
    QCOMPARE(player.pos(), QPoint(140, 130));
    QCOMPARE(list.pos(), QPoint(340, 130));
    QCOMPARE(mixer.pos(), QPoint(340, 250));
    // The list dragged off on its own leaves; the mixer stays where it is.
    drag(&list, QPoint(100, 200));
    QCOMPARE(list.pos(), QPoint(440, 330));
    drag(&player, QPoint(-40, -30));
    QCOMPARE(player.pos(), QPoint(100, 100));
    QCOMPARE(list.pos(), QPoint(440, 330));
    QCOMPARE(mixer.pos(), QPoint(340, 250));
}

QTEST_MAIN(TestDocking)
#include "tst_docking.moc"
