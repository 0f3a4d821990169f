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
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
