// Switching skins through the skin object, seen in what the real windows
// draw: every window takes the new pictures and colours at once, a picture
// a skin lacks is the built-in one, and switching back gives the first
// start's windows pixel for pixel.
#include "RecordingPlayer.h"
#include "app/WindowSet.h"
#include "controls/EqualizerWindow.h"
#include "controls/MixerWindow.h"
#include "layout/Layout.h"
#include "playback/PlayerWindow.h"
#include "playlist/PlaylistWindow.h"
#include "widgets/Skin.h"
#include "widgets/TAdvListView.h"
#include "widgets/TALProgressBar.h"
#include "widgets/TDigitalDisplay.h"
#include "widgets/TPlasmaForm.h"
#include "widgets/TScope.h"

#include <QBuffer>
#include <QTest>

namespace {
QImage picture(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QByteArray png(const QImage& img)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

struct Shown {
    const char* name;   // the window's pictures in the skin
    QWidget* window;
    QPoint bare;        // a spot of the face no control covers
};

QList<Shown> windows()
{
    return {{"player", Form2, QPoint(300, 20)},
            {"playlist", Form1, QPoint(200, 10)},
            {"mixer", Form3, QPoint(60, 100)},
            {"equalizer", Form4, QPoint(200, 8)}};
}

// The face picture where nothing covers it, as the skin holds it.
QRgb facePixel(const QString& root, const Shown& w)
{
    return QImage(root + QLatin1String(w.name) + QStringLiteral("/face.png")).pixel(w.bare) & 0xffffff;
}

const SkinData& builtIn(int i)
{
    static const QList<SkinData> skins = Skin::builtIn();
    return skins[i];
}
} // namespace

class TestSkinSwitch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CreateWindowSet(new RecordingPlayer);
        for (const Shown& w : windows())
            w.window->show();
        // The scope's trace moves by itself: held still, so pictures compare.
        Form2->Scope1->setActive(false);
    }
    void cleanupTestCase() { DestroyWindowSet(); }
    void everyWindowTakesTheSecondSkinAndComesBack();
    void coloursFollowTheSkin();
    void aMissingPictureIsTheBuiltInOne();
};

void TestSkinSwitch::everyWindowTakesTheSecondSkinAndComesBack()
{
    QCOMPARE(Skin::current().name(), QStringLiteral("orlix"));
    QList<QImage> first;
    for (const Shown& w : windows()) {
        first << picture(w.window);
        QCOMPARE(first.last().pixel(w.bare) & 0xffffff, facePixel(QStringLiteral(":/skins/"), w));
    }
    Skin::current().set(builtIn(1));
    QCOMPARE(Skin::current().name(), QStringLiteral("ember"));
    const QList<Shown> all = windows();
    for (int i = 0; i < all.size(); ++i) {
        const Shown& w = all[i];
        const QImage now = picture(w.window);
        QCOMPARE(now.pixel(w.bare) & 0xffffff, facePixel(QStringLiteral(":/skins/ember/"), w));
        QVERIFY2(facePixel(QStringLiteral(":/skins/ember/"), w) != facePixel(QStringLiteral(":/skins/"), w), w.name);
        QCOMPARE(now.size(), first[i].size());   // the layout stays
    }
    // A button shows the second skin's picture, a caption its font sheet.
    const QRect play = orlix::layout::player::ImgBtn5;
    const QImage ember = QImage(QStringLiteral(":/skins/ember/player/ImgBtn5_normal.png")).convertToFormat(QImage::Format_RGB32);
    const QImage shown = picture(Form2).copy(play);
    QCOMPARE(shown.pixel(play.width() / 2, 3) & 0xffffff, ember.pixel(play.width() / 2, 3) & 0xffffff);

    Skin::current().set(builtIn(0));
    for (int i = 0; i < all.size(); ++i)
        QVERIFY2(picture(all[i].window) == first[i], all[i].name);
}

void TestSkinSwitch::coloursFollowTheSkin()
{
    Skin::current().set(builtIn(1));
    const SkinColors& c = builtIn(1).colors;
    QCOMPARE(Form2->infotext->color(), c.lcd);
    QCOMPARE(Form1->list->palette().color(QPalette::Base), c.listBackground);
    QCOMPARE(Form1->list->palette().color(QPalette::Text), c.listText);
    // The level bars are drawn in the new colours: the loud end of a full bar.
    Form2->right->setPosition(Form2->right->max());
    const QImage bar = picture(Form2->right);
    const QColor loud = bar.pixelColor(bar.width() - 3, bar.height() / 2);
    QVERIFY2(qAbs(loud.red() - c.level3.red()) < 24 && qAbs(loud.blue() - c.level3.blue()) < 24,
             qPrintable(loud.name()));
    Form2->right->setPosition(0);
    Skin::current().set(builtIn(0));
    QCOMPARE(Form2->infotext->color(), QColor(0, 255, 0));
    QCOMPARE(Form1->list->palette().color(QPalette::Text), QColor(0, 255, 255));
}

void TestSkinSwitch::aMissingPictureIsTheBuiltInOne()
{
    // A skin with a face of its own for the mixer and nothing else.
    SkinData own;
    own.name = QStringLiteral("plain");
    QImage face(orlix::layout::mixer::kSize, QImage::Format_ARGB32);
    face.fill(QColor(200, 40, 160));
    own.pictures.insert(QStringLiteral("mixer/face.png"), png(face));
    const QImage before = picture(Form2);
    Skin::current().set(own);
    QCOMPARE(picture(Form3).pixel(windows().at(2).bare) & 0xffffff, qRgb(200, 40, 160) & 0xffffff);
    QCOMPARE(picture(Form2), before);   // the player's pictures are the built-in ones
    Skin::current().set(builtIn(0));
}

QTEST_MAIN(TestSkinSwitch)
#include "tst_skin_switch.moc"
