#!/bin/sh
# Builds the browser page (build/web: site/ for a web server, packwright.html to open from
# the disk) and, unless --build-only is given, serves site/ on localhost and prints the
# address. The page needs nothing from the network: everything runs in the browser.
#   tools/web.sh [--build-only] [--port N]
set -eu
cd "$(dirname "$0")/.."
build_only=no port=8037
while [ $# -gt 0 ]; do
    case $1 in
    --build-only) build_only=yes ;;
    --port) port=$2; shift ;;
    *) echo "usage: tools/web.sh [--build-only] [--port N]" >&2; exit 2 ;;
    esac
    shift
done
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# The program the page writes into every setup, as the native tool embeds it.
if [ ! -f build/windows/packwright.exe ]; then
    cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/windows -j"$jobs" --target packwright
fi
# Debian's emcc finds its own JavaScript modules (acorn, for the optimizer) only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Emscripten builds its C library into its cache on first use; where that cache is not ours
# to write (another user's install), build/ holds one.
cache=$(em-config CACHE 2>/dev/null || echo /nonexistent)
if [ -z "${EM_CACHE:-}" ] && [ ! -w "$cache" ]; then
    export EM_CACHE="$PWD/build/emscripten-cache"
fi
emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release \
    -DPACKWRIGHT_EXE="$PWD/build/windows/packwright.exe" >/dev/null
cmake --build build/web -j"$jobs"
echo "web.sh: the page is in build/web/site/, and as one file in build/web/packwright.html"
[ "$build_only" = yes ] && exit 0
exec python3 -m tools.web_server build/web/site "$port"
