#!/usr/bin/env bash
# A large list edited while a song plays, each edit saved by the session off
# the GUI thread, at 100 000 and at 1 000 000 entries: the GUI thread's
# longest stall (target under one 20 ms frame), the time from an edit to
# the list on disk holding it (target: within a second, the most a kill
# may lose), and the gaps heard in the output (target none).
#   bench/app/save_stall.sh [BUILD_DIR] [SECONDS] [ENTRIES...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-10}
cmake --build "$build" --target orlix_save_stall -j2 >/dev/null
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT

len=$((secs + 12))
sox -n -r 44100 -c 2 "$work/song.wav" synth "$len" sine 300-3000 gain -6
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
rm "$work/song.wav"
shift $(($# < 2 ? $# : 2))
for n in ${@:-100000 1000000}; do
  rm -f "$work/orlix.conf" "$work/orlix.place" "$work/out.raw"
  python3 - "$work/list.txt" "$work/song.mp3" "$n" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(sys.argv[2].encode() + b"\r\n")
    for i in range(int(sys.argv[3]) - 1):
        f.write(b"/home/user/Music/Artist %d/Album %d/%07d - A song with a longer title.mp3\r\n" % (i % 997, i % 31, i))
PY
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/out.raw"
  read -r stall edits worst median < <("$build/bench/app/orlix_save_stall" "$work/list.txt" "$work/orlix.conf" "$work/out.raw" "$secs" 2>/dev/null)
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
  printf '%d entries (%d MB), %d edits saved while playing:\n' "$n" $(($(stat -c %s "$work/list.txt") >> 20)) "$edits"
  printf '  edit to disk, longest:   %6d ms (target at most 1000), median %d ms\n' "$worst" "$median"
  printf '  longest GUI-thread stall: %6.1f ms (target under 20)\n' "$stall"
  printf '  gaps in the output:       %6d    (target 0)\n' "$gaps"
done
