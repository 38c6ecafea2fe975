// At a scale of 2 the windows take the twice-as-fine pictures: the player
// is exactly twice its designed size, and its face carries detail that a
// pixel-doubled 1x picture does not (they differ where the art has edges).
// A skin with a 1x picture of its own and no 2x one shows its own, doubled.
#include "layout/Layout.h"
#include "widgets/Skin.h"
#include "widgets/SkinFont.h"
#include "widgets/TImgBtn.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TSkinLabel.h"

#include <QBuffer>
#include <QTest>
#include <cstring>

namespace {
QImage doubled(const QImage& img)
{
    return img.convertToFormat(QImage::Format_RGB32).scaled(img.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// Pixels of two pictures of one size that differ by more than a little.
int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)) > 24;
        }
    return n;
}
} // namespace

class TestSkin2x : public QObject {
    Q_OBJECT
private slots:
    void theWindowsTakeTheFineArt_data();
    void theWindowsTakeTheFineArt();
    void captionsAreDrawnFromTheFineSheet();
    void aUserSkinWithoutFineArtIsDoubled();
};

void TestSkin2x::captionsAreDrawnFromTheFineSheet()
{
    Skin::current().set(Skin::builtIn().first());
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 20);
    auto* label = new TSkinLabel(&window, QRect(0, 0, 189, 9), QStringLiteral("font_caption.png"));
    const QByteArray text = "WAVY 0123 ?!";
    label->setCaption(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Glyphs keep their widths in the layout's pixels.
    int width = 0;
    for (char c : text)
        width += c == ' ' ? skinfont::kSpaceWidth : int(std::strlen(skinfont::glyphOf(c)->rows[0])) + 1;
    QCOMPARE(label->textWidth(), width);
    const QImage shown = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(378, 18));
    // A pixel-doubled caption has every 2 x 2 block of one colour; the fine
    // sheet's glyphs have their own edges inside them.
    int edges = 0;
    for (int y = 0; y + 1 < shown.height(); y += 2)
        for (int x = 0; x + 1 < shown.width(); x += 2) {
            const QRgb a = shown.pixel(x, y);
            edges += shown.pixel(x + 1, y) != a || shown.pixel(x, y + 1) != a || shown.pixel(x + 1, y + 1) != a;
        }
    QVERIFY2(edges > 20, qPrintable(QString::number(edges)));
}

void TestSkin2x::theWindowsTakeTheFineArt_data()
{
    QTest::addColumn<int>("skin");
    QTest::addColumn<QString>("root");
    QTest::newRow("steel") << 0 << ":/skins/";
    QTest::newRow("ember") << 1 << ":/skins/ember/";
}

void TestSkin2x::theWindowsTakeTheFineArt()
{
    QFETCH(int, skin);
    QFETCH(QString, root);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    Skin::current().set(Skin::builtIn().at(skin));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&window);
    face->LoadSkin("player");
    auto* play = new TImgBtn(face, orlix::layout::player::ImgBtn5);
    play->LoadSkin("player", "ImgBtn5");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), orlix::layout::player::kSize);
    const QImage shown = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(928, 538));

    const QImage fine = QImage(root + "player/face@2x.png").convertToFormat(QImage::Format_RGB32);
    const QImage coarse = doubled(QImage(root + "player/face.png"));
    // The about badge's wordmark and the grille: edges everywhere.
    const QRect badge(2 * 287, 2 * 18, 2 * 100, 2 * 37);
    QCOMPARE(differing(shown.copy(badge), fine.copy(badge)), 0);
    QVERIFY(differing(shown.copy(badge), coarse.copy(badge)) > 200);
    const QRect button(orlix::layout::player::ImgBtn5.topLeft() * 2, orlix::layout::player::ImgBtn5.size() * 2);
    // The button too, where its picture is opaque (its corners show the face).
    const QImage fineButton = QImage(root + "player/ImgBtn5_normal@2x.png").convertToFormat(QImage::Format_ARGB32);
    QImage shownButton = shown.copy(button).convertToFormat(QImage::Format_ARGB32);
    QImage opaque = fineButton;
    for (int y = 0; y < opaque.height(); ++y)
        for (int x = 0; x < opaque.width(); ++x)
            if (qAlpha(fineButton.pixel(x, y)) < 255)
                opaque.setPixel(x, y, shownButton.pixel(x, y));
    QCOMPARE(differing(shownButton, opaque), 0);
}

void TestSkin2x::aUserSkinWithoutFineArtIsDoubled()
{
    SkinData own;
    own.name = QStringLiteral("own");
    QImage img(orlix::layout::player::kSize, QImage::Format_ARGB32);
    img.fill(QColor(40, 160, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    own.pictures.insert(QStringLiteral("player/face.png"), bytes);
    Skin::current().set(own);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto* face = new TPlasmaForm(&window);
    face->LoadSkin("player");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), orlix::layout::player::kSize);
    const QImage shown = window.grab().toImage();
    QCOMPARE(shown.pixelColor(600, 60), QColor(40, 160, 90));
    Skin::current().set(Skin::builtIn().first());
}

QTEST_MAIN(TestSkin2x)
#include "tst_skin_2x.moc"
