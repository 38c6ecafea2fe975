#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>

// A song whose facts (tags, frame header, ReplayGain) were being read when
// the program died is not read again: a file that crashes a reader would
// otherwise crash every start that reads it.
//
// Each read is marked in a small file beside the settings: one slot per
// read in progress, written with pwrite and never synced (the program dying
// loses no page cache) and cleared when the read is done. The next start
// takes what the slots still hold into a list of songs skipped from then
// on, kept beside it. With no folder started, marks are off and nothing is
// skipped.
namespace orlix::readingmark {

// The file's layout: kSlots slots of kSlotSize bytes. A slot in use holds
// the path (bytes as in the playlist) and a line end; a free one starts
// with a zero byte.
inline constexpr int kSlots = 16;
inline constexpr int kSlotSize = 4096;
// The most songs kept skipped: the oldest go first.
inline constexpr int kMaxSkipped = 200;

inline constexpr const char* kMarkFile = "reading.mark";
inline constexpr const char* kSkippedFile = "skipped.txt";

// Why a skipped song is not read, for captions and the list.
inline constexpr const char* kSkippedCaption = "SKIPPED - READING IT STOPPED THE PLAYER";

// Takes over the marks in folder (made if missing) for this run: the paths
// marks left by a run that died are added to the skipped list, said once
// on stderr, and returned. Marks stay off when another running player
// holds the file (that player marks its own reads) or it cannot be made.
QVector<QByteArray> start(const QString& folder);
// The run ends normally: marking stops and the mark file is removed.
void finish();

// Whether the song's facts are not to be read.
bool skipped(const QByteArray& path);

// Marks the path as being read while it lives; several threads each hold
// a slot of their own. Costs a write on each side, never a sync.
class Guard {
public:
    explicit Guard(const QByteArray& path);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    int slot_ = -1;
};

} // namespace orlix::readingmark
