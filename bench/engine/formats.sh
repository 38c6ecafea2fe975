#!/usr/bin/env bash
# Decoding cost per format: the engine playing a 60 s song unpaced (disk
# driver to /dev/null, SDL_DISKAUDIODELAY=0) against each format's own
# reference decoder writing nowhere, on the same file. The decoder thread's
# CPU is the engine's decoding (with the resampling an Opus song at 48 kHz
# needs); the whole process adds SDL's output thread. Target <= 1.2 each.
# Best of RUNS runs (the machine may be shared).
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-3}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orlix_engine_bench orlix_ffmpeg -j2 >/dev/null
BIN=$BUILD/bench/engine/orlix_engine_bench

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
sox -n -r 44100 -c 2 -b 16 "$WORK/song.wav" synth 60 pinknoise synth 60 sine mix 200-4000 gain -10
flac -s -f -o "$WORK/song.flac" "$WORK/song.wav"
oggenc -Q -q 5 -o "$WORK/song.ogg" "$WORK/song.wav"
opusenc --quiet --bitrate 128 "$WORK/song.wav" "$WORK/song.opus"
ffmpeg -v quiet -y -i "$WORK/song.wav" -c:a aac -b:a 160k "$WORK/song.m4a"

min() { sort -g | head -n1; }
TIMEFORMAT='%U %S'
cputime() { { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ print $1 + $2 }'; }
best() { for _ in $(seq "$RUNS"); do cputime "$@"; done | min; }

engine() {
  for _ in $(seq "$RUNS"); do
    SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=0 SDL_DISKAUDIOFILE=/dev/null "$BIN" play "$1" 2>/dev/null |
      awk -v k="$2" '$1 == k { print $2 }'
  done | min
}

printf "%-6s %-34s %9s %9s %7s %9s %7s\n" format reference "ref s" "decoder" ratio "process" ratio
row() {
  local name=$1 file=$2; shift 2
  local ref dec all
  ref=$(best "$@")
  dec=$(engine "$file" "thread[orlix-decoder]")
  all=$(engine "$file" cpu_s)
  awk -v n="$name" -v r="$*" -v ref="$ref" -v dec="$dec" -v all="$all" 'BEGIN {
    split(r, w, " "); r = w[1]
    printf "%-6s %-34.34s %9.3f %9.3f %7.2f %9.3f %7.2f\n", n, r, ref, dec, dec / ref, all, all / ref }'
}
row FLAC "$WORK/song.flac" flac -d -s -c "$WORK/song.flac"
row VORBIS "$WORK/song.ogg" oggdec -Q -o /dev/null "$WORK/song.ogg"
row OPUS "$WORK/song.opus" opusdec --quiet "$WORK/song.opus" /dev/null
row AAC "$WORK/song.m4a" ffmpeg -v quiet -i "$WORK/song.m4a" -f null -
echo "target: decoder ratio <= 1.2 for each format"
