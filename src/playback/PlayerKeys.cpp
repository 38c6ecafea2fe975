// The keys users try first on a player, each through the handler of the
// button or slider that does the same.
#include "playback/PlayerWindow.h"

#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Position.h"
#include "core/Transport.h"
#include "core/Volume.h"
#include "playlist/PlaylistWindow.h"

#include <QKeyEvent>

namespace {
constexpr qint64 kSeekStepMs = 5000;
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
        transport->PlayPause();
        break;
    case Qt::Key_Z: ImgBtn6Click(); break;
    case Qt::Key_X: ImgBtn5Click(); break;
    case Qt::Key_C: ImgBtn3Click(); break;
    case Qt::Key_V: ImgBtn2Click(); break;
    case Qt::Key_B: ImgBtn4Click(); break;
    case Qt::Key_J:
        if (Form1)
            Form1->ShowJump();
        break;
    case Qt::Key_S:
    case Qt::Key_R:
        orlix::toggleOrder(core->playlist(), e->key() == Qt::Key_S);
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // From where the song really is, not the second shown.
        core->position()->seekBy(e->key() == Qt::Key_Right ? kSeekStepMs : -kSeekStepMs);
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
    {
        orlix::Volume* volume = core->volume();
        const int step = e->key() == Qt::Key_Up ? kVolumeStep : -kVolumeStep;
        volume->setLevel(orlix::Volume::Master, volume->level(orlix::Volume::Master) + step);
        break;
    }
    default:
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
}
