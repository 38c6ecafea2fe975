/*
 * Shows a small frameless black dialog that scrolls credits and closes itself after a countdown.
 * Each showing centres the window and clears a flag; the first activation after that resets the
 * shared counters and starts the timer, the credits and the LED text. Timer ticks then move the
 * indicator until the dialog closes. Clicking the indicator pauses or resumes the countdown,
 * clicking the credits pauses or resumes the scrolling, and clicking the LED text closes the
 * window at once.
 */
#include "about/AboutWindow.h"

#include "layout/Layout.h"

#include "widgets/NamedColors.h"
#include "widgets/TIndicator.h"
#include "widgets/TLedScroll.h"
#include "widgets/TScrollingCreditsBox.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <algorithm>

TForm5* Form5 = nullptr;
// Runs from 1 up to 10, and reaching 10 closes the window.
int CloseCounter = 1;
// Mirrors whether the credits scroll, so it has to change together with each Start or Stop of the
// box.
bool CreditsRunning = true;

namespace {

const QColor kLime(0, 255, 0);

QFont windowFont(bool bold = false)
{
    QFont f(QStringLiteral("Sans Serif"));
    // If the named family is not installed, the hint makes Qt choose another sans serif face.
    f.setStyleHint(QFont::SansSerif);
    // Sized in pixels, not points, so the text does not grow with the screen's DPI while the
    // layout's rectangles stay fixed.
    f.setPixelSize(11);
    f.setBold(bold);
    return f;
}

// Headings stay on one line and may grow wider than their place; body text keeps its width, wraps
// and may grow taller. Neither gets smaller than the designed size. The box is the label's parent
// and so deletes it.
QLabel* creditsLabel(TScrollingCreditsBox* box, const QRect& place, const QString& text,
                     const QColor& colour, bool heading)
{
    auto* l = new QLabel(text, box);
    l->setGeometry(place);
    // Font and wrapping are set before the measuring below, because sizeHint and heightForWidth
    // depend on both.
    l->setFont(windowFont(heading));
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(!heading);
    // The designed sizes fit the old system font; ours may run wider.
    if (heading)
        l->resize(std::max(place.width(), l->sizeHint().width()), place.height());
    else
        l->resize(place.width(), std::max(place.height(), l->heightForWidth(place.width())));
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    box->addComponent(l);
    return l;
}

} // namespace

namespace L = orlix::layout::about;

// Only builds and connects the parts. Nothing is started here; that waits for FormActivate, so the
// countdown cannot run before the window is seen.
TForm5::TForm5(QWidget* owner) : QDialog(owner, Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Orlix About"));
    setFixedSize(L::kSize);
    setFont(windowFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    Indicator1 = new TIndicator(this, L::Indicator1);
    Indicator1->setPosition(0);
    Indicator1->setBackground(Qt::black);
    Indicator1->setForeground(kLime);
    Indicator1->setToolTip(QStringLiteral("Click here to stop counter !"));
    connect(Indicator1, &TIndicator::OnMouseDown, this, &TForm5::Indicator1MouseDown);

    ScrollingCreditsBox1 = new TScrollingCreditsBox(this, L::ScrollingCreditsBox1);
    ScrollingCreditsBox1->setCompSpace(1);
    ScrollingCreditsBox1->setScrollStep(1);
    ScrollingCreditsBox1->setTimeDelay(100);
    connect(ScrollingCreditsBox1, &TScrollingCreditsBox::OnClick, this, &TForm5::ScrollingCreditsBox1Click);

    TScrollingCreditsBox* box = ScrollingCreditsBox1;
    Label1 = creditsLabel(box, L::Label1, QStringLiteral("About me:"), kLime, true);
    Label2 = creditsLabel(box, L::Label2,
                          QStringLiteral("Arno Kessel\nAnytown, Anyland\nNovember 2ooo\narno@example.org"),
                          Qt::white, false);
    Label3 = creditsLabel(box, L::Label3, QStringLiteral("About this player :"), kLime, true);
    Label4 = creditsLabel(box, L::Label4,
                          QStringLiteral("I made this player in two days, just as an exercise. I am not a "
                                         "programmer at all, I only like to play a little with my "
                                         "development tool."),
                          Qt::white, false);
    Label5 = creditsLabel(box, L::Label5, QStringLiteral("Known bugs :"), kLime, true);
    Label6 = creditsLabel(box, L::Label6,
                          QStringLiteral("On some PCI sound cards the oscilloscope and the left and right "
                                         "peak meters do not show any level.\n"
                                         "I did not find why, I tried the player only on three computers.\n"
                                         "If you have some idea, please write me !"),
                          Qt::white, false);
    Label7 = creditsLabel(box, L::Label7, QStringLiteral("Thanx to :"), kLime, true);
    Label8 = creditsLabel(box, L::Label8,
                          QStringLiteral("The maker of my development tool, for version 3.0 (my processor "
                                         "is weak, so I took this one)\n"
                                         "The web site of free components\n"
                                         "and all the people who are behind it\n"
                                         "My friends, for installing this player\n"
                                         "and telling me what is wrong"),
                          Qt::white, false);
    Label9 = creditsLabel(box, L::Label9, QStringLiteral("At the end : Sorry for bad english !"),
                          Qt::yellow, true);

    LedScroll1 = new TLedScroll(this, L::LedScroll1);
    LedScroll1->setText(QStringLiteral("Orlix ver 1.o.a") + QString(23, QLatin1Char(' ')));
    LedScroll1->setAniTimes(5);
    LedScroll1->setPixelSize(1);
    LedScroll1->setCharSpace(1);
    LedScroll1->setBevelWidth(3);
    LedScroll1->setColors(Qt::black, kLime, namedcolor::clGray);
    connect(LedScroll1, &TLedScroll::OnClick, this, &TForm5::LedScroll1Click);

    Timer1 = new QTimer(this);
    // Nine ticks of 2 s take the counter from 1 to 10, so an undisturbed window stays for about 18
    // s.
    Timer1->setInterval(2000);
    connect(Timer1, &QTimer::timeout, this, &TForm5::Timer1Timer);
}

void TForm5::FormActivate()
{
    CloseCounter = 1;
    CreditsRunning = true;
    // Starting a running QTimer would begin its interval again; the check lets the current one run
    // on.
    if (!Timer1->isActive())
        Timer1->start();
    ScrollingCreditsBox1->Start();
    LedScroll1->StartAnimation();
}

// Eight ticks move the indicator from 0 to 80 and the counter to 9. The ninth makes the counter
// 10, which sets both back for the next showing, closes the window and stops the timer.
void TForm5::Timer1Timer()
{
    ++CloseCounter;
    Indicator1->setPosition(Indicator1->position() + 10);
    if (CloseCounter >= 10) {
        Indicator1->setPosition(0);
        CloseCounter = 1;
        close();
        Timer1->stop();
    }
}

// The counter is kept while paused. Stopped at 4, the countdown still needs six ticks after the
// next click, about 12 s, as restarting the timer begins a full interval.
void TForm5::Indicator1MouseDown()
{
    if (Timer1->isActive())
        Timer1->stop();
    else
        Timer1->start();
}

void TForm5::ScrollingCreditsBox1Click()
{
    if (CreditsRunning) {
        ScrollingCreditsBox1->Stop();
        CreditsRunning = false;
    } else {
        ScrollingCreditsBox1->Start();
        CreditsRunning = true;
    }
}

void TForm5::LedScroll1Click()
{
    close();
}

bool TForm5::event(QEvent* e)
{
    // Switching to another program and back is no new activation of this
    // window: only the first activation of each showing counts.
    if (e->type() == QEvent::WindowActivate && !activatedSinceShow_) {
        // Set before FormActivate runs, so later activations in the same showing do not restart
        // the countdown or credits the user has stopped.
        activatedSinceShow_ = true;
        FormActivate();
    }
    return QDialog::event(e);
}

void TForm5::showEvent(QShowEvent* e)
{
    // Uses the full screen area, panels included. On a 1920 x 1080 screen at the origin, a 300 x
    // 200 window would go to (959 - 149, 539 - 99) = (810, 440).
    if (QScreen* s = screen())
        move(s->geometry().center() - rect().center());
    // Cleared on each show, so that the activation which follows counts as a first one again.
    activatedSinceShow_ = false;
    QDialog::showEvent(e);
}

void TForm5::keyPressEvent(QKeyEvent* e)
{
    // QDialog would close the window on Escape; accepting the key here without passing it on keeps
    // it open. Other keys get the normal dialog handling.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}
