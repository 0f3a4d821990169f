#!/bin/sh
# Benchmark: builds the Windows tree and times packwright.exe under Wine (start-up, compile,
# extraction through the real dialogs) and the native tool when it is built, each against
# its baseline (a bare message-box program, cat, cp), on random inputs of up to 500 MiB.
# Writes the figures to docs/benchmarks.md and prints them.
#
#   tools/bench.sh [--runs N] [--native PATH] [--output FILE]
#   tools/bench.sh --smoke      tiny inputs, two runs, nothing written: shows that it works
#
# The inputs and the Wine prefix live in a temporary folder (TMPDIR) that is removed at the
# end; a full run needs about 2.5 GB there. Use a quiet machine: the figures are timings.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j"${JOBS:-4}" >/dev/null
exec python3 tools/bench.py --build build/windows "$@"
