/*
 * Shows one picture out of a list by a state index and reports left presses, while the index
 * itself changes only in setState. The picture names are kept next to the loaded pictures, so that
 * a skin change can load them all again without touching the state.
 */
#include "widgets/TToggleMark.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/Skin.h"

TToggleMark::TToggleMark(QWidget* parent, const QRect& place, const QVector<State>& states) : QWidget(parent)
{
    setGeometry(place);
    for (const State& s : states) {
        names_.append(s.picture);
        captions_.append(s.caption);
    }
    loadPictures();
    connect(&Skin::current(), &Skin::changed, this, &TToggleMark::loadPictures);
    setAttribute(Qt::WA_NoMousePropagation);   // a press on it never drags the window
    setCursor(Qt::PointingHandCursor);
    setToolTip(caption());
}

void TToggleMark::loadPictures()
{
    pictures_.clear();
    for (const QString& name : names_)
        pictures_.append(Skin::current().pixmap(name));
    update();
}

void TToggleMark::setState(int state)
{
    if (state == state_ || state < 0 || state >= pictures_.size())
        return;
    state_ = state;
    setToolTip(caption());
    update();
}

void TToggleMark::paintEvent(QPaintEvent*)
{
    // With no states given, index 0 has no picture, and reading it would be out of range.
    if (state_ >= pictures_.size())
        return;
    QPainter p(this);
    const qreal ratio = pictures_[state_].devicePixelRatio();
    p.setRenderHint(QPainter::SmoothPixmapTransform, ratio != 1 && ratio != devicePixelRatioF());
    p.drawPixmap(0, 0, pictures_[state_]);
}

void TToggleMark::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit OnClick();
}
