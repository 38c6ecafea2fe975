#!/usr/bin/env bash
# Opening a track in the middle of a 70-minute FLAC image (twenty 3:30
# tracks, the 11th starting at 35:00) beside opening the same track kept
# as a FLAC file of its own: the time from the open command to the first
# output block that is not silence, through the engine into SDL's disk
# driver (written to /dev/null at the device's pace) in the engine's default
# output format, which that driver gives: 32-bit float, stereo, 44.1 kHz (the
# time to sound includes the output's buffering). Both made here with
# `flac` (seek points every 10 s, as it writes by default), read from the
# page cache; RUNS rounds in turn, median and range.
#   bench/engine/cue_open.sh        (BUILD=build RUNS=7)
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
RUNS=${RUNS:-7}
cmake --build "$BUILD" --target orlix_stream_bench -j2 >/dev/null
OPEN=$BUILD/bench/engine/orlix_stream_bench
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# A tone that changes every track, so each track sounds from its first block.
for t in $(seq 0 19); do
  sox -n -r 44100 -c 2 -b 16 "$WORK/t$t.wav" synth 210 sine $((300 + 40 * t)) gain -10
done
sox $(for t in $(seq 0 19); do echo "$WORK/t$t.wav"; done) "$WORK/image.wav"
flac --silent -o "$WORK/image.flac" "$WORK/image.wav"
flac --silent -o "$WORK/track11.flac" "$WORK/t10.wav"
rm -f "$WORK"/*.wav
{
  echo 'PERFORMER "Bench"'
  echo 'TITLE "Seventy minutes"'
  echo 'FILE "image.flac" WAVE'
  for t in $(seq 0 19); do
    s=$((t * 210))
    printf '  TRACK %02d AUDIO\n    TITLE "Track %d"\n    INDEX 01 %02d:%02d:00\n' $((t + 1)) $((t + 1)) $((s / 60)) $((s % 60))
  done
} > "$WORK/image.cue"
cat "$WORK/image.flac" "$WORK/track11.flac" > /dev/null
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
unset SDL_DISKAUDIODELAY
# "PLAYING_MS SOUND_MS": to the engine's Playing state, and to sound.
sound() { "$OPEN" sound "$1" 2>/dev/null | awk '$1 == "to_playing_s" { p = $2 * 1000 } $1 == "to_sound_s" { printf "%.0f %.0f\n", p, $2 * 1000 }'; }
TRACK="cue:$WORK/image.cue#11"
sound "$TRACK" >/dev/null; sound "$WORK/track11.flac" >/dev/null   # warm
: > "$WORK/a"; : > "$WORK/b"; : > "$WORK/pa"; : > "$WORK/pb"
for i in $(seq "$RUNS"); do
  read -r pa a < <(sound "$TRACK"); read -r pb b < <(sound "$WORK/track11.flac")
  echo "round $i: track 11 of the image: playing $pa ms, sound $a ms; its own file: playing $pb ms, sound $b ms"
  echo "$a" >> "$WORK/a"; echo "$b" >> "$WORK/b"; echo "$pa" >> "$WORK/pa"; echo "$pb" >> "$WORK/pb"
done
stats() { sort -g "$1" | awk '{ v[NR] = $1 } END { printf "median %.1f ms (%.1f-%.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
echo "to Playing, track 11 of a 70-minute image: $(stats "$WORK/pa"); its own file: $(stats "$WORK/pb")"
echo "time to sound, track 11 of a 70-minute image: $(stats "$WORK/a")"
echo "time to sound, the same track as its own file: $(stats "$WORK/b")"
med() { sort -g "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "image / file: $(awk -v a="$(med "$WORK/a")" -v b="$(med "$WORK/b")" 'BEGIN { printf "%.2fx", a / b }')"
