#!/bin/sh
# Checks the built program file: exactly its fixed length, a 32-bit GUI executable, and
# room left in the budget before padding. Ends with "N passed, M failed".
set -u
padded=$1 unpadded=$2
length=102400
reserve_percent=10
passed=0 failed=0
check() {
    if [ "$1" = 0 ]; then passed=$((passed + 1)); echo "PASS $2"; else failed=$((failed + 1)); echo "FAIL $2"; fi
}
size=$(wc -c < "$padded")
[ "$size" -eq "$length" ]; check $? "packwright.exe is $length bytes (it is $size)"
unpadded_size=$(wc -c < "$unpadded")
[ $((unpadded_size * 100)) -le $((length * (100 - reserve_percent))) ]
check $? "at least $reserve_percent % of the budget free before padding ($unpadded_size bytes used)"
# PE signature offset at 0x3C; machine 0x14C (i386) after "PE\0\0"; subsystem 2 (GUI) at optional header + 68.
pe=$(od -An -tu4 -j60 -N4 "$padded" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$padded" | tr -d ' ')
magic=$(od -An -tx2 -j$((pe + 24)) -N2 "$padded" | tr -d ' ')
subsystem=$(od -An -tu2 -j$((pe + 24 + 68)) -N2 "$padded" | tr -d ' ')
[ "$machine" = 014c ] && [ "$magic" = 010b ]; check $? "a PE32 executable for i386 (machine $machine, magic $magic)"
[ "$subsystem" = 2 ]; check $? "a Windows GUI program (subsystem $subsystem)"

# Reproducible bytes: no link time stamp (file header offset 4), and a PE checksum (optional
# header offset 64) that is the one the padded bytes give, as osslsigncode computes it; it
# prints one "PE checksum" line when the stored and the computed value agree, two otherwise.
stamp=$(od -An -tu4 -j$((pe + 8)) -N4 "$padded" | tr -d ' ')
[ "$stamp" = 0 ]; check $? "no time stamp in the file header (it is $stamp)"
stored=$(od -An -tu4 -j$((pe + 24 + 64)) -N4 "$padded" | tr -d ' ')
computed=$(osslsigncode verify -in "$padded" 2>&1 |
    sed -n 's/^\(Calculated \)\{0,1\}PE checksum *: *\([0-9A-Fa-f]\{8\}\)$/\2/p' | tail -n 1)
[ -n "$computed" ] && [ "$((0x$computed))" = "$stored" ]
check $? "the stored PE checksum is the one its bytes give (stored $(printf %08X "$stored"), computed ${computed:-none})"

# The resources a user's Windows looks at, read back from the built file.
resources=$(i686-w64-mingw32-windres -i "$padded" -O rc 2>/dev/null)
echo "$resources" | grep -q 'requestedExecutionLevel level=""asInvoker""'
check $? "the manifest asks to run as the invoking user"
echo "$resources" | grep -q 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""'
check $? "the manifest names Windows 10 and 11 as supported"
# Without it Windows draws the dialogs at 96 dpi and stretches their pixels; Wine does not,
# so no run under Wine would show the difference.
echo "$resources" | grep -q 'SMI/2005/WindowsSettings"">true</dpiAware>'
check $? "the manifest declares the program aware of the system's scale"
echo "$resources" | grep -q 'VALUE "ProductName", "Packwright"'
check $? "the version resource names the product"
[ "$(echo "$resources" | grep -c 'RT_ICON \*/')" = 2 ]; check $? "two icon images"
icon=$(dirname "$0")/../resources/packwright.ico
sizes=$(od -An -tu1 -j6 -N1 "$icon" | tr -d ' ')x$(od -An -tu1 -j22 -N1 "$icon" | tr -d ' ')
[ "$sizes" = 32x16 ]; check $? "the icon holds 32 x 32 and 16 x 16 images ($sizes)"
banner=$(dirname "$0")/../resources/banner.bmp
shape=$(od -An -tu4 -j18 -N8 "$banner" | tr -s ' ' | sed 's/^ //')/$(od -An -tu2 -j28 -N2 "$banner" | tr -d ' ')
[ "$shape" = "325 51/8" ]; check $? "the banner is 325 x 51 with a colour table of 8 bits ($shape)"
for id in 101 102 104; do
    echo "$resources" | grep -q "^$id DIALOG"; check $? "dialog template $id"
done
echo "$resources" | grep -q '^103 2 /\* RT_BITMAP \*/'; check $? "banner bitmap 103"

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
