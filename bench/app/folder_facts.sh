#!/usr/bin/env bash
# The facts of a 10 000-song folder just added (tags and lengths, for the
# "Artist - Title" view): the time until all are read, Orlix's facts reader
# beside Audacious reading the same tree in one run (an empty headless
# Audacious given the folder by `audtool playlist-addurl`, polled with
# audtool: its list walked until every song is read, less the cost of the
# same walk once all are), and Orlix's GUI thread's
# longest stall meanwhile. Each from a warm page cache, ROUNDS alternating
# (default 3); medians printed.
#   bench/app/folder_facts.sh [BUILD_DIR]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
rounds=${ROUNDS:-3}
songs=${SONGS:-10000}
cmake --build "$build" --target orlix_folder_facts -j2 >/dev/null
command -v audacious >/dev/null && command -v audtool >/dev/null || { echo "no audacious/audtool" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LC_ALL=C

# 100 songs of 2 s with their own tags, each copied into 100 folders.
sox -n -r 44100 -c 2 "$work/tone.wav" synth 2 sine 440 gain -6
mkdir -p "$work/base"
for i in $(seq -w 1 100); do
  lame --quiet -b 96 --tt "Song $i" --ta "Band $i" --tl "Album" "$work/tone.wav" "$work/base/$i.mp3"
done
for d in $(seq -w 1 $((songs / 100))); do
  mkdir -p "$work/tree/$d"
  for f in "$work/base"/*.mp3; do cp "$f" "$work/tree/$d/$(basename "$f" .mp3) - $d.mp3"; done
done
cat "$work"/tree/*/*.mp3 >/dev/null   # warm

orlix_round() { "$build/bench/app/orlix_folder_facts" "$work/tree" 2>/dev/null; }

aud_round() {
  local h="$work/aud-home"
  rm -rf "$h"; mkdir -p "$h/run"; chmod 700 "$h/run"
  HOME=$h XDG_CONFIG_HOME=$h/.config XDG_RUNTIME_DIR=$h/run dbus-run-session -- bash -c '
    audacious -H >/dev/null 2>&1 &
    until audtool version >/dev/null 2>&1; do sleep 0.05; done
    start=$(date +%s%N)
    audtool playlist-addurl "'"$work/tree"'"
    until [ "$(audtool playlist-length)" = '"$songs"' ]; do sleep 0.02; done
    # Each song is asked for in turn, waiting for those not read yet; the
    # same walk again once all are read is the asking'"'"'s own cost, taken off.
    ok=$(audtool playlist-display | grep -c "Song")
    end=$(date +%s%N)
    again=$(date +%s%N); audtool playlist-display >/dev/null; again=$(( $(date +%s%N) - again ))
    echo "$(( (end - start - again) / 1000000 )) $ok"
    audtool shutdown >/dev/null 2>&1 || true
    wait'
}

o_ms=(); o_stall=(); a_ms=()
for r in $(seq 1 "$rounds"); do
  read -r n ms stall < <(orlix_round)
  [ "$n" = "$songs" ] || { echo "orlix listed $n songs" >&2; exit 1; }
  o_ms+=("$ms"); o_stall+=("$stall")
  read -r ams ok < <(aud_round)
  a_ms+=("$ams")
  echo "round $r: orlix $ms ms (longest GUI stall $stall ms), audacious $ams ms ($ok songs shown)"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
om=$(median "${o_ms[@]}"); am=$(median "${a_ms[@]}"); os=$(median "${o_stall[@]}")
awk -v o="$om" -v a="$am" -v s="$os" -v n="$songs" 'BEGIN {
  printf "facts of %d songs just added: orlix %d ms, audacious %d ms: %.2fx (target <= 0.5x); longest GUI stall %d ms (target < 20)\n",
         n, o, a, o / a, s }'
