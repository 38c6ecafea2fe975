#!/bin/sh
# Benchmark of the file-information reader: LoadFromFile over 1000 real MP3 files.
# Usage: bench/fileinfo/run.sh [build dir] [rounds]
set -eu
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
BUILD=${1:-$ROOT/build-fileinfo}
ROUNDS=${2:-5}

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" --target bench_fileinfo -j2 >/dev/null

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/src" "$WORK/files"

# A handful of distinct short files: CBR, VBR with Xing, mono MPEG 2, ID3v1, ID3v2 in front,
# and one whose long leading junk makes the search read its whole 10 KB.
sox -q -n -r 44100 -c 2 -b 16 "$WORK/s.wav" synth 3 sine 440 gain -6
sox -q -n -r 22050 -c 1 -b 16 "$WORK/m.wav" synth 3 sine 330 gain -6
lame --quiet -b 128 "$WORK/s.wav" "$WORK/src/cbr.mp3"
lame --quiet -V 2 "$WORK/s.wav" "$WORK/src/vbr.mp3"
lame --quiet -V 4 "$WORK/m.wav" "$WORK/src/mono.mp3"
lame --quiet -b 192 --id3v1-only --tt "Bench Title" --ta "Bench Artist" "$WORK/s.wav" "$WORK/src/tag.mp3"
lame --quiet -b 96 --id3v2-only --id3v2-latin1 --tt Bench "$WORK/s.wav" "$WORK/src/id3v2.mp3"
head -c 12000 /dev/zero | cat - "$WORK/src/tag.mp3" > "$WORK/src/junk.mp3"

i=0
while [ $i -lt 1000 ]; do
    for f in "$WORK"/src/*.mp3; do
        [ $i -lt 1000 ] || break
        cp "$f" "$WORK/files/$(printf 'song%04d' $i)-$(basename "$f")"
        i=$((i + 1))
    done
done

echo "fileinfo benchmark: $(ls "$WORK/files" | wc -l) files, $(du -sh "$WORK/files" | cut -f1)"
"$BUILD/bench/fileinfo/bench_fileinfo" "$WORK/files" "$ROUNDS"
