#!/usr/bin/env bash
# Damaged songs through the engine and the tag reader. Makes a 1 s MP3 with
# no Xing header behind a 64 MiB ID3v2 tag, and a 1 s MP3 with 300 kB of
# pseudo-random bytes after its last frame, and prints for each:
#  the engine's open (best of 5, ms) and the length it found,
#  ReadSongTags (ms, bytes read, length),
#  and for the junk-tail song played into another song without a gap: how
#  much of it was heard and the silence before the next one (ms).
# Then a 1 s FLAC with 2 000 000 empty padding blocks (8 MB) and a 1 s WAV
# with 2 000 000 empty JUNK chunks before its data (16 MB): ReadSongTags
# (ms, bytes read) and the engine's open of each (ms, or why it refused).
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
flac -s -T TITLE=Padded -o "$WORK/a.flac" "$WORK/a.wav"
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
flac = open(w + "/a.flac", "rb").read()
at, blocks = 4, b""
while True:
    last, n = flac[at] & 0x80, int.from_bytes(flac[at + 1:at + 4], "big")
    blocks += bytes([flac[at] & 0x7f]) + flac[at + 1:at + 4 + n]
    at += 4 + n
    if last:
        break
with open(w + "/padded.flac", "wb") as f:
    f.write(b"fLaC" + blocks + b"\1\0\0\0" * 1999999 + b"\x81\0\0\0" + flac[at:])
wav = open(w + "/a.wav", "rb").read()
body = b"WAVE" + wav[12:36] + b"JUNK\0\0\0\0" * 2000000 + wav[36:]
with open(w + "/junk.wav", "wb") as f:
    f.write(b"RIFF" + struct.pack("<I", len(body)) + body)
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
for song in padded.flac junk.wav; do
  echo "== $song"
  "$BIN" tags "$WORK/$song"
  "$BIN" input "$WORK/$song"
done
