#!/usr/bin/env bash
# Builds Orlix and starts it.
set -eu
cd "$(dirname "$0")/.."
tools/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target orlix -j"$(nproc)"
exec build/src/app/orlix
