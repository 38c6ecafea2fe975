// Adding to the list from every way in: plain songs at once, folders and
// playlist files read in the background, a batch at a time.
#include "playlist/PlaylistWindow.h"

#include "adding/AddJob.h"
#include "adding/Expand.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "playlist/PlaylistFile.h"
#include "widgets/TSkinLabel.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPlaylistWindow)

void TForm1::AddSongs(const QVector<QByteArray>& paths, bool play)
{
    if (paths.isEmpty())
        return;
    const bool slow = std::any_of(paths.begin(), paths.end(), orlix::adding::needsExpanding);
    if (!slow && !job_) {
        const int first = player_->playlist()->count();
        appendFound(paths);
        if (play && player_->playlist()->count() > first)
            player_->transport()->OpenAndPlay(first);
        return;
    }
    // After what is being read already, in the order asked.
    waitingAdds_.append({paths, play});
    if (!job_)
        startNextAdd();
}

void TForm1::startNextAdd()
{
    if (waitingAdds_.isEmpty())
        return;
    const auto [paths, play] = waitingAdds_.takeFirst();
    playFirst_ = play;
    if (!job_) {
        foundCount_ = 0;
        captionBefore_ = sad->caption();
    }
    job_ = new orlix::adding::AddJob(paths, this);
    connect(job_, &orlix::adding::AddJob::found, this, &TForm1::appendFound);
    connect(job_, &orlix::adding::AddJob::finished, this, &TForm1::addingDone);
    sad->setCaption("Adding songs... (Esc stops)");
    job_->start();
}

void TForm1::appendFound(const QVector<QByteArray>& entries)
{
    // The last gate of every way in: a name the list file cannot keep would
    // come back as other entries after a restart.
    QVector<QByteArray> kept;
    kept.reserve(entries.size());
    for (const QByteArray& path : entries) {
        if (orlix::playlistfile::canHold(path)) {
            kept.append(path);
            continue;
        }
        QByteArray name = path;
        name.replace('\n', "\\n").replace('\r', "\\r");
        qCWarning(lcPlaylistWindow, "skipped %s: its name holds a line break, which the playlist cannot keep",
                  name.constData());
    }
    if (kept.isEmpty())
        return;
    orlix::Playlist* list = player_->playlist();
    const int first = list->count();
    list->append(kept);
    if (!job_)
        return;
    foundCount_ += int(kept.size());
    sad->setCaption("Adding songs... " + QByteArray::number(foundCount_) + " found (Esc stops)");
    if (playFirst_) {
        playFirst_ = false;
        player_->transport()->OpenAndPlay(first);
    }
}

void TForm1::addingDone(const QStringList& notes, bool cancelled)
{
    for (const QString& note : notes)
        qCWarning(lcPlaylistWindow).noquote() << note;
    job_->deleteLater();
    job_ = nullptr;
    if (!cancelled && !waitingAdds_.isEmpty()) {
        startNextAdd();
        return;
    }
    waitingAdds_.clear();
    // The caption the song gave it, or the one it had.
    if (player_->playlist()->current() >= 0)
        showOpenedSong(player_->playlist()->current());
    else
        sad->setCaption(captionBefore_);
}

void TForm1::CancelAdding()
{
    waitingAdds_.clear();
    if (job_)
        job_->cancel();
}
