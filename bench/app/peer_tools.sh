# Sourced by the side-by-side scripts: finds the tools in ../shared/tools/peers
# beside the checkout (PEERS= overrides); prepare BUILD_DIR TARGET... builds
# the targets there (sets build) and has the peers installed.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
peers=${PEERS:-$repo/../shared/tools/peers}
[ -x "$peers/run_interleaved.sh" ] || { echo "no peer tools at $peers" >&2; exit 2; }

prepare() {
  build=$(cd "${1:-$repo/build}" && pwd)
  shift
  cmake --build "$build" --target "$@" -j1 >/dev/null
  "$peers/setup_peers.sh" >/dev/null
}

# descendant PID NAME: the process named NAME started under PID (the
# newest such when several), so that another player running on the
# machine at the same time (a test suite, the user's own) is never measured.
descendant() {
  local want=$2 queue=$1 p found=
  while [ -n "$queue" ]; do
    set -- $queue; queue=
    for p; do
      [ "$(cat /proc/"$p"/comm 2>/dev/null)" = "$want" ] && found=$p
      queue="$queue $(pgrep -P "$p" | tr '\n' ' ')"
    done
    queue=$(echo $queue)
  done
  [ -n "$found" ] && echo "$found"
}
