#!/bin/sh
# Pads the linked program with zero bytes to its exact length, so that a setup's records
# start at a fixed offset. Fails, telling the overshoot, when the program does not fit.
set -eu
unpadded=$1 padded=$2 length=$3
size=$(wc -c < "$unpadded")
free=$((length - size))
echo "packwright.exe: $size bytes before padding, $free of $length free ($((free * 100 / length)) %)"
if [ "$size" -gt "$length" ]; then
    echo "packwright.exe is $((size - length)) bytes over its length of $length" >&2
    exit 1
fi
cp "$unpadded" "$padded.tmp"
truncate -s "$length" "$padded.tmp"
mv "$padded.tmp" "$padded"
