#!/bin/bash
# Checks the stand-in Palm Desktop in a fresh Wine prefix: installs it with
# tools/install_palm_desktop.sh, then calls it through instaide_check.exe, which finds and
# calls the library the way the installer does. Usage: check_instaide.sh <windows build dir>
set -u

[ $# -eq 1 ] || { echo "usage: check_instaide.sh <windows build dir>" >&2; exit 2; }
repo=$(cd "$(dirname "$0")/../.." && pwd)
built=$(cd "$1/tools/instaide" 2>/dev/null && pwd) ||
    { echo "no tools/instaide in $1: build the windows tree first" >&2; exit 2; }
for file in InstAide.dll InstAideBroken.dll instaide_check.exe; do
    [ -f "$built/$file" ] || { echo "missing $built/$file" >&2; exit 2; }
done
install_script=$repo/tools/install_palm_desktop.sh
key='HKCU\Software\U.S. Robotics\Pilot Desktop\Core'

work=$(mktemp -d "${TMPDIR:-/tmp}/check_instaide.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=d;mshtml=d'
cleanup() {
    wineserver -k 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$WINEPREFIX"
wineboot -i > /dev/null 2>&1 || { echo "wineboot failed" >&2; exit 2; }
# A crash must end the helper with an exit code, not wait in Wine's crash dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f > /dev/null
palm=$WINEPREFIX/drive_c/Palm

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok: $1"; }
fail() { failed=$((failed + 1)); echo "FAILED: $1"; }

# expect LABEL EXIT OUTPUT COMMAND...: the command's exit status and standard output.
expect() {
    local label=$1 want_status=$2 want_output=$3
    shift 3
    local output status
    output=$("$@" 2> "$work/stderr")
    status=$?
    if [ "$status" = "$want_status" ] && [ "$output" = "$want_output" ]; then
        pass "$label"
    else
        fail "$label (exit $status, wanted $want_status)"
        diff <(printf '%s\n' "$want_output") <(printf '%s\n' "$output") | sed 's/^/    /'
        sed 's/^/    stderr: /' "$work/stderr"
    fi
}

check() { timeout 60 wine "$built/instaide_check.exe" "$@"; }

# Two users, one in the prefix and one outside it, installed from a relative DLL path
# while the prefix's wineserver runs.
outside=$work/bob
install_output=$(cd "$built/.." && "$install_script" "$WINEPREFIX" instaide/InstAide.dll \
    'Ann Lee=C:\Palm\Users\Ann' "Bob=$outside" 2>&1)
status=$?
if [ $status -eq 0 ] && cmp -s "$built/InstAide.dll" "$palm/InstAide.dll" &&
   [ -d "$palm/Users/Ann/install" ] && [ -d "$outside/install" ] &&
   grep -qF "installed in $palm (C:\\Palm)" <<< "$install_output"; then
    pass "install script places library, users file and install folders"
else
    fail "install script (exit $status)"
    sed 's/^/    /' <<< "$install_output"
fi

library_line='library: C:\Palm\InstAide.dll'
expect "two users listed as the installer sees them" 0 "$library_line
users: 2
user 0: Ann Lee
directory: C:\\Palm\\Users\\Ann
user 1: Bob
directory: Z:${outside//\//\\}" check

# One call at a time: kind, argument, capacity, what comes back.
while IFS='|' read -r kind argument capacity result; do
    expect "$kind '$argument' capacity $capacity" 0 "$library_line
$result" check "$kind" "$argument" "$capacity"
done <<'EOF'
name|0|50|result 0: [Ann Lee]
name|1|50|result 0: [Bob]
name|2|50|result -1: []
name|-1|50|result -1: []
name|0|8|result 0: [Ann Lee]
name|0|7|result 0: [Ann Le]
name|0|1|result 0: []
dir|Ann Lee|256|result 0: [C:\Palm\Users\Ann]
dir|Ann Lee|18|result 0: [C:\Palm\Users\Ann]
dir|Ann Lee|17|result -1: [C:\Palm\Users\An]
dir|ann lee|256|result -1: []
dir|Ann|256|result -1: []
dir|Nobody|256|result -1: []
EOF

# A file written by hand: LF and CR LF mixed, comments, blank lines, lines that are not
# users, spaces kept, and a last line without its line end.
printf '# users\n\n  \tC:\\Spaces\r\nCarol\tC:\\Carol\r\n\r\nno tab here\n\tC:\\NoName\n#Dan\tC:\\Dan\nEve Two \tC:\\Eve Two\\\nFay\tC:\\Fay' \
    > "$palm/users.txt"
expect "hand-written users file" 0 "$library_line
users: 4
user 0:   
directory: C:\\Spaces
user 1: Carol
directory: C:\\Carol
user 2: Eve Two 
directory: C:\\Eve Two\\
user 3: Fay
directory: C:\\Fay" check

# Users that make the library misbehave: a failure reported over a filled buffer, an
# empty and a relative directory given back as written.
printf 'Ann\tC:\\Ann\tfail-user\nBo\tC:\\Bo\tfail-directory\nCy\t\nDi\tPalm\\Di\nEd\tC:\\Ed\tfail-directory fail-user\n' \
    > "$palm/users.txt"
while IFS='|' read -r kind argument result; do
    expect "misbehaving: $kind '$argument'" 0 "$library_line
$result" check "$kind" "$argument" 256
done <<'EOF'
name|0|result -1: [Ann]
dir|Ann|result 0: [C:\Ann]
name|1|result 0: [Bo]
dir|Bo|result -1: [C:\Bo]
name|2|result 0: [Cy]
dir|Cy|result 0: []
dir|Di|result 0: [Palm\Di]
name|4|result -1: [Ed]
dir|Ed|result -1: [C:\Ed]
EOF

printf '#count 2147483647\nAnn\tC:\\Ann\n' > "$palm/users.txt"
expect "a claimed count over one user, listed up to the first index that fails" 0 "$library_line
users: 2147483647
user 0: Ann
directory: C:\\Ann" check

name50=$(printf 'N%.0s' $(seq 60))
printf '%s\tC:\\Long\n' "$name50" > "$palm/users.txt"
expect "a 60-byte name comes back cut to 49 bytes" 0 "$library_line
users: 1
user 0: ${name50:0:49}
directory: " check

rm "$palm/users.txt"
expect "no users file lists no one" 0 "$library_line
users: -1" check

expect "install script with no users" 0 "Palm Desktop stand-in installed in $palm (C:\\Palm)" \
    "$install_script" "$WINEPREFIX" "$built/InstAide.dll"
expect "zero users" 0 "$library_line
users: 0" check

"$install_script" --no-install-folder "$WINEPREFIX" "$built/InstAide.dll" 'Cy=C:\Palm\Cy' \
    > /dev/null 2>&1
if [ ! -e "$palm/Cy" ] && grep -qF 'Cy	C:\Palm\Cy' "$palm/users.txt"; then
    pass "--no-install-folder lists the user but makes no folder"
else
    fail "--no-install-folder"
fi

"$install_script" --folder 'C:\Palm Desktop\' "$WINEPREFIX" "$built/InstAide.dll" \
    'Di=C:\Palm Desktop\Di\' > /dev/null 2>&1
expect "a folder with a space, given with trailing separators" 0 \
    'library: C:\Palm Desktop\InstAide.dll
users: 1
user 0: Di
directory: C:\Palm Desktop\Di' check

"$install_script" "$WINEPREFIX" "$built/InstAideBroken.dll" 'Ann=C:\Palm\Ann' > /dev/null 2>&1
expect "a library with only PltGetUserCount" 4 "$library_line
missing: PltGetUser PltGetUserDirectory" check

wine reg delete "$key" /v Path /f > /dev/null 2>&1
expect "no Path value" 2 "no Path value" check
wine reg delete "$key" /f > /dev/null 2>&1
expect "no Palm Desktop key" 1 "no Palm Desktop key" check

# The script refuses what it cannot install, before touching the prefix.
while IFS='|' read -r label argument; do
    output=$("$install_script" "$WINEPREFIX" "$built/InstAide.dll" "$argument" 2>&1)
    status=$?
    if [ $status -ne 0 ] && cmp -s "$built/InstAideBroken.dll" "$palm/InstAide.dll" &&
       ! wine reg query "$key" > /dev/null 2>&1; then
        pass "install script refuses $label"
    else
        fail "install script took $label (exit $status): $output"
    fi
done <<'EOF'
a user without '='|Ann
an empty name|=C:\Palm\Ann
a relative directory|Ann=Palm\Ann
a directory on drive D|Ann=D:\Ann
a name starting with #|#Ann=C:\Palm\Ann
EOF
if ! "$install_script" "$work/not-a-prefix" "$built/InstAide.dll" > /dev/null 2>&1; then
    pass "install script refuses a folder that is not a prefix"
else
    fail "install script took a folder that is not a prefix"
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
