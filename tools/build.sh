#!/bin/sh
# Builds both trees: build/windows (packwright.exe padded to its exact length, the Windows
# tests and tools) first, then build/host (the portable core and its tests with sanitizers,
# and the native packwright tool, which embeds build/windows/packwright.exe).
set -eu
cd "$(dirname "$0")/.."
# JOBS limits the parallel compiles on a machine shared with others.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j"$jobs"
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Debug -DPACKWRIGHT_EXE="$PWD/build/windows/packwright.exe" >/dev/null
cmake --build build/host -j"$jobs"
