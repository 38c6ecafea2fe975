#!/usr/bin/env bash
# A 100 000-entry list edited while a song plays, each edit saved by the
# session off the GUI thread: the GUI thread's longest stall (target under
# one 20 ms frame) and the gaps heard in the output (target none).
#   bench/app/save_stall.sh [BUILD_DIR] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-10}
cmake --build "$build" --target orlix_save_stall -j2 >/dev/null
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT

len=$((secs + 4))
sox -n -r 44100 -c 2 "$work/song.wav" synth "$len" sine 300-3000 gain -6
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
python3 - "$work/list.txt" "$work/song.mp3" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(sys.argv[2].encode() + b"\r\n")
    for i in range(99999):
        f.write(b"/home/user/Music/Artist %d/Album %d/%05d - A song with a longer title.mp3\r\n" % (i % 997, i % 31, i))
PY
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
read -r stall edits < <("$build/bench/app/orlix_save_stall" "$work/list.txt" "$work/orlix.conf" "$work/out.raw" "$secs" 2>/dev/null)
# Gaps: runs of 64 or more silent frames between the first and the last sound.
gaps=$(python3 - "$work/out.raw" <<'PY'
import sys, array
a = array.array("h"); a.frombytes(open(sys.argv[1], "rb").read())
frames = len(a) // 2
loud = [i for i in range(0, frames) if a[2 * i] or a[2 * i + 1]]
gaps, run = 0, 0
for i in range(loud[0], loud[-1]) if loud else []:
    if a[2 * i] == 0 and a[2 * i + 1] == 0:
        run += 1
        if run == 64: gaps += 1
    else:
        run = 0
print(gaps)
PY
)
entries=$(grep -c . "$work/list.txt")
printf 'list saved %d times while playing (%d entries)\n' "$edits" "$entries"
printf 'longest GUI-thread stall: %6.1f ms (target under 20)\n' "$stall"
printf 'gaps in the output:       %6d    (target 0)\n' "$gaps"
