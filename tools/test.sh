#!/usr/bin/env bash
# Builds Orlix with its tests and runs them all. Needs no display and no
# sound card: tests that need an X server start Xvfb themselves, audio tests
# use SDL's disk or dummy driver.
set -eu
cd "$(dirname "$0")/.."
# Test songs are tagged with non-ASCII text through lame's arguments, which
# it reads in the locale's encoding.
export LANG="${LANG:-C.UTF-8}"
tools/deps.sh test
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
# Extra builds with another compiler (the fuzzer) hook in here.
for pre in tests/*/prepare.sh; do
  if [ -x "$pre" ]; then "$pre" build; fi
done
(cd build && ctest --output-on-failure -j2 --timeout 900)
# The whole suite once more, built with the address, leak and
# undefined-behaviour sanitizers.
tools/sanitize.sh
# The engine, core and session tests once more, under ThreadSanitizer.
tools/tsan.sh
