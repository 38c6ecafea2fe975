#!/usr/bin/env bash
# How far Orlix playing is above the floor of this machine, beside Audacious:
# one interleaved run (the tools in ../shared/tools/peers, PEERS= overrides)
# of Orlix playing, frame_floor with the song (libmpg123 into SDL, a 50-frames-a-second
# picture through bare X11, no toolkit: the least any player showing the
# scope costs here), and Audacious classic with its analyzer and without
# visualisation. Prints per-round ratios: median (range).
#   bench/app/floor_peers.sh [BUILD_DIR] [ROUNDS] [SECONDS]   (default build 3 30)
#   bench/app/floor_peers.sh --report FILE                    an earlier run.txt
# The floor stands in for the "orlix-empty" variant of the tools:
# a launcher copied in as the player runs the real Orlix when its list holds
# the song and frame_floor when the list is empty.
set -eu
. "$(dirname "$0")/peer_tools.sh"

if [ "${1:-}" = --report ]; then
  run=${2:?usage: $0 --report FILE}
else
  prepare "${1:-}" orlix orlix_frame_floor
  rounds=${2:-3} secs=${3:-30}
  out=$(mktemp -d /tmp/orlix-floor.XXXXXX)
  cat >"$out/launcher" <<L
#!/bin/sh
if [ -s list.txt ]; then cp "$build/src/app/orlix" ./orlix-real && exec ./orlix-real "\$@"; fi
exec "$build/bench/app/orlix_frame_floor" 0 50 /tmp/peers/music.mp3
L
  chmod +x "$out/launcher"
  run=$out/run.txt
  ORLIX_BIN=$out/launcher START="" "$peers/run_interleaved.sh" -r "$rounds" -d "$secs" -o "$run" \
    orlix orlix-empty aud aud-novis >/dev/null
  echo "# results in $run"
fi

awk '
function med(s,   a, n, i, j, t) { n = split(s, a, " ")
  for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
  return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function range(s,   a, n, i, lo, hi) { n = split(s, a, " "); lo = hi = a[1]
  for (i = 2; i <= n; i++) { if (a[i] + 0 < lo + 0) lo = a[i]; if (a[i] + 0 > hi + 0) hi = a[i] }
  return sprintf("%.2f-%.2f", lo, hi) }
function ratio(what, A, B,   r, s) { s = ""
  for (r = 1; r <= rounds; r++) if (((A, r) in C) && ((B, r) in C) && C[B, r] > 0) s = s " " C[A, r] / C[B, r]
  if (s == "") printf "  %-52s no figures\n", what
  else printf "  %-52s %5.2fx (%s)\n", what, med(s), range(s) }
/^round=/ && !/RESULT failed/ {
  delete kv; for (i = 1; i <= NF; i++) { j = index($i, "="); if (j) kv[substr($i, 1, j - 1)] = substr($i, j + 1) }
  r = kv["round"]; if (r > rounds) rounds = r; C[kv["variant"], r] = kv["cpu_pct"] + 0
  S[kv["variant"]] = S[kv["variant"]] " " kv["cpu_pct"] }
END {
  print "CPU while playing, % of one core: median (range)"
  n = split("orlix orlix-empty aud aud-novis", v, " ")
  split("Orlix|floor player|Audacious, analyzer|Audacious, no visualisation", name, "|")
  for (i = 1; i <= n; i++) if (v[i] in S) printf "  %-28s %5.2f (%s)\n", name[i], med(S[v[i]]), range(S[v[i]])
  print "Per-round ratios: median (range)"
  ratio("floor player / Audacious with analyzer", "orlix-empty", "aud")
  ratio("floor player / Audacious without visualisation", "orlix-empty", "aud-novis")
  ratio("Orlix / floor player", "orlix", "orlix-empty")
  ratio("Orlix / Audacious with analyzer", "orlix", "aud")
  ratio("Orlix / Audacious without visualisation", "orlix", "aud-novis")
}' "$run"
