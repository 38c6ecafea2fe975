#!/usr/bin/env bash
# Adding albums kept as one image and its sheet beside the same albums as
# separate files: a tree of 1 000 albums, each a 10-track sheet over a
# short FLAC image, against 10 000 FLAC files in the same folders (made
# here; every FLAC is real, since a folder's FLACs are looked into for a
# sheet of their own). The wall time and the whole process's peak memory
# of the Add folder job, best of 3 rounds taken in turn.
#   bench/app/cue_add.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target orlix_toolkit_bench -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 10 s image (a sweep, cut into ten 1 s tracks) and a 1 s song, small:
# 8 kHz mono.
sox -n -r 8000 -c 1 -b 16 "$work/image.flac" synth 10 sine 300-1200 gain -10
sox -n -r 8000 -c 1 -b 16 "$work/song.flac" synth 1 sine 440 gain -10
python3 - "$work" <<'PY'
import os, shutil, sys
work = sys.argv[1]
image = open(os.path.join(work, "image.flac"), "rb").read()
song = open(os.path.join(work, "song.flac"), "rb").read()
for a in range(100):
    for b in range(10):
        sheet_dir = os.path.join(work, "sheets", f"Artist {a}", f"Album {b}")
        files_dir = os.path.join(work, "files", f"Artist {a}", f"Album {b}")
        os.makedirs(sheet_dir)
        os.makedirs(files_dir)
        open(os.path.join(sheet_dir, f"Artist {a} - Album {b}.flac"), "wb").write(image)
        # The sheet names a .wav, as rippers often write it; the .flac beside it is found.
        lines = [f'PERFORMER "Artist {a}"', f'TITLE "Album {b}"', 'REM DATE 1999',
                 f'FILE "Artist {a} - Album {b}.wav" WAVE']
        for t in range(10):
            lines += [f"  TRACK {t + 1:02d} AUDIO", f'    TITLE "Track {t + 1}"',
                      f'    PERFORMER "Artist {a}"', f"    INDEX 01 00:{t:02d}:00"]
        open(os.path.join(sheet_dir, f"Artist {a} - Album {b}.cue"), "w").write("\r\n".join(lines) + "\r\n")
        for t in range(10):
            open(os.path.join(files_dir, f"{t + 1:02d} Track {t + 1}.flac"), "wb").write(song)
PY
sync
run() { # folder: "ms entries peak_mib"
  QT_QPA_PLATFORM=offscreen "$build/bench/app/orlix_toolkit_bench" "$1" 2>/dev/null |
    awk '/^add_folder_ms/ { print $2, $4, $6 }'
}
# Rounds in turn, so the machine's load falls on both alike; the best of 3.
best_s="999999 0 0"; best_f="999999 0 0"
for round in 1 2 3; do
  s=$(run "$work/sheets"); f=$(run "$work/files")
  echo "round $round: sheets $s, files $f (ms entries peak_mib)"
  [ "$(echo "$s $best_s" | awk '{ print ($1 < $4) }')" = 1 ] && best_s=$s
  [ "$(echo "$f $best_f" | awk '{ print ($1 < $4) }')" = 1 ] && best_f=$f
done
echo "$best_s" | awk '{ printf "sheets: 1 000 images + sheets, %d entries, add_folder_ms %s peak_mib %s\n", $2, $1, $3 }'
echo "$best_f" | awk '{ printf "files: 10 000 FLAC files, %d entries, add_folder_ms %s peak_mib %s\n", $2, $1, $3 }'
mkdir "$work/empty"
echo "the same process adding an empty folder: peak_mib $(run "$work/empty" | awk '{ print $3 }')"
echo "$best_s $best_f" | awk '{ printf "sheets / files: time %.2fx, peak memory %.2fx\n", $1 / $4, $3 / $6 }'
