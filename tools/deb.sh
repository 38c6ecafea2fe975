#!/usr/bin/env bash
# Builds the Debian package orlix_<version>_<arch>.deb (dependencies read
# from the binary by dpkg-shlibdeps) in build-deb/, or in $BUILD_DIR
# (a Release build unless $BUILD_TYPE says otherwise).
#   tools/deb.sh          build it and show its fields and files
#   tools/deb.sh --check  also check it with lintian (any error fails), install
#                         it with apt-get, run `orlix --version` and remove it
#                         again (needs root)
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-deb}
tools/deps.sh deb
if [ ! -f "$build/CMakeCache.txt" ]; then
  # cpack builds only what it packs: the program, built just below. The
  # flags are those Debian builds its own packages with, hardened (checked
  # buffer calls, stack protector, relocations read-only from the start),
  # leaving the optimisation to the build type and no debug data to strip;
  # the MP4 module is linked as the program is.
  flags() {
    DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP="-g -O2" DEB_CXXFLAGS_MAINT_STRIP="-g -O2" \
      dpkg-buildflags --get "$1"
  }
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
        -DCMAKE_C_FLAGS="$(flags CPPFLAGS) $(flags CFLAGS)" -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" \
        -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" -DCMAKE_MODULE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
fi
cmake --build "$build" --target orlix -j"${JOBS:-$(nproc)}"
rm -f "$build"/orlix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/orlix_*.deb)
# The changelog's latest entry names the version being packaged.
logged=$(dpkg-parsechangelog -l data/changelog -S Version)
packed=$(dpkg-deb --field "$deb" Version)
if [ "$logged" != "$packed" ]; then
  echo "data/changelog: latest entry is $logged, the package is $packed" >&2
  exit 1
fi
dpkg-deb --field "$deb"
dpkg-deb --contents "$deb"
echo "$deb"
if [ "${1:-}" = --check ]; then
  lintian --fail-on error --allow-root "$deb"
  DEBIAN_FRONTEND=noninteractive apt-get install -y "./$deb"
  orlix --version
  DEBIAN_FRONTEND=noninteractive apt-get remove -y orlix
fi
