#!/usr/bin/env bash
# Orlix beside Audacious 4 with its classic skinned interface, against the
# targets for what Orlix costs to run. Uses the side-by-side tools in
# ../shared/tools/peers beside the checkout (PEERS= overrides): one
# interleaved run of Orlix playing, Audacious playing with its analyzer and
# without visualisation, both stopped with the window shown, and both
# starting with 100 000 entries, Orlix also with its one-song list; then the GUI thread's system calls and the
# memory of each; then bench/app/quiet.sh (GUI-thread wake-ups stopped and
# playing, the cost while covered); then Orlix's ratio against each target.
#   bench/app/peers.sh [BUILD_DIR] [ROUNDS] [SECONDS]   (default build 5 30)
#   bench/app/peers.sh --report DIR                     report of an earlier run
# DIR holds run.txt, sys.txt, mem.txt and quiet.txt; a new run says where.
# The machine is shared and noisy: compare ratios from one run, never
# absolute figures from different runs.
set -eu
. "$(dirname "$0")/peer_tools.sh"

if [ "${1:-}" = --report ]; then
  out=${2:?usage: $0 --report DIR}
else
  prepare "${1:-}" orlix
  rounds=${2:-5} secs=${3:-30}
  export ORLIX_BIN=$build/src/app/orlix
  out=$(mktemp -d /tmp/orlix-peers.XXXXXX)
  START="orlix-one orlix-100k aud-100k" "$peers/run_interleaved.sh" -r "$rounds" -d "$secs" -o "$out/run.txt" \
    orlix aud aud-novis orlix-empty aud-empty >/dev/null
  "$peers/gui_syscalls.sh" 10 orlix orlix-empty aud >"$out/sys.txt" 2>&1
  "$peers/mem_check.sh" orlix aud >"$out/mem.txt" 2>&1
  ORLIX_BIN=$ORLIX_BIN "$here/quiet.sh" "$build" 10 >"$out/quiet.txt" 2>&1
  echo "# results in $out"
fi

"$peers/summarize_interleaved.sh" "$out/run.txt"
echo

# Per-round ratios A/B of one figure, their median and range, against a target.
awk -v sysf="$out/sys.txt" -v memf="$out/mem.txt" -v quietf="$out/quiet.txt" '
function med(s,   a, n, i, j, t) { n = split(s, a, " "); if (!n) return ""
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function lo(s,   a, n, i, m) { n = split(s, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 < m + 0) m = a[i]; return m }
function hi(s,   a, n, i, m) { n = split(s, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] + 0 > m + 0) m = a[i]; return m }
function ratios(A, B, f,   r, s) { s = ""
  for (r = 1; r <= rounds; r++) if (((A, r, f) in V) && ((B, r, f) in V) && V[B, r, f] + 0 > 0) s = s " " V[A, r, f] / V[B, r, f]
  return s }
function line(what, s, target,   m) {
  if (s == "") { printf "  %-58s %s\n", what, "no figures"; return }
  m = med(s)
  printf "  %-58s %5.2fx (%.2f-%.2f)  target <= %.2fx  %s\n", what, m, lo(s), hi(s), target, (m <= target ? "met" : "NOT met") }
function fig(what, v, target, unit) {
  if (v == "") { printf "  %-58s %s\n", what, "no figures"; return }
  printf "  %-58s %6.1f%s  target <= %s%s  %s\n", what, v, unit, target, unit, (v + 0 <= target + 0 ? "met" : "NOT met") }
FILENAME == ARGV[1] && /^round=/ && !/RESULT failed/ {
  delete kv; for (i = 1; i <= NF; i++) { j = index($i, "="); if (j) kv[substr($i, 1, j - 1)] = substr($i, j + 1) }
  v = kv["variant"]; r = kv["round"]; if (r > rounds) rounds = r
  V[v, r, "cpu"] = kv["cpu_pct"]; V[v, r, "x"] = kv["xserver_cpu_pct"]; V[v, r, "pss"] = kv["pss_mib"]
  V[v, r, "startup"] = kv["startup_s"]; next }
END {
  # GUI thread: poll calls a second (one per turn of the event loop)
  while ((getline l < sysf) > 0) {
    if (l ~ /^== /) { split(l, a, " "); cur = a[2]; sub(":", "", cur) }
    if (l ~ / poll *\(/ || l ~ / poll$/ || l ~ / poll /) { if (match(l, /\(([0-9.]+)\/s\)/)) POLL[cur] = substr(l, RSTART + 1, RLENGTH - 4) }
  }
  while ((getline l < memf) > 0) { split(l, a, " "); if (a[1] == "orlix" || a[1] == "aud") USS[a[1]] = a[4] }
  # quiet.sh: "PHASE: cpu X % of one core   GUI-thread wake-ups Y/s"
  while ((getline l < quietf) > 0) {
    if (!match(l, /cpu +[0-9.]+/)) continue
    c = substr(l, RSTART, RLENGTH); sub(/cpu +/, "", c)
    w = l; sub(/.*wake-ups +/, "", w); sub(/\/s.*/, "", w)
    ph = l; sub(/:.*/, "", ph); QC[ph] = c; QW[ph] = w }
  print "Orlix against the targets (per-round ratios: median (range)):"
  line("playing, CPU / Audacious classic with analyzer", ratios("orlix", "aud", "cpu"), 0.5)
  line("playing, CPU / Audacious without visualisation", ratios("orlix", "aud-novis", "cpu"), 1.0)
  line("stopped, window shown, CPU / Audacious idle", ratios("orlix-empty", "aud-empty", "cpu"), 1.0)
  line("X server CPU, playing / for Audacious with analyzer", ratios("orlix", "aud", "x"), 1.0)
  # Orlix started straight with its one-song list (the playing variant is
  # started through a launcher script that clicks Play, which adds its own
  # time), against Audacious started with that song.
  line("start-up, one song / Audacious (0.6x before)", ratios("orlix-one", "aud", "startup"), 0.6)
  line("start-up, 100 000 entries / Audacious", ratios("orlix-100k", "aud-100k", "startup"), 1.0)
  line("PSS while playing / Audacious (0.65x before)", ratios("orlix", "aud", "pss"), 0.65)
  if (USS["orlix"] != "" && USS["aud"] + 0 > 0)
    printf "  %-58s %5.2fx  target <= 0.73x  %s\n", "USS while playing / Audacious (0.73x before)", USS["orlix"] / USS["aud"], (USS["orlix"] / USS["aud"] <= 0.73 ? "met" : "NOT met")
  fig("GUI-thread wake-ups, playing (quiet.sh)", QW["playing, window shown"], 60, "/s")
  fig("GUI-thread wake-ups, stopped (quiet.sh)", QW["stopped, window shown"], 25, "/s")
  if (QC["playing, window covered"] != "")
    printf "  %-58s %6.2f%% of a core, %.1f wake-ups/s (shown: %.2f%%)\n", "playing, window covered: no painting, the engine alone",
      QC["playing, window covered"], QW["playing, window covered"], QC["playing, window shown"]
  printf "  %-58s %s/s, Audacious %s/s (polls per wake-up differ by event loop)\n", "GUI-thread poll calls, playing (gui_syscalls.sh)", POLL["orlix"], POLL["aud"]
  print "Minimised: not measured here (needs a window manager); a minimised window takes no steps, as a hidden one."
}' "$out/run.txt"
