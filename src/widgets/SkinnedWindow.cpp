/*
 * Builds the parts that skinned windows share. The constructor lays PlasmaForm1 over the whole
 * window and registers the window for docking; makeButtons() and makeCloseLabel() then put
 * controls on that form.
 */
#include "widgets/SkinnedWindow.h"

#include "widgets/Docking.h"
#include "widgets/TGlowLabel.h"
#include "widgets/TImgBtn.h"
#include "widgets/TPlasmaForm.h"

SkinnedWindow::SkinnedWindow(QWidget* owner, Qt::WindowType kind, const QString& title, const QString& skin,
                             const QPoint& place, const QSize& designedSize)
    : QWidget(owner, kind | Qt::FramelessWindowHint), skin_(skin)
{
    setWindowTitle(title);
    PlasmaForm1 = new TPlasmaForm(this);
    PlasmaForm1->LoadSkin(skin);
    PlasmaForm1->Moveable = true;
    // The picture's size can be asked for only after LoadSkin(), and the window and the form both
    // take the size chosen here.
    const QSize size = PlasmaForm1->pictureSize().isValid() ? PlasmaForm1->pictureSize() : designedSize;
    if (this->size() != size)
        resize(size);
    PlasmaForm1->setGeometry(QRect(QPoint(0, 0), size));
    move(place);
    Docking::instance().add(this, kind == Qt::Window);
}

void SkinnedWindow::makeButtons(std::initializer_list<Button> buttons)
{
    for (const Button& b : buttons) {
        *b.button = new TImgBtn(PlasmaForm1, b.place);
        // A null name leaves the button without skin pictures; it still gets its tip.
        if (b.name)
            (*b.button)->LoadSkin(skin_, QString::fromLatin1(b.name));
        (*b.button)->setToolTip(QString::fromUtf8(b.tip));
    }
}

// No click is connected here; that is left to the caller.
TGlowLabel* SkinnedWindow::makeCloseLabel(const QRect& place, int pixelSize)
{
    auto* label = new TGlowLabel(PlasmaForm1, place, QStringLiteral("x"), Qt::red, pixelSize, true, Qt::yellow);
    label->setToolTip(QStringLiteral("Close"));
    return label;
}
