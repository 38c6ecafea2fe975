// The keys users try first on a player, each through the handler of the
// button or slider that does the same.
#include "playback/PlayerWindow.h"

#include "controls/MixerWindow.h"
#include "engine/XaudioPlayer.h"
#include "transport/Transport.h"
#include "widgets/TSlideBar.h"

#include <QKeyEvent>
#include <algorithm>

namespace {
constexpr quint32 kSeekStepSeconds = 5;
constexpr int kVolumeStep = 5;
} // namespace

void TForm2::keyPressEvent(QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Space:
        if (transport->state() == orlix::PlayState::Stopped)
            ImgBtn5Click();
        else
            ImgBtn3Click();
        break;
    case Qt::Key_Z: ImgBtn6Click(); break;
    case Qt::Key_X: ImgBtn5Click(); break;
    case Qt::Key_C: ImgBtn3Click(); break;
    case Qt::Key_V: ImgBtn2Click(); break;
    case Qt::Key_B: ImgBtn4Click(); break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // A place in whole seconds of the song, as the time line shows it.
        if (durationSeconds_ > 0) {
            const quint32 at = e->key() == Qt::Key_Right
                                   ? std::min(playedSeconds_ + kSeekStepSeconds, durationSeconds_)
                                   : playedSeconds_ - std::min(playedSeconds_, kSeekStepSeconds);
            player->InputSeek(at, durationSeconds_);
        }
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (Form3) {
            TSlideBar* master = Form3->SlideBar1;
            const int step = e->key() == Qt::Key_Up ? kVolumeStep : -kVolumeStep;
            master->setPosition(std::clamp(master->position() + step, master->min(), master->max()));
        }
        break;
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}
