// Adding to the list from every way in: plain songs at once, folders and
// playlist files read in the background, a batch at a time.
#include "playlist/PlaylistWindow.h"

#include "adding/AddJob.h"
#include "adding/Expand.h"
#include "core/ListBounds.h"
#include "core/Player.h"
#include "core/Playlist.h"
#include "core/Transport.h"
#include "core/PlaylistFile.h"
#include "widgets/TSkinLabel.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPlaylistWindow)

void TForm1::AddSongs(const QVector<QByteArray>& paths, bool play)
{
    if (paths.isEmpty())
        return;
    const bool slow = std::any_of(paths.begin(), paths.end(), orlix::adding::needsExpanding);
    if (!slow && !job_) {
        const int first = player_->playlist()->count();
        full_ = false;
        appendFound(paths);
        if (play && player_->playlist()->count() > first)
            player_->transport()->OpenAndPlay(first);
        if (full_)
            sayFull();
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
        full_ = false;
        captionBefore_ = sad->caption();
    }
    // One add finds no more than the list has room for.
    const orlix::Playlist* list = player_->playlist();
    const orlix::ListBounds& bounds = orlix::listBounds();
    const orlix::adding::Room room{std::max<qsizetype>(0, bounds.entries - list->count()),
                                   std::max<qint64>(0, bounds.bytes - list->listFileBytes())};
    job_ = new orlix::adding::AddJob(paths, room, this);
    connect(job_, &orlix::adding::AddJob::found, this, &TForm1::appendFound);
    connect(job_, &orlix::adding::AddJob::finished, this, &TForm1::addingDone);
    sad->setCaption("Adding songs... (Esc stops)");
    job_->start();
}

namespace {
// What one event-loop pass adds to the list at most while a folder is read:
// the list, its shuffled order and its view take time in the size of a
// batch, and a folder read quickly hands over tens of thousands at once.
constexpr int kAddPerPass = 10000;
} // namespace

void TForm1::appendFound(const QVector<QByteArray>& entries)
{
    if (!job_ || (waitingFound_.isEmpty() && entries.size() <= kAddPerPass)) {
        appendNow(entries);
        return;
    }
    waitingFound_ += entries;   // after what waits already, in the order found
    if (!appendPending_) {
        appendPending_ = true;
        QTimer::singleShot(0, this, &TForm1::appendWaiting);
    }
}

void TForm1::appendWaiting()
{
    appendPending_ = false;
    if (!waitingFound_.isEmpty()) {
        const int n = std::min<int>(kAddPerPass, int(waitingFound_.size()));
        const QVector<QByteArray> part(waitingFound_.cbegin(), waitingFound_.cbegin() + n);
        waitingFound_.remove(0, n);
        appendNow(part);
    }
    if (!waitingFound_.isEmpty()) {
        appendPending_ = true;
        QTimer::singleShot(0, this, &TForm1::appendWaiting);
    } else if (doneWaiting_) {
        std::exchange(doneWaiting_, {})();
    }
}

void TForm1::appendNow(const QVector<QByteArray>& entries)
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
    const int taken = list->append(kept);
    if (taken < kept.size()) {
        full_ = true;
        waitingFound_.clear();
        if (job_)
            job_->cancel();   // the rest would find no room either
    }
    if (!job_ || taken == 0)
        return;
    foundCount_ += taken;
    sad->setCaption("Adding songs... " + QByteArray::number(foundCount_) + " found (Esc stops)");
    if (playFirst_) {
        playFirst_ = false;
        player_->transport()->OpenAndPlay(first);
    }
}

void TForm1::addingDone(const QStringList& notes, bool cancelled, bool full)
{
    if (!waitingFound_.isEmpty()) {
        doneWaiting_ = [this, notes, cancelled, full] { addingDone(notes, cancelled, full); };
        return;
    }
    for (const QString& note : notes)
        qCWarning(lcPlaylistWindow).noquote() << note;
    job_->deleteLater();
    job_ = nullptr;
    full_ = full_ || full;
    if (!cancelled && !full_ && !waitingAdds_.isEmpty()) {
        startNextAdd();
        return;
    }
    waitingAdds_.clear();
    if (full_) {
        sayFull();
        return;
    }
    // The caption the song gave it, or the one it had.
    if (player_->playlist()->current() >= 0)
        showOpenedSong(player_->playlist()->current());
    else
        sad->setCaption(captionBefore_);
}

// Said where the add showed its progress, and on stderr.
void TForm1::sayFull()
{
    const orlix::ListBounds& bounds = orlix::listBounds();
    const int count = player_->playlist()->count();
    qCWarning(lcPlaylistWindow, "the playlist is full (at most %lld entries, %lld MiB in list.txt): the rest of "
                                "the songs added were left out; %d entries in the list",
              static_cast<long long>(bounds.entries), static_cast<long long>(bounds.bytes >> 20), count);
    sad->setCaption("Playlist full: " + QByteArray::number(count) + " songs; the rest were not added");
}

void TForm1::CancelAdding()
{
    waitingAdds_.clear();
    waitingFound_.clear();
    if (job_)
        job_->cancel();
}
