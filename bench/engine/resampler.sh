#!/usr/bin/env bash
# The resampler (libsoxr, high quality) beside the old windowed sinc and
# beside `sox rate -v`: passband, alias, THD+N, and CPU per second of audio.
#   bench/engine/resampler.sh [build folder]
set -eu
build=${1:-build}
cmake --build "$build" -j3 --target orlix_resampler_bench >/dev/null
"$build"/bench/engine/orlix_resampler_bench
