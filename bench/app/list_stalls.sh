#!/usr/bin/env bash
# The GUI thread's longest stall on a large list (target: none over one
# 20 ms frame; 50 ms for removing half the list), polled over MPRIS as a desktop's panel would: a client asks
# PlaybackStatus every 2 ms on the session bus and keeps the longest
# answer time while the player, under Xvfb on a private bus, sorts the
# list by file name and by title, opens the jump window (and filters),
# adds a 100 000-song folder with shuffle off and on, takes 35 000 songs
# handed over the bus one a call (org.orlix.Orlix Open and MPRIS
# OpenUri), adds two such folders while rows are clicked, removes the
# duplicates from a list that holds each song twice (shuffle on), and
# deletes every row or every other one by keys. Beside it,
# the program's own measure: a 1 ms timer's longest gap.
#   bench/app/list_stalls.sh [BUILD_DIR] [ENTRIES ...]   (default 100000)
# SCENARIOS="sortname jump ..." runs only those (sortname sorttitle jump add
# addshuffle bus clicks dups delall delhalf).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
shift || true
sizes=${*:-100000}
cmake --build "$build" --target orlix_list_stalls orlix_bus_client -j3 >/dev/null
driver=$build/bench/app/orlix_list_stalls
client=$build/bench/app/orlix_bus_client
work=$(mktemp -d)
. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# 1000 small tagged MP3s (distinct titles and artists); the list's entries
# and the folders added are hard links to them, so 1 000 000 cost no space.
sox -n -r 44100 -c 1 "$work/s.wav" trim 0 0.05
lame --quiet -b 32 "$work/s.wav" "$work/s.mp3"
python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
audio = open(os.path.join(work, "s.mp3"), "rb").read()
def frame(fid, text):
    body = b"\x03" + text.encode() + b"\x00"
    return fid + struct.pack(">I", len(body)) + b"\x00\x00" + body
def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
os.makedirs(os.path.join(work, "songs"))
for k in range(1000):
    frames = frame(b"TIT2", "Song title %d of the set" % ((k * 389) % 1000)) + frame(b"TPE1", "Artist %d" % (k % 97))
    with open(os.path.join(work, "songs", "%03d.mp3" % k), "wb") as f:
        f.write(b"ID3\x03\x00\x00" + syncsafe(len(frames)) + frames + audio)
PY
# tree ROOT COUNT [LIST_FILE]: COUNT links under ROOT, 1000 to a folder,
# named so that their file names sort otherwise than their paths.
tree() {
  python3 - "$work" "$@" <<'PY'
import os, sys
work, root, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
out = open(sys.argv[4], "wb") if len(sys.argv) > 4 else None
for i in range(count):
    d = os.path.join(root, "Artist %d" % (i // 1000 % 997), "Album %d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d)
    p = os.path.join(d, "%07d Track.mp3" % ((i * 7919) % count))
    os.link(os.path.join(work, "songs", "%03d.mp3" % (i % 1000)), p)
    if out:
        out.write(p.encode() + b"\r\n")
PY
}
tree "$work/add1" 100000 "$work/add1.txt"
tree "$work/add2" 100000

# run SCENARIO ENTRIES [ARG ...]: prints "poll_ms own_ms entries_after".
run() {
  local scenario=$1 n=$2
  shift 2
  if [ "$scenario" = dups ]; then
    # Each of the first half twice: every other row a repeat.
    awk -v half=$((n / 2)) 'NR <= half { print; print }' "$work/list-$n.txt" >"$work/list.txt"
  else
    cp "$work/list-$n.txt" "$work/list.txt"
  fi
  rm -f "$work/orlix.conf" "$work/poll.txt" "$work/out.txt"
  dbus-run-session -- bash -s "$driver" "$client" "$work" "$scenario" "$@" <<'S'
driver=$1 client=$2 work=$3 scenario=$4
shift 4
"$client" poll "$work/poll.txt" & poller=$!
"$driver" "$scenario" "$work/list.txt" "$work/orlix.conf" "$@" >"$work/out.txt" 2>"$work/err.txt" & player=$!
if [ "$scenario" = bus ]; then
  until grep -q '^start' "$work/out.txt" 2>/dev/null || ! kill -0 $player 2>/dev/null; do sleep 0.05; done
  per=$(( 35000 / 4 ))
  for c in 0 1 2 3; do "$client" open "$work/add1.txt" $((c * per)) $per 4 & done
fi
wait $player
kill -TERM $poller; wait $poller
S
  python3 - "$work/out.txt" "$work/poll.txt" <<'PY'
import sys
w = [l.split() for l in open(sys.argv[1]) if l.startswith("window")]
if not w:
    print("- - -"); sys.exit()
start, end, own, entries = int(w[0][1]), int(w[0][2]), float(w[0][3]), int(w[0][4])
worst = 0
for line in open(sys.argv[2]):
    sent, took = map(int, line.split())
    if sent + took >= start and sent <= end:
        worst = max(worst, took)
print("%.1f %.1f %d" % (worst / 1e6, own, entries))
PY
}

printf '%-44s %9s %12s %11s %s\n' "scenario" "entries" "MPRIS (ms)" "timer (ms)" "target"
for n in $sizes; do
  tree "$work/lib-$n" "$n" "$work/list-$n.txt"
  for s in "sortname|sort by file name" "sorttitle|sort by title (tags read first)" "jump|open the jump window, type 3 letters" \
           "add|add 100 000 songs, shuffle off" "addshuffle|add 100 000 songs, shuffle on" \
           "bus|35 000 songs handed over the bus" "clicks|add 2 x 100 000 songs, clicking rows" \
           "dups|remove duplicates (half), shuffle on" "delall|select all, Delete" "delhalf|every other row selected, Delete"; do
    key=${s%%|*}
    case " ${SCENARIOS:-$key} " in *" $key "*) ;; *) continue ;; esac
    case $key in
      add|addshuffle) args="$work/add1" ;;
      bus) args=$((n + 35000)) ;;
      clicks) args="$work/add1 $work/add2" ;;
      *) args= ;;
    esac
    # shellcheck disable=SC2086
    read -r poll own after < <(run "$key" "$n" $args)
    case $key in dups|delall|delhalf) target="under 50 ms" ;; *) target="under 20 ms" ;; esac
    printf '%-44s %9s %12s %11s %s\n' "${s#*|}" "$n -> $after" "$poll" "$own" "$target"
  done
  rm -rf "$work/lib-$n" "$work/list-$n.txt"
done
