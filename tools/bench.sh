#!/bin/sh
# Benchmark: builds the Windows tree and a release build of the native tool, then times
# packwright.exe under Wine (start-up, compile, extraction through the real dialogs) and the
# native tool's compile and extract, each against its baseline (a bare message-box program,
# cat, cp), on random inputs of up to 500 MiB. Prints the figures and writes them to
# docs/benchmarks.md.
#
#   tools/bench.sh [--runs N] [--only PARTS] [--output FILE]
#   tools/bench.sh --smoke      tiny inputs, two runs, nothing written: shows that it works
#                               (with the tests' build of the native tool, build/host)
#   tools/bench.sh --web        the browser page in headless Chromium against the native tool
#
# The inputs and the Wine prefix live in a temporary folder (TMPDIR) that is removed at the
# end; a full run needs about 2.5 GB there. Use a quiet machine: the figures are timings.
set -eu
cd "$(dirname "$0")/.."
jobs=${JOBS:-4}
cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/windows -j"$jobs" >/dev/null
case " $* " in
*" --smoke "*)
    native=build/host/cli/packwright ;;
*)
    # The native tool as a release builds it: optimised, no sanitizers, no tests.
    cmake -S . -B build/bench-native -DCMAKE_BUILD_TYPE=Release -DPACKWRIGHT_TESTS=OFF \
        -DPACKWRIGHT_EXE="$PWD/build/windows/packwright.exe" >/dev/null
    cmake --build build/bench-native -j"$jobs" --target packwright >/dev/null
    native=build/bench-native/cli/packwright ;;
esac
# The browser page against the native tool, in headless Chromium (tools/bench_web.py).
case " $* " in
*" --web "*)
    tools/web.sh --build-only >/dev/null
    exec /usr/bin/python3 -m tools.bench_web --site build/web/site --native "$native" ;;
esac
exec python3 -m tools.bench --build build/windows --native "$native" "$@"
