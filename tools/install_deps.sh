#!/bin/bash
# Installs what building and testing need on Debian (run as root): the i386 architecture,
# Wine, Xvfb, the mingw-w64 cross compiler, GoogleTest, ImageMagick. Does nothing when all
# of it is there already.
set -euo pipefail

packages=(cmake make g++ googletest g++-mingw-w64-i686 binutils-mingw-w64-i686
          wine wine32:i386 xvfb xdotool x11-apps imagemagick python3 coreutils)
update=no
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    update=yes
fi
missing=()
for package in "${packages[@]}"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    update=yes
fi
if [ "$update" = yes ]; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
