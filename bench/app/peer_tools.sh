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
