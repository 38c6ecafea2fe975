#!/usr/bin/env bash
# The playlist toolkit: adding a folder tree of 10 000 songs (made here, as
# empty files: reading the folders is what is measured), the jump window's
# time per keystroke on 100 000 entries (target under 50 ms) and the
# shuffle's time per step (constant).
#   bench/app/toolkit.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
cmake --build "$build" --target orlix_toolkit_bench -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/music" <<'PY'
import os, sys
root = sys.argv[1]
for a in range(100):
    for b in range(10):
        d = os.path.join(root, f"Artist {a}", f"Album {b}")
        os.makedirs(d)
        for t in range(10):
            open(os.path.join(d, f"{t + 1:02d} Track {t + 1}.mp3"), "wb").close()
PY
sync
QT_QPA_PLATFORM=offscreen "$build/bench/app/orlix_toolkit_bench" "$work/music" 2>/dev/null
