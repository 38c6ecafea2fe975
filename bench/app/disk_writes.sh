#!/usr/bin/env bash
# What the program writes to the disk while a song plays and nothing else
# changes: bytes sent to storage and write calls (/proc/PID/io), and, by
# strace, the writes, syncs and renames of files in its folder, per minute.
# The target is no sync and no rename while playing (the place kept
# without forcing the disk).
#   bench/app/disk_writes.sh [BUILD_DIR] [SECONDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
secs=${2:-30}
command -v strace >/dev/null || { echo "strace is not installed (apt-get install strace)"; exit 1; }
cmake --build "$build" --target orlix -j2 >/dev/null
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'set +e; if [ -n "$opid" ]; then kill $opid 2>/dev/null; wait $opid 2>/dev/null; fi; kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
opid=

len=$((secs + 15))
sox -n -r 44100 -c 2 "$work/song.wav" synth "$len" sine 300-3000 gain -6
lame --quiet -b 192 "$work/song.wav" "$work/song.mp3"
rm "$work/song.wav"
# A portable copy: list.txt and orlix.conf beside the program.
cp "$build/src/app/orlix" "$work/orlix"
: >"$work/list.txt"
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/xdg"
mkdir -m 700 "$work/xdg"

(cd / && exec "$work/orlix" "$work/song.mp3") 2>/dev/null &
opid=$!
for _ in $(seq 100); do xdotool search --onlyvisible --name '^Orlix$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 3   # the start's own saves (the list, the song opened) settle

io() { awk -v k="$2" '$1 == k":" { print $2 }' "/proc/$1/io"; }
b0=$(io "$opid" write_bytes); w0=$(io "$opid" syscw)
strace -f -qq -y -e trace=write,pwrite64,writev,fsync,fdatasync,rename,renameat,renameat2 \
  -o "$work/trace" -p "$opid" &
spid=$!
sleep "$secs"
kill -INT "$spid"; wait "$spid" 2>/dev/null || true
b1=$(io "$opid" write_bytes); w1=$(io "$opid" syscw)
kill "$opid"; wait "$opid" 2>/dev/null || true; opid=

# Only the calls on files in the program's folder (not the X socket, not
# the wake-up pipes).
python3 - "$work/trace" "$work" "$secs" "$b0" "$b1" "$w0" "$w1" <<'PY'
import re, sys
trace, folder, secs = sys.argv[1], sys.argv[2], float(sys.argv[3])
b0, b1, w0, w1 = map(int, sys.argv[4:8])
per_min = lambda n: n * 60 / secs
writes = bytes_ = syncs = renames = 0
files = set()
for line in open(trace, errors="replace"):
    m = re.match(r"\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+)", line)
    if not m:
        continue
    call, args, ret = m.group(1), m.group(2), int(m.group(3))
    if folder not in args:
        continue
    if call in ("rename", "renameat", "renameat2"):
        renames += 1
    elif call in ("fsync", "fdatasync"):
        syncs += 1
    else:
        writes += 1
        bytes_ += max(ret, 0)
        f = re.search(r"<([^>]*)>", args)
        if f:
            name = f.group(1).replace(folder + "/", "")
            files.add("a temporary file" if name.startswith("#") else name)
print(f"while playing, {secs:.0f} s measured, per minute:")
print(f"  bytes sent to storage (/proc io):  {per_min(b1 - b0):10.0f}")
print(f"  write calls, all of them (syscw):  {per_min(w1 - w0):10.0f}   (the X connection included)")
print(f"  writes to the program's files:     {per_min(writes):10.0f}   ({per_min(bytes_):.0f} bytes; {', '.join(sorted(files)) or 'none'})")
print(f"  fsync/fdatasync:                   {per_min(syncs):10.0f}   (target 0)")
print(f"  renames:                           {per_min(renames):10.0f}   (target 0)")
PY
