#!/usr/bin/env bash
# Builds the Debian package orlix_<version>_<arch>.deb (dependencies read
# from the binary by dpkg-shlibdeps) in build-deb/, or in $BUILD_DIR
# (a Release build unless $BUILD_TYPE says otherwise).
#   tools/deb.sh          build it and show its fields and files
#   tools/deb.sh --check  also install it with apt-get, run `orlix --version`
#                         and remove it again (needs root)
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-deb}
tools/deps.sh deb
if [ ! -f "$build/CMakeCache.txt" ]; then
  # cpack builds only what it packs: the program, built just below
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
fi
cmake --build "$build" --target orlix -j"${JOBS:-$(nproc)}"
rm -f "$build"/orlix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orlix_*.deb)
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
echo "$deb"
if [ "${1:-}" = --check ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
  orlix --version
  DEBIAN_FRONTEND=noninteractive apt-get remove -y orlix
fi
