#!/usr/bin/env bash
# What a bare X11 animation loop costs on this machine (a wake-up and a
# small image sent each frame, no toolkit), on a private Xvfb: at 50 frames
# a second (the player playing) and at 19 (a caption scrolling while
# stopped). Set it beside bench/app/quiet.sh run just before or after: the
# difference is what Qt, the drawing and the engine add.
#   bench/app/frame_floor.sh [BUILD_DIR] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-20}
cmake --build "$build" --target orlix_frame_floor -j1 >/dev/null
. "$here/xvfb.sh"
for fps in 50 19; do "$build/bench/app/orlix_frame_floor" "$secs" "$fps"; done
