#!/usr/bin/env bash
# What Orlix costs while it waits and while its player window cannot be
# seen: stopped with an empty list and the window shown (the welcome caption
# scrolls), then, started again with a song, playing it with the window
# shown, covered wholly by another window, and shown again. For each phase the CPU of the whole program and the wake-ups of its
# GUI thread (voluntary context switches of the main thread), per second.
# Runs under a private Xvfb with the SDL dummy audio driver.
#   bench/app/quiet.sh [BUILD_DIR] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-10}
[ -n "${ORLIX_BIN:-}" ] || cmake --build "$build" --target orlix -j1 >/dev/null
bin=${ORLIX_BIN:-$build/src/app/orlix}
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'set +e; kill $cover $opid 2>/dev/null; wait $cover $opid 2>/dev/null; kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
opid= cover=

sox -n -r 44100 -c 2 "$work/song.wav" synth $((3 * secs + 12)) sine 300-3000 gain -6
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
cp "$bin" "$work/orlix"
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$work/xdg"

start() {   # LIST_CONTENT: starts the player beside that list.txt, waits for its window
  printf '%s' "$1" >"$work/list.txt"
  (cd / && exec "$work/orlix") 2>/dev/null &
  opid=$!
  for _ in $(seq 100); do xdotool search --onlyvisible --name '^Orlix$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 1
  xdotool mousemove 1279 1023
}
stop() { kill "$opid"; wait "$opid" 2>/dev/null || true; opid=; sleep 1; }

hz=$(getconf CLK_TCK)
cpu() { awk '{ sub(/.*\) /, ""); split($0, f, " "); print f[12] + f[13] }' "/proc/$opid/stat"; }
wakes() { awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$opid/task/$opid/status"; }
phase() {
  local c0 w0 t0 c1 w1 t1
  c0=$(cpu); w0=$(wakes); t0=$EPOCHREALTIME
  sleep "$secs"
  c1=$(cpu); w1=$(wakes); t1=$EPOCHREALTIME
  awk -v n="$1" -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v t0="$t0" -v t1="$t1" -v hz="$hz" 'BEGIN {
    d = t1 - t0; printf "%-28s cpu %5.2f %% of one core   GUI-thread wake-ups %6.1f/s\n", n, 100 * c / hz / d, w / d }'
}
start ""
sleep 2
phase "stopped, window shown:"
stop
start "$work/song.mp3"$'\r\n'
xdotool mousemove 199 167 click 1 mousemove 1279 1023   # Play
sleep 2
phase "playing, window shown:"
xmessage -geometry 1280x1024+0+0 -center "covering the player" >/dev/null 2>&1 &
cover=$!
sleep 2
phase "playing, window covered:"
kill $cover; wait $cover 2>/dev/null || true; cover=
sleep 2
phase "playing, shown again:"
