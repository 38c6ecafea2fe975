#!/usr/bin/env bash
# Damaged songs through the engine and the tag reader. Makes a 1 s MP3 with
# no Xing header behind a 64 MiB ID3v2 tag, and a 1 s MP3 with 300 kB of
# pseudo-random bytes after its last frame, and prints for each:
#  the engine's open (best of 5, ms) and the length it found,
#  ReadSongTags (ms, bytes read, length),
#  and for the junk-tail song played into another song without a gap: how
#  much of it was heard and the silence before the next one (ms).
set -eu
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" --target orlix_damaged_bench -j1 >/dev/null
BIN=$BUILD/bench/engine/orlix_damaged_bench

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
sox -R -n -r 44100 -c 2 -b 16 "$WORK/a.wav" synth 1 sine 440 gain -6
sox -R -n -r 44100 -c 2 -b 16 "$WORK/b.wav" synth 1 sine 660 gain -6
lame --quiet -b 128 -t "$WORK/a.wav" "$WORK/noxing.mp3"
lame --quiet -b 128 "$WORK/a.wav" "$WORK/a.mp3"
lame --quiet -b 128 "$WORK/b.wav" "$WORK/next.mp3"
python3 - "$WORK" <<'PY'
import random, struct, sys
w = sys.argv[1]
def syncsafe(n): return bytes((n >> s) & 0x7f for s in (21, 14, 7, 0))
title = b"\0Behind a huge tag"
frames = b"TIT2" + struct.pack(">I", len(title)) + b"\0\0" + title
size = (64 << 20) - 10
with open(w + "/hugetag.mp3", "wb") as f:
    f.write(b"ID3\3\0\0" + syncsafe(size) + frames + bytes(size - len(frames)) + open(w + "/noxing.mp3", "rb").read())
with open(w + "/junktail.mp3", "wb") as f:
    f.write(open(w + "/a.mp3", "rb").read() + random.Random(2024).randbytes(300000))
PY
for song in hugetag junktail; do
  echo "== $song"
  "$BIN" open "$WORK/$song.mp3" 5
  "$BIN" tags "$WORK/$song.mp3"
done
echo "== junktail, then another song"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/join.raw" "$BIN" join "$WORK/junktail.mp3" "$WORK/next.mp3" 2>/dev/null
echo "== clean song, then another song"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$WORK/join.raw" "$BIN" join "$WORK/a.mp3" "$WORK/next.mp3" 2>/dev/null
