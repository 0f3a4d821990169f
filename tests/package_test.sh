#!/bin/bash
# Makes the Debian package as the README tells an author to: the lines of its package-steps
# block, as they stand, in a clean copy of the tree (the files git knows, nothing built).
# Then lintian must find no error or warning in it, apt must accept it (whether or not
# packwright is installed on this machine), and the tool unpacked from it (dpkg-deb -x) must
# make, compile and verify a setup. cmake --install from the same build is checked too. Ends
# with "N passed, M failed".
#   bash tests/package_test.sh build/windows/packwright.exe
set -u
cd "$(dirname "$0")/.."
program=$(realpath "$1")
repo=$PWD
# JOBS limits the parallel compiles without changing the README's steps: they ask nproc,
# which counts OMP_NUM_THREADS when it is set.
export CMAKE_BUILD_PARALLEL_LEVEL=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export OMP_NUM_THREADS=$CMAKE_BUILD_PARALLEL_LEVEL
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
clone=$work/clone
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
        sed 's/^/    /' "$work/check.log" | tail -n 30
        failed=$((failed + 1))
    fi
}

# The indented lines between the README's two package-steps markers, indent removed.
readme_steps() {
    sed -n '/^<!-- package steps:/,/^<!-- end of the package steps -->/p' README.md |
        sed -n 's/^    //p'
}

package_from_readme() {
    readme_steps > "$work/steps.sh" &&
    test -s "$work/steps.sh" &&
    sed 's/^/    /' "$work/steps.sh" &&
    mkdir "$clone" &&
    # The tree as a fresh clone of it has it, uncommitted edits included.
    git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$clone" &&
    (cd "$clone" && bash -eu "$work/steps.sh") &&
    ls "$clone"/build/tool/packwright_*.deb &&
    # The tool and its package only: the unit tests are a developer's, and the slow part.
    ! find "$clone/build/tool" -name 'core_tests*' -o -name 'libgtest*' | grep .
}

deb() {
    ls "$clone"/build/tool/packwright_*.deb
}

lintian_clean() {
    local file status
    file=$(deb) || return 1
    # lintian's own status tells errors (and a lintian that could not run); grep the warnings.
    lintian --tag-display-limit 0 "$file" > "$work/lintian.log" 2>&1
    status=$?
    cat "$work/lintian.log"
    [ "$status" = 0 ] && ! grep -E '^[EW]: ' "$work/lintian.log"
}

package_contents() {
    local file
    file=$(deb) &&
    dpkg-deb -f "$file" Package Version Architecture Maintainer Depends | tee "$work/fields" &&
    grep -qx "Package: packwright" "$work/fields" &&
    grep -q "^Depends: .*libc6" "$work/fields" &&
    grep -qx "Maintainer: Packwright developers <packwright@packwright.invalid>" "$work/fields" &&
    dpkg-deb -x "$file" "$work/root" &&
    for path in usr/bin/packwright usr/share/man/man1/packwright.1.gz usr/share/doc/packwright/copyright \
                usr/share/doc/packwright/changelog.gz; do
        test -s "$work/root/$path" || { echo "missing $path"; return 1; }
    done &&
    gzip -t "$work/root/usr/share/man/man1/packwright.1.gz" &&
    # The program built from the copy is the same, byte for byte, as every build of it.
    cmp "$work/root/usr/share/packwright/packwright.exe" "$program"
}

# apt is asked as on a machine that never had packwright: its own package database with any
# packwright entry left out, so that one installed here (an author's, of the same version
# even) cannot turn the answer into "already the newest version".
apt_accepts() {
    local STATUS
    eval "$(apt-config shell STATUS Dir::State::status/f)" &&
    awk -v RS= -v ORS='\n\n' '!($1 == "Package:" && $2 == "packwright")' "$STATUS" > "$work/status" &&
    ! grep -qx "Package: packwright" "$work/status" &&
    apt-get install --simulate -o Dir::State::status="$work/status" "$(deb)" | tee "$work/apt.log" &&
    grep -q "^Inst packwright " "$work/apt.log"
}

installed_layout() {
    cmake --install "$clone/build/tool" --prefix "$work/prefix" --strip &&
    test -x "$work/prefix/bin/packwright" &&
    test -s "$work/prefix/share/man/man1/packwright.1.gz" &&
    cmp "$work/prefix/share/packwright/packwright.exe" "$program" &&
    # A release build carries no sanitizer runtime.
    ! ldd "$work/prefix/bin/packwright" | grep -q -e asan -e ubsan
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

check "the README's package steps, as they stand, make the package and no tests in a clean copy" package_from_readme
check "lintian finds no error and no warning in the package" lintian_clean
check "the package holds the tool, its man page, copyright, changelog and the program" package_contents
check "apt accepts the package file" apt_accepts
check "cmake --install puts bin/packwright, its man page and share/packwright/packwright.exe" installed_layout
check "the unpacked tool makes, compiles and verifies a setup" unpacked_tool_works
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
