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

# Audacious adding the same tree, beside it: a running Audacious is handed
# the folder (`audacious -e DIR`) and polled with `audtool playlist-length`
# until all 10 000 are in. Each client start is counted out by timing the
# same two commands on an empty folder first, so what is left is the
# adding itself, the work the figure above measures for Orlix.
if command -v audacious >/dev/null && command -v audtool >/dev/null && [ -d /tmp/peers/home-aud.pristine ]; then
  h=$work/aud-home
  cp -a /tmp/peers/home-aud.pristine "$h" && mkdir -p -m 700 "$h/run"
  mkdir -p "$work/empty"
  env="HOME=$h XDG_CONFIG_HOME=$h/.config XDG_RUNTIME_DIR=$h/run"
  xvfb=
  for d in 106 107 108; do
    [ -e /tmp/.X$d-lock ] && continue
    Xvfb :$d -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 & xvfb=$!
    trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
    export DISPLAY=:$d
    break
  done
  for i in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  dbus-run-session -- bash -s "$work" "$env" <<'S' 2>/dev/null || true
work=$1; env=$2
eval "$env SDL_AUDIODRIVER=dummy audacious -Q" >/dev/null 2>&1 &
aud=$!
len() { eval "$env audtool playlist-length" 2>/dev/null; }
for i in $(seq 200); do [ -n "$(len)" ] && break; sleep 0.05; done
ms() { echo $(( $(date +%s%N) / 1000000 )); }
player=$(pgrep -n -x audacious)
hwm() { awk '/^VmHWM/ { print $2 }' /proc/$player/status; }
before=$(hwm)
best_empty=999999; best_add=999999
for round in 1 2 3; do
  eval "$env audtool playlist-clear"
  t0=$(ms); eval "$env audacious -e $work/empty"; len >/dev/null; t1=$(ms)
  [ $((t1 - t0)) -lt $best_empty ] && best_empty=$((t1 - t0))
  eval "$env audtool playlist-clear"
  t0=$(ms); eval "$env audacious -e $work/music"
  until [ "$(len)" = 10000 ]; do :; done
  t1=$(ms)
  [ $((t1 - t0)) -lt $best_add ] && best_add=$((t1 - t0))
done
echo "audacious_add_folder_ms $((best_add - best_empty)) (as polled: $best_add, of which the clients' start $best_empty)"
echo "audacious_peak_mib $(( $(hwm) / 1024 )) (before adding $(( before / 1024 )))"
eval "$env audtool shutdown" 2>/dev/null
kill $player $aud 2>/dev/null; wait $aud 2>/dev/null
S
fi
