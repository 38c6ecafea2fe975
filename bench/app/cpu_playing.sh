#!/usr/bin/env bash
# CPU of the whole program while a song plays, the player window visible and
# idle, beside the engine playing the same song on its own. Real-time output
# through the SDL disk driver, under a private Xvfb.
#   bench/app/cpu_playing.sh [BUILD_DIR] [SECONDS]
# (QT_SCALE_FACTOR=2 in the environment: the same at a scale of 2)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-10}
cmake --build "$build" --target orlix orlix_engine_bench -j2 >/dev/null
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'set +e; if [ -n "$opid" ]; then kill $opid 2>/dev/null; wait $opid 2>/dev/null; fi; kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
opid=

len=$((secs + 8))
sox -n -r 44100 -c 2 "$work/song.wav" synth "$len" sine 300-3000 gain -6
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
cp "$build/src/app/orlix" "$work/orlix"
printf '%s\r\n' "$work/song.mp3" >"$work/list.txt"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$work/xdg"

ticks=$(getconf CLK_TCK)
cpu_of() { awk -v t="$ticks" '{ sub(/.*\) /, ""); print ($12 + $13) / t }' "/proc/$1/stat"; }

(cd / && exec "$work/orlix") 2>/dev/null &
opid=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name '^Orlix$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 1
# Play (at QT_SCALE_FACTOR=2 the window and its places are twice as large)
scale=${QT_SCALE_FACTOR:-1}
xdotool mousemove "$((199 * scale))" "$((167 * scale))" click 1
xdotool mousemove 700 700            # away from the buttons: the window is idle
sleep 2
c0=$(cpu_of "$opid"); t0=$(date +%s.%N)
sleep "$secs"
c1=$(cpu_of "$opid"); t1=$(date +%s.%N)
kill "$opid"; wait "$opid" 2>/dev/null || true; opid=

out=$("$build/bench/engine/orlix_engine_bench" play "$work/song.mp3" "$secs" 2>/dev/null)
engine_cpu=$(echo "$out" | awk '/^cpu_s/ {print $2}')
engine_wall=$(echo "$out" | awk '/^wall_s/ {print $2}')

awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v ec="$engine_cpu" -v ew="$engine_wall" 'BEGIN {
  prog = 100 * (c1 - c0) / (t1 - t0); eng = 100 * ec / ew;
  printf "whole program while playing: %6.2f %% of one core\n", prog;
  printf "engine alone, same song:     %6.2f %% of one core\n", eng;
  printf "the windows add:             %6.2f %% of one core (target at most 2)\n", prog - eng }'
