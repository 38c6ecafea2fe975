#!/usr/bin/env bash
# Start-up to the first painted player window, with an empty list.txt and
# with one of 100 000 entries, under a private Xvfb. Median of several runs.
#   bench/app/startup.sh [BUILD_DIR] [RUNS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-9}
cmake --build "$build" --target orlix_startup_bench -j2 >/dev/null
exe="$build/bench/app/orlix_startup_bench"
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

: >"$work/empty.txt"
python3 - "$work/big.txt" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    for i in range(100000):
        f.write(b"/home/user/Music/Artist %d/Album %d/%05d - A song with a longer title.mp3\r\n" % (i % 997, i % 31, i))
PY

# The session of a user who left off in the middle of that list: levels,
# equalizer, the playlist window shown, the song at 1:00.
cat >"$work/orlix.conf" <<'INI'
[volume]
master=70
pcm=90
balance=45
muted=false

[equalizer]
on=true
band1=60
band8=40
band16=70
x=127
y=263
shown=false

[player]
x=40
y=40

[playlist]
x=480
y=220
shown=true

[playback]
selected=50000
current=50000
position=60000
playing=false
INI

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
measure() {
  for _ in $(seq "$runs"); do "$exe" "$@" 2>/dev/null | awk '{print $1}'; done | median
}
"$exe" "$work/empty.txt" >/dev/null 2>&1 || true   # warm the caches
empty=$(measure "$work/empty.txt")
big=$(measure "$work/big.txt")
kept=$(measure "$work/big.txt" "$work/orlix.conf")
entries=$("$exe" "$work/big.txt" 2>/dev/null | awk '{print $3}')
printf 'first paint, empty list:          %8.1f ms\n' "$empty"
printf 'first paint, %6d-entry list:    %8.1f ms\n' "$entries" "$big"
printf 'first paint, that list and a kept session: %8.1f ms\n' "$kept"
awk -v a="$big" -v b="$empty" 'BEGIN { printf "ratio: %.2f (target at most 1.50)\n", a / b }'
awk -v a="$kept" -v b="$big" 'BEGIN { printf "kept session / same list without: %.2f (target at most 1.10)\n", a / b }'
