#!/usr/bin/env bash
# Engine benchmark. Builds the bench tool, makes a 60 s MP3 and prints:
#  (a) the engine playing it unpaced (disk driver, SDL_DISKAUDIODELAY=0)
#      against `mpg123 -t` decoding it: CPU time ratio, target <= 1.3;
#  (b) the engine playing 20 s paced (dummy driver): CPU per second of audio
#      against the bare decode's CPU per second of audio, target <= 2;
#  (c) engine creation time, target < 20 ms.
# Each figure is the best of a few runs (the machine may be shared).
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-3}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orlix_engine_bench -j2 >/dev/null
BIN=$BUILD/bench/engine/orlix_engine_bench

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Something like music for the decoder: noise with a sweeping tone.
sox -n -r 44100 -c 2 -b 16 "$WORK/song.wav" synth 60 pinknoise synth 60 sine mix 200-4000 gain -10
lame --quiet -b 128 "$WORK/song.wav" "$WORK/song.mp3"
SONG=$WORK/song.mp3

min() { sort -g | head -n1; }
field() { awk -v k="$1" '$1 == k { print $2 }'; }

# Bare decode: mpg123 in test mode (decodes, writes nothing).
TIMEFORMAT='%U %S'
bare=$(for _ in $(seq "$RUNS"); do
  { time mpg123 -q -t "$SONG" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'
done | min)

# (a) unpaced, to the end of the file.
a_out=$WORK/a.txt
: >"$a_out"
for _ in $(seq "$RUNS"); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=/dev/null "$BIN" play "$SONG" 2>/dev/null >"$WORK/run.txt"
  cpu=$(field cpu_s <"$WORK/run.txt")
  dec=$(awk '$1 == "thread[orlix-decoder]" { print $2 }' "$WORK/run.txt")
  echo "$cpu $dec" >>"$a_out"
done
a_cpu=$(awk '{ print $1 }' "$a_out" | min)
a_dec=$(awk '{ print $2 }' "$a_out" | min)

# (b) paced, 20 s of audio, steady state.
b=$(for _ in $(seq "$RUNS"); do
  SDL_AUDIODRIVER=dummy "$BIN" play "$SONG" 20 2>/dev/null | field steady_cpu_per_audio_s
done | min)

# The floor of (b): the output running with nothing to play (SDL's device
# thread wakes for every block whatever the engine does).
idle=$(for _ in $(seq "$RUNS"); do
  SDL_AUDIODRIVER=dummy "$BIN" idle 5 2>/dev/null | field idle_cpu_per_s
done | min)

# (c) creation.
c=$(SDL_AUDIODRIVER=dummy "$BIN" create 20 2>/dev/null | field create_ms_max)
c_disk=$(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$BIN" create 20 2>/dev/null | field create_ms_max)

awk -v bare="$bare" -v acpu="$a_cpu" -v adec="$a_dec" -v b="$b" -v idle="$idle" -v c="$c" -v cd="$c_disk" 'BEGIN {
  printf "mpg123 -t, 60 s file:             %.3f s CPU (%.3f ms per s of audio)\n", bare, bare / 60 * 1000
  printf "(a) engine unpaced, whole process: %.3f s CPU   ratio %.2f (target <= 1.3)\n", acpu, acpu / bare
  printf "    of which the decoder thread:   %.3f s CPU   ratio %.2f\n", adec, adec / bare
  printf "(b) engine paced, per s of audio:  %.3f ms CPU  ratio %.2f (target <= 2)\n", b * 1000, b / (bare / 60)
  printf "    idle output, nothing playing:  %.3f ms CPU per s; above that: ratio %.2f\n", idle * 1000, (b - idle) / (bare / 60)
  printf "(c) engine creation, worst of 20:  %.2f ms dummy, %.2f ms disk (target < 20)\n", c, cd
}'
