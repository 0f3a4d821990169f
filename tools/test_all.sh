#!/bin/bash
# Builds everything, checks the program file and that its bytes come out the same from other
# checkout folders, and runs all the layers of tests: the core natively (and its fuzz targets
# briefly), the native tool, the core under Wine, and the program driven through its real
# dialogs under Wine and Xvfb. Ends with one
# line "N passed, M failed" over all of them; the exit status is 0 only when nothing failed.
# Installs what the machine lacks first.
set -u
cd "$(dirname "$0")/.."
tools/install_deps.sh || { echo "0 passed, 1 failed"; exit 1; }
tools/build.sh || { echo "0 passed, 1 failed"; exit 1; }

passed=0 failed=0
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# Adds a layer's counts, read from GoogleTest's summary lines: the tests that ran and those
# that passed. (With --gtest_brief GoogleTest prints no count of the failed ones.)
count_gtest() {
    local log=$1 ran ok bad
    ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' "$log" | tail -n 1)
    ok=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' "$log" | tail -n 1)
    ran=${ran:-0} ok=${ok:-0}
    bad=$((ran - ok))
    # A run that crashed or printed no summary counts as one failure.
    if [ "$ran" = 0 ]; then bad=1; fi
    passed=$((passed + ok)) failed=$((failed + bad))
}

# Adds a layer's counts from its closing "N passed, M failed" line.
count_plain() {
    local log=$1 line
    line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
    if [ -z "$line" ]; then failed=$((failed + 1)); return; fi
    passed=$((passed + $(echo "$line" | cut -d' ' -f1)))
    failed=$((failed + $(echo "$line" | cut -d' ' -f3)))
}

echo "== the program file"
tools/check_program.sh build/windows/packwright.exe build/windows/product/packwright_unpadded.exe \
    | tee "$results/program.log"
count_plain "$results/program.log"

echo "== the same program bytes from two other checkout folders"
timeout 900 bash tests/reproducible_build.sh build/windows/packwright.exe 2>&1 | tee "$results/reproducible.log"
count_plain "$results/reproducible.log"

echo "== core tests, native (AddressSanitizer, UndefinedBehaviorSanitizer)"
build/host/core_tests --gtest_brief=1 2>&1 | tee "$results/native.log"
count_gtest "$results/native.log"

echo "== CRC-32 speed, built as the program is (-Os), native"
build/host/crc32_speed 2>&1 | tee "$results/crc-native.log"
count_plain "$results/crc-native.log"

echo "== the native packwright tool (AddressSanitizer, UndefinedBehaviorSanitizer)"
timeout 600 python3 -m tests.cli.test_cli --tool build/host/cli/packwright --program build/windows/packwright.exe \
    2>&1 | tee "$results/cli.log"
count_plain "$results/cli.log"

echo "== the native tool's Debian package, made as the README says (CPack, lintian, apt, dpkg-deb -x)"
timeout 900 bash tests/package_test.sh build/windows/packwright.exe 2>&1 | tee "$results/package.log"
count_plain "$results/package.log"

echo "== the fuzz targets, a few seconds each (clang, libFuzzer, sanitizers)"
timeout 900 tools/fuzz.sh 5 2>&1 | tee "$results/fuzz.log"
count_plain "$results/fuzz.log"

echo "== core tests under Wine"
prefix=$(mktemp -d)
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d" wineboot -i >/dev/null 2>&1
(cd build/windows && WINEPREFIX=$prefix WINEDEBUG=-all timeout 600 wine core_tests_win32.exe --gtest_brief=1) \
    2>&1 | tee "$results/wine.log"
echo "== CRC-32 speed, built as the program is (-Os), under Wine"
(cd build/windows && WINEPREFIX=$prefix WINEDEBUG=-all timeout 300 wine crc32_speed.exe) \
    2>&1 | tee "$results/crc-wine.log"
WINEPREFIX=$prefix wineserver -k 2>/dev/null
rm -rf "$prefix"
count_gtest "$results/wine.log"
count_plain "$results/crc-wine.log"

echo "== the stand-in Palm Desktop library under Wine"
timeout 600 bash tests/gui/check_instaide.sh build/windows 2>&1 | tee "$results/instaide.log"
count_plain "$results/instaide.log"

echo "== the program through its dialogs, under Wine and Xvfb"
timeout 2400 python3 -m tests.gui.test_e2e --build build/windows --screenshots build/screenshots 2>&1 \
    | tee "$results/gui.log"
count_plain "$results/gui.log"

echo "== the browser page in headless Chromium (the core as WebAssembly, driven through Selenium)"
{ tools/web.sh --build-only >/dev/null &&
  timeout 900 /usr/bin/python3 -m tests.web.test_web --site build/web/site --single build/web/packwright.html \
      --tool build/host/cli/packwright --screenshots build/screenshots; } 2>&1 | tee "$results/web.log"
count_plain "$results/web.log"

echo "== the benchmark on tiny inputs (that it works, not how fast)"
timeout 900 tools/bench.sh --smoke 2>&1 | tee "$results/bench.log"
count_plain "$results/bench.log"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
