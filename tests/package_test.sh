#!/bin/bash
# Builds the native tool as a release would (no sanitizers), installs it with cmake --install
# and checks where its files go, makes the Debian package with CPack, unpacks that with
# dpkg-deb -x into a temporary folder and runs the tool from there: new, compile, verify.
# Ends with "N passed, M failed".
#   bash tests/package_test.sh build/windows/packwright.exe
set -u
cd "$(dirname "$0")/.."
program=$(realpath "$1")
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# check WHAT COMMAND...: runs the command quietly and counts it.
check() {
    local what=$1
    shift
    if "$@" >"$work/check.log" 2>&1; then
        echo "PASS $what"
        passed=$((passed + 1))
    else
        echo "FAIL $what"
        sed 's/^/    /' "$work/check.log" | tail -n 20
        failed=$((failed + 1))
    fi
}

build() {
    cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DPACKWRIGHT_TESTS=OFF \
        -DPACKWRIGHT_EXE="$program" &&
    cmake --build "$work/build" --target packwright -j"$jobs"
}

installed_layout() {
    cmake --install "$work/build" --prefix "$work/prefix" &&
    test -x "$work/prefix/bin/packwright" &&
    test -s "$work/prefix/share/man/man1/packwright.1" &&
    cmp "$work/prefix/share/packwright/packwright.exe" "$program" &&
    # A release build carries no sanitizer runtime.
    ! ldd "$work/prefix/bin/packwright" | grep -q -e asan -e ubsan
}

package() {
    (cd "$work/build" && cpack -G DEB) &&
    deb=$(ls "$work"/build/packwright_*.deb) &&
    dpkg-deb -f "$deb" Package Version Architecture Depends | tee "$work/fields" &&
    grep -qx "Package: packwright" "$work/fields" &&
    grep -q "^Depends: .*libc6" "$work/fields" &&
    dpkg-deb -x "$deb" "$work/root" &&
    test -s "$work/root/usr/share/man/man1/packwright.1" &&
    cmp "$work/root/usr/share/packwright/packwright.exe" "$program"
}

# The unpacked tool makes a setup from the project's Palm files and finds it whole.
unpacked_tool_works() {
    local tool=$work/root/usr/bin/packwright folder=$work/run
    mkdir -p "$folder" &&
    cp tests/data/palm/hello-v1.prc tests/data/palm/ToDoDB.pdb "$folder" &&
    printf '~LICENSE\nPackaged licence\n~ADD\nhello-v1.prc\nToDoDB.pdb\n' > "$folder/commands.txt" &&
    (cd "$folder" && "$tool" new setup.exe) &&
    cmp <(head -c 102400 "$folder/setup.exe") "$program" &&
    (cd "$folder" && "$tool" compile setup.exe commands.txt) | tee "$work/compile.log" &&
    grep -qx "Success : Command file processed" "$work/compile.log" &&
    (cd "$folder" && "$tool" verify setup.exe) &&
    "$tool" --version | grep -q "$(cut -d' ' -f1 "$program.sha256")"
}

check "release build of the native tool" build
check "cmake --install puts bin/packwright, its man page and share/packwright/packwright.exe" installed_layout
check "CPack makes a Debian package that dpkg-deb unpacks" package
check "the unpacked tool makes, compiles and verifies a setup" unpacked_tool_works
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
