#!/usr/bin/env bash
# Memory while playing each format, beside Audacious playing the MP3: the
# peers' mem_check for Orlix and Audacious on the MP3, then Orlix launched
# the same way on a FLAC and an Ogg Vorbis made from that song; and whether
# any of FFmpeg is mapped (it must not be, but for MP4 files).
#   bench/app/memory_formats.sh [BUILD_DIR]
set -eu
. "$(dirname "$0")/peer_tools.sh"
prepare "${1:-}" orlix
export ORLIX_BIN=$build/src/app/orlix
P=/tmp/peers
"$peers/mem_check.sh" orlix aud

work=$(mktemp -d /tmp/orlix-mem.XXXXXX)
trap 'rm -rf "$work"' EXIT
flac -s -f -o "$work/music.flac" "$P/music.wav"
oggenc -Q -q 5 -o "$work/music.ogg" "$P/music.wav"
Xvfb :105 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
export DISPLAY=:105
for i in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
for f in "$P/music.mp3" "$work/music.flac" "$work/music.ogg"; do
  d=$work/run
  rm -rf "$d" && mkdir -p "$d/home" && mkdir -m 700 "$d/run"
  cp "$ORLIX_BIN" "$d/orlix"
  printf '%s\r\n' "$f" >"$d/list.txt"
  HOME=$d/home XDG_CONFIG_HOME=$d/home/.config XDG_RUNTIME_DIR=$d/run SDL_AUDIODRIVER=dummy \
    dbus-run-session -- "$peers/orlix_play.sh" "$d" 2>/dev/null &
  launcher=$!
  pid=
  for i in $(seq 200); do pid=$(descendant "$launcher" orlix) && break; sleep 0.05; done
  sleep 12
  ff=$(grep -c -E 'libav(codec|format|util)|libswresample' "/proc/$pid/maps" || true)
  awk -v f="$(basename "$f")" -v ff="$ff" '{ x[$1] = $2 }
    END { printf "orlix %-12s rss %6.1f pss %6.1f uss %6.1f MiB; FFmpeg mappings: %d\n", f, x["Rss:"]/1024,
          x["Pss:"]/1024, (x["Private_Clean:"] + x["Private_Dirty:"])/1024, ff }' "/proc/$pid/smaps_rollup"
  kill "$pid" 2>/dev/null; wait "$launcher" 2>/dev/null || true
  sleep 1
done
