// Renders the four skinned windows with their real widgets into PNGs, to
// look at the artwork as the program shows it:
//   QT_QPA_PLATFORM=offscreen build/tests/widgets/skin_preview <folder>
// writes <window>.png and <window>_2x.png (nearest-neighbour, as a 2x screen).
// With --show (on a real X server) it then keeps the player window open at
// 6,6, shaped and draggable, until it is closed.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPainter>

#include "widgets/NamedColors.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TAdvListView.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/TLEDIndicator.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TRxLabel.h"
#include "widgets/TScope.h"
#include "widgets/TSkinLabel.h"
#include "widgets/TSlideBar.h"
#include "widgets/TTrackBar.h"

namespace {

// Shows the window, grabs it and saves it at its own size and doubled. The name picks the mask in
// the resources as well as the file name, while state goes into the file name alone, so one window
// can be saved in several states.
void shoot(QWidget& w, const QString& dir, const QString& name, const QString& state = {}) {
    w.show();
    // Lets the show and paint events through before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    // Show the outline as the desktop would: outside the mask, a checker.
    const QImage mask(QStringLiteral(":/skins/%1/mask.png").arg(name));
    QImage out(shot.size(), QImage::Format_ARGB32);
    // The mask is in logical pixels and the shot in device pixels. At a ratio of 2, pixel 101 of
    // the shot belongs to pixel 50 of the mask.
    const int dpr = qRound(shot.devicePixelRatio());   // QT_SCALE_FACTOR=2 shows the 2x screen
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            // A window without a mask counts as inside everywhere. The null test has to come
            // first, as a null image has no pixels to ask for.
            const bool inside = mask.isNull() || qAlpha(mask.pixel(x / dpr, y / dpr)) > 0;
            // Squares of 8 pixels: x 0 to 7 in the top row gives an even sum and the light colour,
            // x 8 to 15 an odd one and the dark colour.
            out.setPixel(x, y, inside ? shot.pixel(x, y) : (((x / 8 + y / 8) % 2) ? 0xff8a9aa8 : 0xffc8d2da));
        }
    const QString base = dir + QLatin1Char('/') + name + state;
    out.save(base + QStringLiteral(".png"));
    // Doubles the pixels of the shot, so with QT_SCALE_FACTOR=2 this picture is four times the
    // logical size.
    out.scaled(out.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(base + QStringLiteral("_2x.png"));
    w.hide();
}

// The parent owns the label. The font size is in pixels, so the text keeps its fit to the artwork
// whatever the screen's DPI.
QLabel* label(QWidget* parent, const QRect& r, const QString& text, const QColor& c, int px) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    QFont f(QStringLiteral("Sans Serif"));
    f.setPixelSize(px);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, c);
    l->setPalette(pal);
    return l;
}

}  // namespace

// Builds the windows one after the other and saves each when its controls are set. They live on
// the stack until main ends, so the player can be changed and saved again at the end. The controls
// belong to their parents, which is why many are created without keeping a pointer.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);

    // player
    QWidget player;
    player.setWindowFlags(Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&player);
    face->LoadSkin(QStringLiteral("player"));
    const QRect places[] = {{14, 26, 40, 13},  {306, 66, 53, 27}, {266, 94, 53, 26}, {222, 121, 54, 27},
                            {167, 148, 53, 26}, {117, 173, 53, 27}, {66, 177, 40, 26}, {22, 159, 40, 27},
                            {22, 197, 40, 26}};
    // Kept for the end of main, where these buttons are disabled for a second picture and enabled
    // again for --show.
    TImgBtn* btns[9];
    for (int i = 0; i < 9; ++i) {
        btns[i] = new TImgBtn(face, places[i]);
        // The skin counts its buttons from 1, so btns[2] is ImgBtn3.
        btns[i]->LoadSkin(QStringLiteral("player"), QStringLiteral("ImgBtn%1").arg(i + 1));
    }
    btns[2]->setEnabled(false);   // Pause is disabled at start
    auto* scrol1 = new TSkinLabel(face, {68, 46, 189, 9}, QStringLiteral(":/skins/font_caption.png"));
    scrol1->setCaption("Welcome to Orlix ver 1.0a ! ! !" + QByteArray(44, ' '));
    auto* scrol2 = new TSkinLabel(face, {58, 58, 219, 9}, QStringLiteral(":/skins/font_caption.png"));
    scrol2->setCaption("Mpeg 1 Layer 3 - 128 KBps 44100 Hz");
    auto* total = new TSkinLabel(face, {48, 68, 135, 9}, QStringLiteral(":/skins/font_time.png"));
    total->setCaption("Total length : 01:02:05");
    auto* curent = new TSkinLabel(face, {44, 78, 147, 9}, QStringLiteral(":/skins/font_time.png"));
    curent->setCaption("Current position : 00:12:34");
    auto* info = new TDigitalDisplay(face, {202, 65, 79, 21}, QColor(0, 255, 0));
    info->setText(QStringLiteral("Playing"));
    auto* seek = new TTrackBar(face, {40, 90, 215, 7});
    seek->setPosition(120);
    auto* scope = new TScope(face, {40, 100, 173, 27});
    scope->setColors(Qt::black, Qt::black, namedcolor::clAqua, namedcolor::clGray);
    // The scope is not active yet, so its steps are made by hand, one after each reading. The
    // product of sine and cosine stays within 1, which keeps the readings between 20 and 80.
    for (int i = 0; i < 90; ++i) {
        scope->setPosition(50 + int(30 * std::sin(i / 4.0) * std::cos(i / 13.0)));
        scope->step();
    }
    // Two bars of the same size side by side, growing away from each other. The direction is
    // called dir2 because dir is the output folder.
    for (auto [r, dir2, pos] : {std::tuple{QRect(46, 130, 75, 7), TALProgressBar::pdRightToLeft, 70},
                                std::tuple{QRect(126, 130, 75, 7), TALProgressBar::pdLeftToRight, 55}}) {
        auto* bar = new TALProgressBar(face, r, dir2);
        bar->setBarColors(QColor(0, 0, 128), QColor(0, 0, 255), QColor(0, 255, 255));
        bar->setBackgroundColor(Qt::black);
        bar->setBorderColors(Qt::black, Qt::black);
        bar->setPosition(pos);
    }
    // Has no skin loaded and is not in btns, so the loops at the end leave it alone.
    new TImgBtn(face, {287, 18, 100, 37});
    shoot(player, dir, QStringLiteral("player"));

    // playlist
    QWidget playlist;
    auto* pface = new TPlasmaForm(&playlist);
    pface->LoadSkin(QStringLiteral("playlist"));
    auto* list = new TAdvListView(pface, {28, 28, 299, 243});
    QVector<QByteArray> songs;
    for (int i = 0; i < 40; ++i) songs.append(QByteArray("/home/user/Music/Artist ") + QByteArray::number(i) + " - Song title.mp3");
    list->addItems(songs);
    // Songs are numbered from 0, so this is Artist 3. The labels below name 2 as previous and 4 as
    // next, and the caption names 3: change them together.
    list->selectItem(3);
    new TRxLabel(pface, {28, 280, 60, 13}, QStringLiteral("Previous :"), Qt::black, true, QColor(0, 255, 0));
    new TRxLabel(pface, {88, 280, 249, 13}, QStringLiteral("/home/user/Music/Artist 2 - Song title.mp3"), QColor(0, 255, 0), false);
    new TRxLabel(pface, {28, 296, 37, 13}, QStringLiteral("Next :"), Qt::black, true, QColor(0, 255, 0));
    new TRxLabel(pface, {62, 296, 269, 13}, QStringLiteral("/home/user/Music/Artist 4 - Song title.mp3"), QColor(0, 255, 0), false);
    const QRect pplaces[] = {{46, 310, 44, 22}, {88, 310, 44, 22}, {132, 310, 45, 22},
                             {176, 309, 44, 22}, {219, 309, 44, 22}, {264, 310, 45, 22}};
    for (int i = 0; i < 6; ++i) {
        auto* b = new TImgBtn(pface, pplaces[i]);
        b->LoadSkin(QStringLiteral("playlist"), QStringLiteral("ImgBtn%1").arg(i + 1));
        // Leaves ImgBtn4 disabled, so the picture shows both looks of a button.
        if (i == 3) b->setEnabled(false);
    }
    auto* sad = new TSkinLabel(pface, {30, 336, 295, 7}, QStringLiteral(":/skins/font_caption.png"));
    sad->setCaption("/home/user/Music/Artist 3 - Song title.mp3");
    new TGlowLabel(pface, {332, 14, 7, 13}, QStringLiteral("x"), Qt::red, 11);
    shoot(playlist, dir, QStringLiteral("playlist"));

    // mixer
    QWidget mixer;
    auto* mface = new TPlasmaForm(&mixer);
    mface->LoadSkin(QStringLiteral("mixer"));
    auto* s1 = new TSlideBar(mface, {49, 60, 13, 90});
    s1->setPosition(80);
    auto* s2 = new TSlideBar(mface, {80, 61, 13, 90});
    s2->setPosition(60);
    auto* s3 = new TSlideBar(mface, {120, 149, 96, 14}, TSlideBar::orHorizontal);
    s3->setThumbStyle(TSlideBar::tsBar1);
    s3->setPosition(50);
    // The numbers repeat the positions of the three sliders above, in the same order. Nothing
    // links them, so a changed slider needs its number changed here.
    for (auto [r, v] : {std::pair{QRect(44, 41, 22, 11), 80}, {QRect(77, 41, 22, 11), 60}, {QRect(156, 136, 22, 11), 50}})
        (new TLEDIndicator(mface, r))->setValue(v);
    new QCheckBox(mface);
    // Finds the box by its type, which works while it is the one check box in this window.
    mface->findChild<QCheckBox*>()->setGeometry(105, 130, 12, 12);
    const QPoint mute[] = {{105, 71}, {106, 85}, {108, 99}, {106, 113}};
    const char* letters = "Mute";
    // One label per letter, because the letters stand below each other at slightly different x
    // positions.
    for (int i = 0; i < 4; ++i) label(mface, QRect(mute[i], QSize(12, 14)), QString(QLatin1Char(letters[i])), Qt::yellow, 11);
    new TGlowLabel(mface, {107, 26, 8, 16}, QStringLiteral("x"), Qt::red, 13);
    shoot(mixer, dir, QStringLiteral("mixer"));

    // equalizer
    QWidget eq;
    auto* eface = new TPlasmaForm(&eq);
    eface->LoadSkin(QStringLiteral("equalizer"));
    // The gaps are 25 or 26 pixels, so they can't be computed with a fixed step: 30 + 15 * 26
    // would be 420, not 418.
    const int lefts[16] = {30, 56, 82, 108, 133, 159, 185, 211, 237, 263, 289, 315, 340, 366, 392, 418};
    for (int i = 0; i < 16; ++i) {
        auto* s = new TSlideBar(eface, {lefts[i], 24, 5, 90});
        s->setThickness(4);
        // A wave between 20 and 80, so that neighbouring sliders differ. At i = 4 the sine is
        // almost 1, and the cut to a whole number gives 79.
        s->setPosition(50 + int(30 * std::sin(i / 2.5)));
    }
    (new QCheckBox(eface))->setGeometry(446, 102, 12, 12);
    label(eface, {446, 60, 13, 20}, QStringLiteral("E"), QColor(0, 255, 0), 16);
    label(eface, {444, 76, 15, 20}, QStringLiteral("Q"), QColor(0, 255, 0), 16);
    new TGlowLabel(eface, {454, 14, 8, 16}, QStringLiteral("x"), Qt::red, 13);
    shoot(eq, dir, QStringLiteral("equalizer"));

    // the player's buttons in their other states
    for (TImgBtn* b : btns) b->setEnabled(false);
    // The state in the name keeps this from overwriting the first picture of the player.
    shoot(player, dir, QStringLiteral("player"), QStringLiteral("_disabled"));
    // The option counts only as the second argument, after the folder.
    if (argc > 2 && QByteArray(argv[2]) == "--show") {
        // Undoes the disabling for the picture above, then puts Pause back to its state at start.
        for (TImgBtn* b : btns) b->setEnabled(true);
        btns[2]->setEnabled(false);
        // The animations start after the pictures are saved, so those don't depend on timing.
        scrol1->setActive(true);
        scrol2->setActive(true);
        scope->setActive(true);
        player.setWindowTitle(QStringLiteral("Orlix"));
        player.move(6, 6);
        player.show();
        // The first button ends the program. shoot has hidden the other windows, so closing the
        // player also ends it, as Qt quits with the last visible window.
        QObject::connect(btns[0], &TImgBtn::OnClick, &app, &QApplication::quit);
        return app.exec();
    }
    return 0;
}
