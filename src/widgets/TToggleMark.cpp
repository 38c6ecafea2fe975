#include "widgets/TToggleMark.h"

#include <QMouseEvent>
#include <QPainter>

#include "widgets/SkinPicture.h"

TToggleMark::TToggleMark(QWidget* parent, const QRect& place, const QVector<State>& states) : QWidget(parent)
{
    setGeometry(place);
    for (const State& s : states) {
        pictures_.append(skinPixmap(QStringLiteral(":/skins/") + s.picture));
        captions_.append(s.caption);
    }
    setAttribute(Qt::WA_NoMousePropagation);   // a press on it never drags the window
    setCursor(Qt::PointingHandCursor);
    setToolTip(caption());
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
    if (state_ < pictures_.size())
        QPainter(this).drawPixmap(0, 0, pictures_[state_]);
}

void TToggleMark::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit OnClick();
}
