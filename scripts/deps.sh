#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, if any is
# missing. Runs apt-get directly as root, through sudo where that works, and
# otherwise prints the command for the user to run.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev
          liballegro4-dev libjpeg-dev xvfb xdotool x11-apps imagemagick
          libvorbis-dev libmpg123-dev sox libsox-fmt-mp3 libbenchmark-dev
          libpugixml-dev libpng-dev zlib1g-dev tiled
          clang libfuzzer-14-dev  # the fuzz harnesses
          bsdutils  # script: a terminal for mwcheck's progress line
          lua5.4 valgrind)  # the benchmarks' comparison and instruction counts

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  sudo apt-get update
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
else
  echo "These packages are missing; please run:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
