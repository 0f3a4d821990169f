#!/bin/bash
# Builds packwright.exe from two copies of this tree at different paths, at different times
# and under another time zone and locale, and compares them byte for byte with each other
# and with the program of the checkout's own build (given as $1). Prints the program's
# SHA-256; ends with "N passed, M failed".
set -u
repo=$(cd "$(dirname "$0")/.." && pwd)
reference=$1
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
check() {
    if [ "$1" = 0 ]; then passed=$((passed + 1)); echo "PASS $2"; else failed=$((failed + 1)); echo "FAIL $2"; fi
}

# Copies the sources, without build trees or version control, to $1 and builds only the
# program there; its log goes to $1.log.
build_copy() {
    mkdir -p "$1"
    tar -C "$repo" --exclude=./build --exclude=./.git -cf - . | tar -C "$1" -xf -
    { cmake -S "$1" -B "$1/build/windows" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw32.cmake \
            -DCMAKE_BUILD_TYPE=Release &&
      cmake --build "$1/build/windows" --target packwright -j"$jobs"; } > "$1.log" 2>&1
}

# Checks that two programs are the same bytes; tells where they differ, a few offsets at most.
compare() {
    cmp -s "$1" "$2"
    check $? "identical: $1 and $2"
    [ -f "$1" ] && [ -f "$2" ] && cmp -l "$1" "$2" | head -n 5 |
        sed 's/^/    differs at (1-based offset, octal bytes): /'
}

first=$work/a/packwright
second=$work/another-checkout-folder/with/a/longer/path/pw
build_copy "$first"
check $? "the program builds in $first"
TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build_copy "$second"
check $? "the program builds in $second"

compare "$first/build/windows/packwright.exe" "$second/build/windows/packwright.exe"
compare "$first/build/windows/packwright.exe" "$reference"
# A path of either copy inside its program would make them differ too; this names the cause.
for program in "$first/build/windows/packwright.exe" "$second/build/windows/packwright.exe"; do
    [ -f "$program" ] && ! grep -q -F -e "$work" "$program"
    check $? "no build path inside $program"
done

echo "SHA-256 of the bare program: $(sha256sum < "$reference" | cut -d' ' -f1)"
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
