#!/usr/bin/env bash
# Installs the Debian packages Orlix needs, only those that are missing.
#   tools/deps.sh [run|test|deb]
set -eu
need=(qt6-base-dev libmpg123-dev libsdl2-dev libxcb1-dev libxcb-shape0-dev zlib1g-dev cmake pkg-config g++
      libflac-dev libvorbis-dev libopusfile-dev libsndfile1-dev libtag1-dev
      libavformat-dev libavcodec-dev libswresample-dev libzip-dev libsoxr-dev libcurl4-openssl-dev libcue-dev)
if [ "${1:-run}" = test ]; then
  need+=(xvfb xauth xdotool openbox x11-utils imagemagick lame sox mpg123 clang libclang-rt-14-dev
         desktop-file-utils appstream dbus-daemon dbus-bin python3-mutagen playerctl libglib2.0-bin
         qt6-wayland weston openbox flac vorbis-tools opus-tools ffmpeg at-spi2-core python3-pyatspi
         pipewire wireplumber pipewire-pulse pulseaudio-utils fuse3 libfuse3-dev)
fi
if [ "${1:-run}" = deb ]; then
  need+=(dpkg-dev lintian)
fi
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
