#!/bin/sh
# Pads the linked program with zero bytes to its exact length, so that a setup's records
# start at a fixed offset, then stores the PE checksum of the padded bytes (the linker's
# covers the unpadded file) and writes the program's SHA-256 beside it as PADDED.sha256.
# Fails, telling the overshoot, when the program does not fit.
set -eu
unpadded=$1 padded=$2 length=$3
size=$(wc -c < "$unpadded")
free=$((length - size))
echo "packwright.exe: $size bytes before padding, $free of $length free ($((free * 100 / length)) %)"
if [ "$size" -gt "$length" ]; then
    echo "packwright.exe is $((size - length)) bytes over its length of $length" >&2
    exit 1
fi

# Reads an unsigned little-endian integer of $3 bytes at offset $2 of file $1, byte by byte
# so that the host's byte order does not matter.
read_le() {
    od -An -v -tu1 -j"$2" -N"$3" "$1" |
        awk '{ for (i = 1; i <= NF; i++) { v += $i * m; m *= 256 } } BEGIN { m = 1 } END { printf "%d\n", v }'
}

# Writes the 32-bit value $3 little-endian at offset $2 of file $1, in place.
write_le32() {
    printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $(($3 & 255)) $((($3 >> 8) & 255)) \
        $((($3 >> 16) & 255)) $((($3 >> 24) & 255)))" |
        dd of="$1" bs=1 seek="$2" count=4 conv=notrunc status=none
}

# The PE image checksum: the file as 16-bit little-endian words (a last odd byte is a
# word of its own), the 4-byte checksum field counted as zero, summed with the carries
# folded back into the low 16 bits, plus the file's length.
pe_checksum() {
    od -An -v -tu1 "$1" | awk -v field="$2" -v size="$3" '
        { for (i = 1; i <= NF; i++) {
              if (n < field || n >= field + 4) sum += (n % 2 ? $i * 256 : $i)
              n++
          } }
        END { while (sum > 65535) sum = sum % 65536 + int(sum / 65536)
              printf "%d\n", sum + size }'
}

cp "$unpadded" "$padded.tmp"
truncate -s "$length" "$padded.tmp"
# "PE\0\0" at the offset stored at 0x3C, then the 20-byte file header; the optional header
# of a PE32 image starts with magic 0x10B and holds the checksum at its offset 64.
pe=$(read_le "$padded.tmp" 60 4)
if [ "$(read_le "$padded.tmp" "$pe" 4)" != 17744 ] || [ "$(read_le "$padded.tmp" $((pe + 24)) 2)" != 267 ]; then
    echo "$unpadded is not a PE32 image" >&2
    rm -f "$padded.tmp"
    exit 1
fi
field=$((pe + 24 + 64))
write_le32 "$padded.tmp" "$field" "$(pe_checksum "$padded.tmp" "$field" "$length")"
mv "$padded.tmp" "$padded"
(cd "$(dirname "$padded")" && sha256sum "$(basename "$padded")" > "$(basename "$padded").sha256")
