#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace orlix {

// One track of a cue sheet: a stretch of one audio file.
struct CueTrack {
    int number = 0;        // its place in the sheet, from 1 (the entry's "#n")
    QByteArray fileName;   // the file as the sheet names it
    QByteArray file;       // the path found for it (as named when missing)
    QString fileWhy;       // why the file cannot be played ("no such file"); empty when found
    QString title, performer;
    // INDEX 01, and the next track's INDEX 01 in the same file (-1: the
    // file's end): its pregap, INDEX 00, belongs to the track before, so
    // the tracks in order give the whole file once.
    std::int64_t start = 0, end = -1;
    bool inSamples = false;   // false: CD frames, 75 a second
    bool hasTrackGain = false;
    double trackGainDb = 0, trackPeak = 0;

    std::int64_t startSample(long rate) const { return inSamples ? start : start * rate / 75; }
    std::int64_t endSample(long rate) const { return end < 0 ? -1 : inSamples ? end : end * rate / 75; }
    // Milliseconds from the file's start; end -1 as above.
    std::int64_t startMs(long rate) const { return inSamples ? (rate > 0 ? start * 1000 / rate : 0) : start * 40 / 3; }
    std::int64_t endMs(long rate) const
    {
        return end < 0 ? -1 : inSamples ? (rate > 0 ? end * 1000 / rate : 0) : end * 40 / 3;
    }
};

struct CueSheet {
    QString title, performer, date, genre;
    bool hasAlbumGain = false;
    double albumGainDb = 0, albumPeak = 0;
    long rate = 0;               // sheets inside a FLAC file: its rate; else 0
    QVector<CueTrack> tracks;    // the tracks that can be entries, in order
    QStringList notes;           // the tracks left out, and why
    QString why;                 // the whole sheet refused, and why; else empty

    const CueTrack* track(int number) const
    {
        for (const CueTrack& t : tracks)
            if (t.number == number)
                return &t;
        return nullptr;
    }
};

// Sheets larger than this are refused rather than read.
constexpr qint64 kMaxSheetBytes = 1 << 20;

// The sheet in these bytes, read with libcue; its text in UTF-8 (a byte
// order mark allowed) or, where the bytes are not UTF-8, in CP-1252. Files
// are as named (fileName and file alike); nothing is opened.
CueSheet parseCueSheet(const QByteArray& bytes);

// The text of a sheet's bytes: UTF-8 where they are, else CP-1252.
QString sheetText(const QByteArray& bytes);

} // namespace orlix
