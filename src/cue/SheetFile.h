#pragma once
#include "cue/CueSheet.h"

namespace orlix {

// The sheet of the file at path: a cue sheet of its own, or the one inside
// a FLAC file (its CUESHEET block, or a CUESHEET comment). A text sheet's
// files are looked for beside it: as named, then with another case, then
// with another extension (an image named .wav in the sheet, .flac on
// disk). Only regular files are taken, never the sheet itself or another
// sheet; a track whose file is missing is kept, and says "no such file".
// Opens only regular files, so a FIFO or device never blocks.
CueSheet readSheet(const QByteArray& path);

// Whether path names a cue sheet by its name (".cue", any case).
bool isSheetName(const QByteArray& path);

// The track that a track's entry names, with the sheet it is in; null when
// the entry names none (*why says why).
struct SheetTrack {
    CueSheet sheet;
    const CueTrack* track = nullptr;
    QString why;
};
SheetTrack readTrack(const QByteArray& where);

} // namespace orlix

namespace orlix {

// The file whose pictures stand for an entry's song: a track's own audio
// file (the sheet itself when that file is missing, so a picture beside it
// is still found); any other entry as it is. Reads the sheet: off the GUI
// thread.
QByteArray pictureSource(const QByteArray& where);

} // namespace orlix
