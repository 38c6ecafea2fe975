#!/usr/bin/env bash
# Opening a song: the GUI thread's time inside the open command and the
# time until the song's caption is set (median of 20 songs, MP3 with ID3v2
# and ID3v1 tags, 5 MB each, from the page cache), then the opens of the
# song's file made by each thread for one open (strace), the GUI thread's
# apart.
#   bench/app/open_song.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target orlix_open_song -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C

sox -n -r 44100 -c 2 "$work/tone.wav" synth 200 sine 440 gain -6
files=()
for i in $(seq -w 1 20); do
  lame --quiet -b 192 --add-id3v2 --tt "Song $i" --ta "Band" "$work/tone.wav" "$work/song$i.mp3"
  files+=("$work/song$i.mp3")
done
rm "$work/tone.wav"
: >"$work/list.txt"
"$build/bench/app/orlix_open_song" "$work/list.txt" "Song" "${files[@]}" 2>/dev/null | tail -1 |
  awk '{ printf "open command on the GUI thread: %.2f ms (median); caption set after %.2f ms\n", $2, $3 }'

strace -f -qq -e trace=openat,open -o "$work/trace" \
  "$build/bench/app/orlix_open_song" "$work/list.txt" "Song" "${files[0]}" >/dev/null 2>&1
pid=$(awk 'NR == 1 { print $1 }' "$work/trace")
awk -v gui="$pid" -v song="${files[0]}" 'index($0, "\"" song "\"") {
    n[$1 == gui ? "GUI thread" : "thread " $1]++ }
  END { for (t in n) printf "opens of the song by the %s: %d\n", t, n[t] }' "$work/trace" | sort
