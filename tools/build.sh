#!/bin/sh
# Builds both trees: build/host (the portable core and its tests, with sanitizers) and
# build/windows (packwright.exe padded to its exact length, the Windows tests and tools).
set -eu
cd "$(dirname "$0")/.."
# JOBS limits the parallel compiles on a machine shared with others.
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build/host -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build/host -j"$jobs"
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j"$jobs"
