#!/usr/bin/env bash
# Skins under a private Xvfb: the time from choosing a skin to the last of
# the four windows repainted (target under 100 ms), for the second built-in
# skin and for a user's skin in a .zip (read, checked and decoded each time),
# and the memory (PSS) of the program with every window shown in a skin,
# at a scale of 1 and of 2, beside the built-in skin at 1 (as before skins).
#   bench/app/skins.sh [BUILD_DIR] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/../.." && pwd)
build=${1:-$src/build}
rounds=${2:-15}
cmake --build "$build" --target orlix_skin_bench -j3 >/dev/null
work=$(mktemp -d)
# A copy in the scratch folder: a portable copy, so its list and settings stay there.
cp "$build/bench/app/orlix_skin_bench" "$work/"
exe="$work/orlix_skin_bench"
. "$here/xvfb.sh"
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy XDG_DATA_HOME="$work/data" HOME="$work"

# A user's skin: the ember art, 1x and 2x, zipped with its skin.txt.
mkdir -p "$work/data/orlix/skins" "$work/zip"
cp -r "$src/skins/ember" "$work/zip/zipped"
printf 'name = Zipped\nlcd = #ffaa00\n' >"$work/zip/zipped/skin.txt"
(cd "$work/zip" && python3 -c "
import os, zipfile
with zipfile.ZipFile('$work/data/orlix/skins/zipped.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for d, _, names in os.walk('zipped'):
        for n in names: z.write(os.path.join(d, n))
")
echo "zipped skin: $(du -k "$work/data/orlix/skins/zipped.zip" | cut -f1) KiB"

echo "switch to the last window repainted (median, max of $rounds; target under 100 ms):"
for scale in 1 2; do
  QT_SCALE_FACTOR=$scale "$exe" switch "$rounds" ember zipped | sed "s/^/  scale $scale: /; s/\$/ ms/"
done
echo "PSS with every window shown (KiB):"
for scale in 1 2; do
  for skin in orlix ember zipped; do
    echo "  scale $scale, $skin: $(QT_SCALE_FACTOR=$scale "$exe" memory $skin)"
  done
done
