#!/usr/bin/env bash
# The output's device and rate on a paced stand-in device: the time from the
# chosen device's removal to sound on the system default, and the silence
# between songs of different rates with `[output] rate=follow` (the device
# opened again) beside songs of one rate (joined). A real device adds its
# own start-up latency to the reopen (a sound server's quantum, ALSA's
# period), which this does not count.
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orlix_device_bench -j2 >/dev/null
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
sox -n -r 44100 -c 2 -b 16 "$WORK/a44.wav" synth 1 sine 440 gain -10
sox -n -r 48000 -c 2 -b 16 "$WORK/b48.wav" synth 1 sine 660 gain -10
"$BUILD/bench/engine/orlix_device_bench" "$WORK/a44.wav" "$WORK/b48.wav"
