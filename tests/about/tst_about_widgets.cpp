// The about window's own widgets: the gauge, the credits panel, the LED title.
#include "widgets/TIndicator.h"
#include "widgets/TLedScroll.h"
#include "widgets/TScrollingCreditsBox.h"

#include <QtTest>

namespace {
int countColour(const QImage& img, QColor c)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += img.pixelColor(x, y) == c;
    return n;
}
} // namespace

class TstAboutWidgets : public QObject {
    Q_OBJECT
private slots:
    void gaugeClampsAndFillsFromTheBottom_data()
    {
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("position");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("100") << 100 << 100;
        QTest::newRow("110") << 110 << 100;
        QTest::newRow("-5") << -5 << 0;
    }
    void gaugeClampsAndFillsFromTheBottom()
    {
        QFETCH(int, set);
        QFETCH(int, position);
        QWidget top;
        TIndicator gauge(&top, QRect(0, 0, 32, 168));
        gauge.setBackground(Qt::black);
        gauge.setForeground(Qt::green);
        gauge.setPosition(set);
        QCOMPARE(gauge.position(), position);

        const QImage img = gauge.grab().toImage();
        int litRows = 0, highest = img.height();
        for (int y = 0; y < img.height(); ++y)
            if (img.pixelColor(16, y) == QColor(Qt::green)) {
                ++litRows;
                highest = std::min(highest, y);
            }
        const int inner = 168 - 4;
        const int filled = litRows ? img.height() - 2 - highest : 0;
        QVERIFY(qAbs(filled - inner * position / 100) <= 1);
        QVERIFY(litRows >= inner * position / 100 * 3 / 4 - 1);   // segments with gaps
        QCOMPARE(img.pixelColor(1, 1), QColor(Qt::black));
    }

    void creditsStackAndWrapWithAnEmptyPanel()
    {
        QWidget top;
        TScrollingCreditsBox box(&top, QRect(0, 0, 100, 50));
        qint64 clock = 0;
        box.setClock([&] { return clock; });
        box.setTimeDelay(100);
        QWidget* a = new QWidget;
        QWidget* b = new QWidget;
        QWidget* c = new QWidget;
        a->resize(80, 10);
        b->resize(80, 20);
        c->resize(80, 30);
        for (QWidget* w : {a, b, c})
            box.addComponent(w);
        QVERIFY(!a->isVisibleTo(&box));

        box.Start();
        QVERIFY(a->isVisibleTo(&box));
        QCOMPARE(a->y(), 50);   // from the bottom edge down, one pixel apart
        QCOMPARE(b->y(), 61);
        QCOMPARE(c->y(), 82);

        clock = 5900;   // 59 steps: a still touches the top edge
        box.layoutNow();
        QCOMPARE(a->y(), -9);
        clock = 6000;   // a is wholly above: back one panel below c
        box.layoutNow();
        QCOMPARE(a->y(), c->y() + c->height() + 50);
        QCOMPARE(b->y(), 1);
        clock = 8300;   // b is wholly above: back one pixel below a
        box.layoutNow();
        QCOMPARE(b->y(), a->y() + a->height() + 1);

        // one period (the stack plus an empty panel) later all stand as at the start
        const int period = 11 + 21 + 31 + 50 - 1;
        clock = qint64(period) * 100;
        box.layoutNow();
        QCOMPARE(a->y(), 50);
        QCOMPARE(c->y(), 82);

        box.Start();   // a later start while moving changes nothing
        clock += 100;
        box.layoutNow();
        QCOMPARE(a->y(), 49);
    }

    void creditsTickOnlyWhileShown()
    {
        QWidget top;
        top.resize(100, 50);
        TScrollingCreditsBox box(&top, QRect(0, 0, 100, 50));
        box.setTimeDelay(10);
        auto* w = new QWidget;
        w->resize(80, 10);
        box.addComponent(w);
        box.Start();
        top.show();
        QTRY_VERIFY(w->y() < 50);   // the real clock moves it on
        top.hide();
        const int hiddenAt = w->y();
        QTest::qWait(60);
        QCOMPARE(w->y(), hiddenAt);   // no timer while hidden ...
        top.show();
        QVERIFY(w->y() <= hiddenAt - 5);   // ... but the time has counted
    }

    void ledDotsScrollLeftAndStop()
    {
        QWidget top;
        TLedScroll led(&top, QRect(0, 0, 425, 27));
        qint64 clock = 0;
        led.setClock([&] { return clock; });
        led.setColors(Qt::black, Qt::green, Qt::gray);
        led.setText("Orlix ver 1.o.a" + QString(23, ' '));
        led.setAniTimes(5);
        QCOMPARE(led.textColumns(), 38 * 6);

        const QImage still = led.grab().toImage();
        const int lit = countColour(still, Qt::green);
        QVERIFY(lit > 100);
        QVERIFY(countColour(still, Qt::gray) > 1000);   // the unlit dots
        // 1-pixel dots with 1-pixel gaps: no two lit pixels touch side by side
        for (int y = 0; y < still.height(); ++y)
            for (int x = 1; x < still.width(); ++x)
                QVERIFY(!(still.pixelColor(x, y) == Qt::green && still.pixelColor(x - 1, y) == Qt::green));

        led.StartAnimation();
        QVERIFY(led.animating());
        clock = 20;   // one step: every dot one column (two pixels) left
        led.tick();
        const QImage moved = led.grab().toImage();
        for (int y = 0; y < still.height(); ++y)
            for (int x = 5; x < 300; ++x)
                QCOMPARE(moved.pixelColor(x, y) == Qt::green, still.pixelColor(x + 2, y) == Qt::green);

        clock = qint64(5) * 228 * 20 - 20;
        QVERIFY(led.animating());
        QCOMPARE(led.offset(), 227);
        clock += 20;   // five passes: stopped, the text back in place
        led.tick();
        QVERIFY(!led.animating());
        QCOMPARE(led.grab().toImage(), still);
    }

    void ledClickEmits()
    {
        QWidget top;
        TLedScroll led(&top, QRect(0, 0, 425, 27));
        QSignalSpy spy(&led, &TLedScroll::OnClick);
        QTest::mouseClick(&led, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_MAIN(TstAboutWidgets)
#include "tst_about_widgets.moc"
