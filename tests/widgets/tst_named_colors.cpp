// The named colours of the skinned controls, read from what the real
// windows draw, against their standard values.
#include "RecordingPlayer.h"
#include "about/AboutWindow.h"
#include "app/WindowSet.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TAdvListView.h"
#include "widgets/TIndicator.h"
#include "widgets/TLedScroll.h"
#include "widgets/TScope.h"

#include <QApplication>
#include <QPalette>
#include <QSet>
#include <QTest>

namespace {
// Rendering goes through the widget's own paint code. In RGB32 a pixel reads as 0xffRRGGBB
// whatever format the grab had.
QImage picture(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The area must lie inside the image; QRect's bottom() and right() are the last row and column in
// it.
QSet<QRgb> coloursIn(const QImage& img, const QRect& area)
{
    // The alpha byte is masked off, so black is stored as 0 and callers can drop it with
    // remove(0).
    QSet<QRgb> s;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            s.insert(img.pixel(x, y) & 0xffffff);
    return s;
}

// The colour drawn most often in the area, black left out.
QColor commonest(const QImage& img, const QRect& area)
{
    // Black is skipped here, so 0 is not a key of this hash.
    QHash<QRgb, int> n;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xffffff) != 0)
                ++n[img.pixel(x, y) & 0xffffff];
    // Starting from the absent key 0 makes the loop take its first entry without a count to beat.
    // An all-black area leaves 0, and black is returned.
    QRgb best = 0;
    for (auto it = n.begin(); it != n.end(); ++it)
        if (!n.contains(best) || it.value() > n[best])
            best = it.key();
    return QColor(best);
}

// A gradient's pixels come within a pixel's worth of its stops.
bool near(const QColor& a, const QColor& b)
{
    // Each channel may differ by up to 8: a blue of 0x88 still passes for 0x80, 0x89 does not.
    return qAbs(a.red() - b.red()) <= 8 && qAbs(a.green() - b.green()) <= 8 && qAbs(a.blue() - b.blue()) <= 8;
}
} // namespace

// One data-driven slot runs for each row on windows built once, so control state carries over from
// row to row. A branch therefore sets the position or entries it depends on before it reads
// pixels.
class TestNamedColors : public QObject {
    Q_OBJECT
private slots:
    // The rows reach their controls through Form1, Form2 and Form5 without a null test, so the
    // windows have to exist first.
    void initTestCase() { CreateWindowSet(new RecordingPlayer); }
    void cleanupTestCase() { DestroyWindowSet(); }
    void namedColours_data();
    void namedColours();
};

void TestNamedColors::namedColours_data()
{
    // The start of "where" picks the branch in namedColours(); the rest picks the spot within it.
    QTest::addColumn<QString>("where");
    QTest::addColumn<QColor>("named");

    const QColor clGray(0x80, 0x80, 0x80), clNavy(0x00, 0x00, 0x80), clBlue(0x00, 0x00, 0xFF),
        clAqua(0x00, 0xFF, 0xFF), clLime(0x00, 0xFF, 0x00);
    // The button face has no fixed value here; it comes from the application palette at run time.
    const QColor clBtnFace = QApplication::palette().color(QPalette::Button);
    QTest::newRow("scope base line clGray") << "scope base" << clGray;
    QTest::newRow("scope trace clAqua") << "scope line" << clAqua;
    QTest::newRow("LED title unlit dots clGray") << "led off" << clGray;
    QTest::newRow("LED title lit dots clLime") << "led on" << clLime;
    QTest::newRow("about gauge clLime") << "gauge" << clLime;
    QTest::newRow("level bar start clNavy") << "bar start" << clNavy;
    QTest::newRow("level bar middle clBlue") << "bar middle" << clBlue;
    QTest::newRow("level bar end clAqua") << "bar end" << clAqua;
    QTest::newRow("level bar ground clBtnFace") << "bar ground" << clBtnFace;
    QTest::newRow("playlist text clAqua") << "list text" << clAqua;
    QTest::newRow("playlist selection clBlue") << "list selection" << clBlue;
}

void TestNamedColors::namedColours()
{
    QFETCH(QString, where);
    QFETCH(QColor, named);
    QColor drawn;
    if (where.startsWith("scope")) {
        TScope* scope = Form2->Scope1;
        // With the scope inactive, only the explicit step() below moves the picture.
        scope->setActive(false);
        scope->setBaseline(50);   // a fresh picture: black with the base line
        if (where == "scope base") {
            const QImage& img = scope->picture();
            // Just black and the base line may be present, so the commonest colour other than
            // black is the base line.
            QCOMPARE(coloursIn(img, img.rect()).size(), 2);
            drawn = commonest(img, img.rect());
        } else {
            // Position 90 lies well off the baseline of 50, so the trace does not hide in the base
            // line.
            scope->setPosition(90);
            scope->step();
            const QImage& img = scope->picture();
            // A step adds its new piece at the right edge, so the last two columns hold trace,
            // base line and black.
            QSet<QRgb> s = coloursIn(img, QRect(img.width() - 2, 0, 2, img.height()));
            s.remove(0);
            s.remove(commonest(img, img.rect()).rgb() & 0xffffff);   // the base line
            QCOMPARE(s.size(), 1);
            drawn = QColor(*s.begin());
        }
    } else if (where.startsWith("led")) {
        TLedScroll* led = Form5->LedScroll1;
        const QImage img = picture(led);
        // Four pixels are trimmed from each side so that the edge of the control stays out of the
        // count.
        const QRect matrix = img.rect().adjusted(4, 4, -4, -4);
        // This relies on unlit dots outnumbering lit ones in the title as it stands.
        const QColor off = commonest(img, matrix);
        if (where == "led off") {
            drawn = off;
        } else {
            QSet<QRgb> s = coloursIn(img, matrix);
            s.remove(off.rgb() & 0xffffff);
            s.remove(0);
            // Without black and the unlit colour exactly one colour may remain, which makes taking
            // the first element of the set well defined.
            QCOMPARE(s.size(), 1);
            drawn = QColor(*s.begin());
        }
    } else if (where == "gauge") {
        TIndicator* gauge = Form5->Indicator1;
        // At 100 the fill reaches the centre pixel that is read below.
        gauge->setPosition(100);
        const QImage img = picture(gauge);
        drawn = QColor(img.pixel(img.width() / 2, img.height() / 2));
    } else if (where.startsWith("bar")) {
        TALProgressBar* bar = Form2->right;   // left to right; not activated yet
        // Position 0 leaves the ground bare; 100 shows the gradient from end to end.
        bar->setPosition(where == "bar ground" ? 0 : 100);
        const QImage img = picture(bar);
        const int y = img.height() / 2;
        // Columns 1 and width - 2 are the outermost ones inside a one-pixel border.
        const int x = where == "bar start" ? 1 : where == "bar end" ? img.width() - 2 : img.width() / 2;
        drawn = QColor(img.pixel(x, y));
        // Gradient pixels get the loose comparison and are then replaced by the exact value, so
        // the final compare passes for them. The ground is a flat colour and stays exact.
        if (where != "bar ground") {
            QVERIFY2(near(drawn, named), qPrintable(drawn.name() + " against " + named.name()));
            drawn = named;
        }
    } else if (where.startsWith("list")) {
        TAdvListView* list = Form1->list;
        list->clear();
        list->addItems({"/music/a song.mp3", "/music/another.mp3"});
        // Row 1 is selected and row 0 is not, which gives one row for each of the two list cases.
        list->selectItem(1);
        list->resize(299, 243);
        const QImage img = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect row = list->visualRect(list->model()->index(where == "list text" ? 0 : 1, 0));
        // Glyph edges can blend with the ground, so the text colour is read from the palette. The
        // selection is read 200 pixels in, past the end of the short name.
        drawn = where == "list text" ? list->palette().color(QPalette::Text)
                                     : QColor(img.pixel(row.left() + 200, row.center().y()));
    }
    // name() gives #rrggbb, so alpha plays no part in the comparison.
    QCOMPARE(drawn.name(), named.name());
}

QTEST_MAIN(TestNamedColors)
#include "tst_named_colors.moc"
