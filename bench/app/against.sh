#!/usr/bin/env bash
# Orlix now against Orlix at an earlier commit and Audacious, in one
# interleaved run on this machine: the whole program's CPU playing (the
# player window only, SDL's dummy driver) and stopped with an empty list
# (the window shown, its captions scrolling), and the X server's CPU spent
# for it. CPU is read from /proc/PID/task/*/schedstat, in nanoseconds, so a
# short window is not rounded to clock ticks. Ratios against Audacious move
# with the machine; the ratio against the earlier commit in the same run
# says whether the player got dearer.
#   bench/app/against.sh REV [BUILD_DIR] [ROUNDS] [SECONDS]   (default build 4 15)
# REV is built in a temporary worktree (kept in /tmp/orlix-against-REV for
# the next run). Uses the variants of the side-by-side tools (../shared/tools/peers).
set -eu
. "$(dirname "$0")/peer_tools.sh"
rev=${1:?usage: $0 REV [BUILD_DIR] [ROUNDS] [SECONDS]}
prepare "${2:-}" orlix
rounds=${3:-4} secs=${4:-15}
export LC_ALL=C

sha=$(git -C "$repo" rev-parse --short "$rev")
old=/tmp/orlix-against-$sha
if [ ! -x "$old/build/src/app/orlix" ]; then
  [ -d "$old" ] || git -C "$repo" worktree add --detach "$old" "$sha" >/dev/null 2>&1
  cmake -S "$old" -B "$old/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$old/build" --target orlix -j1 >/dev/null
fi

. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null' EXIT
xpid=$xvfb_pid

# measure VARIANT PROC: CPU ms a second of the newest PROC and of the X server
measure() {
  . "$peers/players.sh"
  variant "$1"
  eval "$RESET"
  dbus-run-session -- bash -c "$CMD" >/dev/null 2>&1 &
  local launcher=$! pid= i
  for i in $(seq 100); do pid=$(descendant "$launcher" "$2") && break; sleep 0.1; done
  sleep 4   # started, shown, and (for the playing variants) playing
  ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print s + 0 }'; }
  local a x0 b x1
  a=$(ns "$pid"); x0=$(ns "$xpid")
  sleep "$secs"
  b=$(ns "$pid"); x1=$(ns "$xpid")
  kill "$pid" 2>/dev/null; wait "$launcher" 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v x0="$x0" -v x1="$x1" -v s="$secs" \
    'BEGIN { printf "cpu_ms_s=%.3f x_ms_s=%.3f\n", (b - a) / 1e6 / s, (x1 - x0) / 1e6 / s }'
}

out=$(mktemp /tmp/orlix-against.XXXXXX)
for r in $(seq "$rounds"); do
  for who in now "$sha" aud; do
    for what in playing stopped; do
      case $who in
        aud) v=aud; [ $what = stopped ] && v=aud-empty; line=$(measure $v audacious) ;;
        now) v=orlix; [ $what = stopped ] && v=orlix-empty; line=$(ORLIX_BIN=$build/src/app/orlix measure $v orlix) ;;
        *)   v=orlix; [ $what = stopped ] && v=orlix-empty; line=$(ORLIX_BIN=$old/build/src/app/orlix measure $v orlix) ;;
      esac
      echo "round=$r who=$who what=$what $line" >>"$out"
    done
  done
done

echo "# $rounds rounds of $secs s, one interleaved run; figures in $out"
awk -v old="$sha" '
function med(s,   a, n, i, j, t) { n = split(s, a, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function rng(s,   a, n, i, lo, hi) { n = split(s, a, " "); lo = hi = a[1]
  for (i = 2; i <= n; i++) { if (a[i] + 0 < lo + 0) lo = a[i]; if (a[i] + 0 > hi + 0) hi = a[i] }
  return sprintf("%.2f-%.2f", lo, hi) }
{ for (i = 1; i <= NF; i++) { j = index($i, "="); kv[substr($i, 1, j - 1)] = substr($i, j + 1) }
  k = kv["who"] SUBSEP kv["what"]; C[k, kv["round"]] = kv["cpu_ms_s"]; X[k, kv["round"]] = kv["x_ms_s"]
  if (kv["round"] > R) R = kv["round"] }
function all(A, who, what,   r, s) { s = ""; for (r = 1; r <= R; r++) s = s " " A[who SUBSEP what, r]; return s }
function ratios(A, w1, w2, what,   r, s) { s = ""
  for (r = 1; r <= R; r++) if (A[w2 SUBSEP what, r] + 0 > 0) s = s " " A[w1 SUBSEP what, r] / A[w2 SUBSEP what, r]
  return s }
END {
  printf "%-9s %-8s %-22s %-22s\n", "who", "what", "CPU ms/s med (range)", "X server ms/s"
  for (w = 1; w <= 3; w++) { who = (w == 1 ? "now" : w == 2 ? old : "aud")
    for (p = 1; p <= 2; p++) { what = (p == 1 ? "playing" : "stopped")
      printf "%-9s %-8s %6.2f (%s)      %6.2f (%s)\n", who, what, med(all(C, who, what)), rng(all(C, who, what)),
        med(all(X, who, what)), rng(all(X, who, what)) } }
  print ""
  for (p = 1; p <= 2; p++) { what = (p == 1 ? "playing" : "stopped")
    printf "%-8s now/%s %.2fx (%s)   now/Audacious %.2fx (%s)   %s/Audacious %.2fx (%s)\n", what, old,
      med(ratios(C, "now", old, what)), rng(ratios(C, "now", old, what)),
      med(ratios(C, "now", "aud", what)), rng(ratios(C, "now", "aud", what)),
      old, med(ratios(C, old, "aud", what)), rng(ratios(C, old, "aud", what)) }
}' "$out"
