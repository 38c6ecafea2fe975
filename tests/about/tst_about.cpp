// The about window's countdown, credits and LED title, driven tick by tick.
#include "about/AboutWindow.h"
#include "layout/Layout.h"
#include "widgets/TIndicator.h"
#include "widgets/TLedScroll.h"
#include "widgets/TScrollingCreditsBox.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>
#include <memory>

// Drives the about window through showings by hand: ticks() calls the timer's slot directly and a
// fake millisecond clock feeds the credits and the LED title, so no test waits for real seconds. A
// showing is show() plus activation, which sets the count to 1; the ninth tick after that closes
// the window. Two counts run side by side, CloseCounter, which decides the closing, and the gauge,
// which normally keeps step with it. CloseCounter and CreditsRunning are free names, not read
// through the form, while the form itself is made anew for each test.
class TstAbout : public QObject {
    Q_OBJECT
    std::unique_ptr<TForm5> form;
    qint64 clock = 0;

    // A showing as the player window makes it, without the nested loop.
    void showWindow()
    {
        form->show();
        form->FormActivate();
    }
    // Calls the slot whether or not Timer1 is active, so a test that cares about the timer's state
    // has to check isActive() itself.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form->Timer1Timer();
    }

private slots:
    void init()
    {
        form = std::make_unique<TForm5>();
        clock = 0;
        // Both lambdas read the member through this, so a later assignment to clock is seen at the
        // next query. cleanup() destroys the form while clock still exists.
        form->ScrollingCreditsBox1->setClock([this] { return clock; });
        form->LedScroll1->setClock([this] { return clock; });
    }
    void cleanup() { form.reset(); }

    void windowAsDesigned()
    {
        QVERIFY(form->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->size(), orlix::layout::about::kSize);
        QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::black));
        QCOMPARE(form->Indicator1->toolTip(), QString("Click here to stop counter !"));
        QCOMPARE(form->Indicator1->position(), 0);
        QVERIFY(!form->Timer1->isActive());
        // Nine ticks of 2000 ms make 18 seconds for a window left alone.
        QCOMPARE(form->Timer1->interval(), 2000);
        QCOMPARE(form->LedScroll1->text(), "Orlix ver 1.o.a" + QString(23, ' '));
        // 15 characters of title and 23 blanks; the length of a scrolling pass follows from this.
        QCOMPARE(form->LedScroll1->text().size(), 38);
        const QList<QLabel*> headings{form->Label1, form->Label3, form->Label5, form->Label7, form->Label9};
        const QStringList texts{"About me:", "About this player :", "Known bugs :", "Thanx to :",
                                "At the end : Sorry for bad english !"};
        for (int i = 0; i < headings.size(); ++i)
            QCOMPARE(headings[i]->text(), texts[i]);
        QVERIFY(form->Label2->text().startsWith("Arno Kessel\n"));
        QVERIFY(form->Label2->text().contains("November 2ooo"));
        QVERIFY(form->Label2->text().contains("@example.org"));

        form->show();
        const QRect screen = form->screen()->geometry();
        // One pixel of slack, because the centre of an even width or height falls between two
        // pixels and is rounded.
        QVERIFY(qAbs(form->geometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(form->geometry().center().y() - screen.center().y()) <= 1);
    }

    void activationStartsTheCount()
    {
        form->show();
        // Waits for the window system's own activation instead of calling FormActivate(), so the
        // link from the event to the count is tested too.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(CloseCounter, 1);
        QVERIFY(CreditsRunning);
        QVERIFY(form->ScrollingCreditsBox1->moving());
        QVERIFY(form->LedScroll1->animating());
    }

    // Coming back from another program re-activates the window but does not
    // restart the count; the next showing does.
    void onlyTheFirstActivationOfAShowingCounts()
    {
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        ticks(3);
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(form.get(), &activate);
        // Three ticks took the counter from 1 to 4; a restart by the second activation would show
        // 1 here.
        QCOMPARE(CloseCounter, 4);

        form->hide();
        form->show();
        QApplication::sendEvent(form.get(), &activate);
        QCOMPARE(CloseCounter, 1);
    }

    void leftAloneClosesAfterNineTicks()
    {
        showWindow();
        for (int tick = 1; tick <= 8; ++tick) {
            form->Timer1Timer();
            // Tick 1 gives gauge 10 and counter 2, tick 8 gives gauge 80 and counter 9. The ninth
            // tick never shows 90: it closes the window and resets both.
            QCOMPARE(form->Indicator1->position(), tick * 10);
            QCOMPARE(CloseCounter, tick + 1);
            QVERIFY(form->isVisible());
        }
        form->Timer1Timer();
        QCOMPARE(form->Indicator1->position(), 0);
        QCOMPARE(CloseCounter, 1);
        QVERIFY(!form->isVisible());
        QVERIFY(!form->Timer1->isActive());

        showWindow();   // the next showing reads 0 and counts again
        QCOMPARE(form->Indicator1->position(), 0);
        QVERIFY(form->Timer1->isActive());
    }

    void theNinthTickEndsTheModalShowing()
    {
        bool closedByTicks = false;
        // Queued before exec() and run once its nested loop turns, since exec() does not return
        // until the window closes.
        QTimer::singleShot(0, form.get(), [&] {
            form->FormActivate();
            ticks(9);
            // Taken right after the ticks, so a close by the fallback below cannot pass for one by
            // the count. Both timers have the form as context and die with it, so the fallback
            // does not reach into the next test.
            closedByTicks = !form->isVisible();
        });
        QTimer::singleShot(5000, form.get(), [&] { form->reject(); });   // no hang if it fails
        form->exec();
        QVERIFY(closedByTicks);
        QCOMPARE(form->Indicator1->position(), 0);
    }

    // Holding keeps the count as well as the gauge: 3 ticks before the hold, then 5 and 1 after
    // it, make the nine that close the window.
    void gaugeClickHoldsAndResumes()
    {
        showWindow();
        ticks(3);
        QTest::mouseClick(form->Indicator1, Qt::LeftButton);
        QVERIFY(!form->Timer1->isActive());
        QCOMPARE(form->Indicator1->position(), 30);
        QVERIFY(form->isVisible());

        QTest::mouseClick(form->Indicator1, Qt::RightButton);   // any button
        QVERIFY(form->Timer1->isActive());
        QCOMPARE(form->Indicator1->position(), 30);
        ticks(5);
        QVERIFY(form->isVisible());
        QCOMPARE(form->Indicator1->position(), 80);
        ticks(1);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->Indicator1->position(), 0);
    }

    // Closing by the title hides the window but leaves the timer going and the gauge at 20. The
    // next showing resets CloseCounter alone, so the gauge runs two ticks ahead: 20 + 8 * 10 = 100
    // while the window is still open. The ninth tick closes it, which shows that the counter
    // decides and not a full gauge.
    void ledCloseKeepsTheTimerAndTheGauge()
    {
        showWindow();
        ticks(2);
        QTest::mouseClick(form->LedScroll1, Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(form->Timer1->isActive());

        showWindow();   // at once: the count starts from 1, the gauge goes on
        QCOMPARE(CloseCounter, 1);
        QCOMPARE(form->Indicator1->position(), 20);
        ticks(7);
        QCOMPARE(form->Indicator1->position(), 90);
        ticks(1);
        QCOMPARE(form->Indicator1->position(), 100);   // held at the top
        QVERIFY(form->isVisible());
        ticks(1);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->Indicator1->position(), 0);
        QVERIFY(!form->Timer1->isActive());
    }

    // With no new showing the old count goes on unseen: 2 ticks before the close and 6 after give
    // 80, and the ninth resets gauge and counter and stops the timer.
    void ledCloseLetsTheCountRunOutHidden()
    {
        showWindow();
        ticks(2);
        QTest::mouseClick(form->LedScroll1, Qt::LeftButton);
        ticks(6);
        QCOMPARE(form->Indicator1->position(), 80);
        QVERIFY(form->Timer1->isActive());
        ticks(1);
        QCOMPARE(form->Indicator1->position(), 0);
        QCOMPARE(CloseCounter, 1);
        QVERIFY(!form->Timer1->isActive());
        QVERIFY(!form->isVisible());
    }

    void creditsGoOnAcrossShowings()
    {
        TScrollingCreditsBox* box = form->ScrollingCreditsBox1;
        showWindow();
        QCOMPARE(form->Label1->y(), box->height());   // stacked from the bottom edge
        QCOMPARE(form->Label2->y(), form->Label1->y() + form->Label1->height() + 1);
        // The credits rise one pixel per 100 ms, so 5000 ms make 50 pixels.
        clock = 5000;
        box->layoutNow();
        QCOMPARE(form->Label1->y(), box->height() - 50);

        QTest::mouseClick(form->LedScroll1, Qt::LeftButton);
        clock = 9000;   // hidden for four seconds
        showWindow();
        // 9000 ms / 100 = 90: time spent hidden counts as if the credits had been on view. A
        // restart would give 0, a pause while hidden 50.
        QCOMPARE(box->scrolled(), 90);
        QCOMPARE(form->Label1->y(), box->height() - 90);
        QVERIFY(CreditsRunning);
    }

    void creditsClickAlternatesStopAndStart()
    {
        TScrollingCreditsBox* box = form->ScrollingCreditsBox1;
        showWindow();
        clock = 1000;
        // Brings Label1 up by 10 pixels, so that the point clicked next lies inside the panel.
        box->layoutNow();
        QTest::mouseClick(form->Label1, Qt::LeftButton, {}, QPoint(2, 2));   // a click on a label is the panel's
        QVERIFY(!CreditsRunning);
        QVERIFY(!box->moving());
        clock = 3000;
        // Unlike hidden time, stopped time does not count: the offset stays 10 from 1000 to 3000
        // ms, and the second after the restart adds 10 more.
        QCOMPARE(box->scrolled(), 10);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(CreditsRunning);
        clock = 4000;
        QCOMPARE(box->scrolled(), 20);

        // Stops the credits before closing, so the checks below can only hold if the showing
        // itself restarts them.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(form->LedScroll1, Qt::LeftButton);
        showWindow();   // a new showing sets the credits going again
        QVERIFY(CreditsRunning);
        QVERIFY(box->moving());
    }

    void ledTitleRunsAgainOnlyWhenFinished()
    {
        TLedScroll* led = form->LedScroll1;
        // Five passes at 20 ms per column; 38 characters of 6 columns make 228 columns, so a run
        // lasts 22800 ms.
        const qint64 run = qint64(5) * led->textColumns() * 20;
        showWindow();
        clock = 400;
        QCOMPARE(led->offset(), 20);
        QTest::mouseClick(led, Qt::LeftButton);
        showWindow();   // the run goes on
        QCOMPARE(led->offset(), 20);

        // Counted from the first showing at 0. Had the second showing restarted the run at 400, it
        // would still be going now.
        clock = run;   // five passes done
        QVERIFY(!led->animating());
        QCOMPARE(led->offset(), 0);
        QTest::mouseClick(led, Qt::LeftButton);
        showWindow();
        QVERIFY(led->animating());
        // The new run starts at the time of this showing, so 60 ms on it stands at 60 / 20 = 3
        // columns.
        clock = run + 60;
        QCOMPARE(led->offset(), 3);
    }
};

QTEST_MAIN(TstAbout)
#include "tst_about.moc"
