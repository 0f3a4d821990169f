#!/bin/bash
# Installs what building, the demo and the tests need on Debian: the i386 architecture, Wine,
# Xvfb, the mingw-w64 cross compiler, GoogleTest, ImageMagick, clang with libFuzzer, the
# signing and Palm database tools, lintian for the Debian package. Returns at once when all
# of it is there; otherwise it installs what is missing, as root, or through sudo when run
# by another user.
set -euo pipefail

packages=(cmake make g++ googletest g++-mingw-w64-i686 binutils-mingw-w64-i686
          wine wine32:i386 xvfb xdotool x11-apps imagemagick python3 coreutils
          clang libclang-rt-14-dev osslsigncode openssl perl libpalm-perl libpalm-pdb-perl txt2pdbdoc
          dpkg-dev file lintian time
          emscripten chromium chromium-driver python3-selenium)

# Runs a command as root: directly when we are root, through sudo otherwise.
as_root() {
    if [ "$(id -u)" = 0 ]; then
        "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo -- "$@"
    else
        echo "install_deps.sh: missing packages (${missing[*]}) and no sudo; run it as root" >&2
        exit 1
    fi
}

# A package counts as present only when fully installed ("ii"), not when only its
# configuration files are left behind after a removal.
installed() {
    local status
    status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$1" 2>/dev/null) || return 1
    [ "${status:0:2}" = ii ]
}

add_i386=no
dpkg --print-foreign-architectures | grep -qx i386 || add_i386=yes
missing=()
for package in "${packages[@]}"; do
    installed "$package" || missing+=("$package")
done
if [ "$add_i386" = no ] && [ "${#missing[@]}" = 0 ]; then
    exit 0
fi

if [ "$add_i386" = yes ]; then
    echo "install_deps.sh: adding the i386 architecture"
    as_root dpkg --add-architecture i386
fi
echo "install_deps.sh: installing ${missing[*]}"

as_root apt-get update -q
as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
