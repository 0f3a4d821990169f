"""setup_format.py: the setup format as the tests read and write it, written here from the
byte map independently of the program's own code, so that a fault shared by a writer and a
reader cannot hide. A setup is the bare program (STUB_LENGTH bytes) followed by records; a
record is a 272-byte header and its data:

    0-255    name, Windows-1252, NUL-terminated, zero after the NUL (empty for texts)
    256-259  data length, signed 32-bit little-endian
    260-263  record type (REC_*)
    264-267  CRC-32 (zlib's) of bytes 0-263 (byte 255, the name's last, as zero) and the data
    268-271  CHECKSUM_MARK; DATA_CHECKSUM_MARK in records of older writers, whose CRC-32 is of
             the data alone; zero in a record written before the checksum
"""
import collections
import io
import struct
import zlib

from tests.support.checks import check, read_bytes

STUB_LENGTH = 102400
NAME_FIELD = 256
HEADER_SIZE = 272
REC_LICENSE, REC_INFORMATION, REC_AGREE, REC_FILE, REC_BRANDING, REC_TITLE = 1, 2, 3, 4, 5, 6
CHECKSUM_MARK = b"CRC2"
DATA_CHECKSUM_MARK = b"CRC1"
CHECKED_HEADER = 264
CHUNK = 1024 * 1024

# One record header as read: `offset` is where it starts in the file, `name` its bytes up
# to the NUL, `seed` the CRC-32 its data's CRC-32 continues from.
Header = collections.namedtuple("Header", "offset name length kind crc mark seed")


def checksum_seed(first_bytes, mark):
    """Where the CRC-32 of a record's data starts: from the header's first 264 bytes (the
    name's last byte as zero) for CHECKSUM_MARK, from nothing for DATA_CHECKSUM_MARK."""
    if mark != CHECKSUM_MARK:
        return 0
    return zlib.crc32(first_bytes[:NAME_FIELD - 1] + b"\0" + first_bytes[NAME_FIELD:CHECKED_HEADER])


def _name_bytes(name):
    return name.encode("cp1252") if isinstance(name, str) else name


def header(kind, name, length, crc=None, mark=CHECKSUM_MARK):
    """A record header. `name` is text (stored in Windows-1252) or bytes; with `crc` the
    header carries it and `mark`, without it the eight bytes are zero, as in a record
    written before the checksum."""
    raw = _name_bytes(name)
    check(len(raw) < NAME_FIELD, "record name too long for its field: %r" % name)
    tail = struct.pack("<I4s", crc, mark) if crc is not None else bytes(8)
    return raw + bytes(NAME_FIELD - len(raw)) + struct.pack("<ii", length, kind) + tail


def record(kind, name, data, length=None, checksum=True, mark=CHECKSUM_MARK, damaged_at=None):
    """A record as the writers write it: the header (its length `length` when given, else
    the data's; the CRC-32 of `data` when `checksum`) and then `data`, whose byte at
    `damaged_at` is flipped after the CRC was taken when that is given. A length beyond the
    data plants a cut record, which only makes sense as the last one."""
    length = len(data) if length is None else length
    crc = zlib.crc32(data, checksum_seed(header(kind, name, length), mark)) if checksum else None
    made = header(kind, name, length, crc, mark)
    if damaged_at is not None:
        data = data[:damaged_at] + bytes([data[damaged_at] ^ 0x01]) + data[damaged_at + 1:]
    return made + data


def text_record(kind, text, checksum=True):
    """A licence or information record holding `text` in Windows-1252."""
    return record(kind, "", text.encode("cp1252"), checksum=checksum)


def setup_bytes(program, records):
    """The bare program's bytes followed by `records` (bytes each)."""
    return program + b"".join(records)


def write_setup(path, program, records):
    with open(path, "wb") as f:
        f.write(setup_bytes(program, records))
    return path


def read_headers(stream, end, start=STUB_LENGTH):
    """Walks the records from `start` to `end` of `stream`, checking each header: it fits,
    its length is not negative and its data ends by `end`, it carries the checksum mark,
    its name is NUL-terminated with zeros after the NUL, and a text record has no name.
    Yields each Header with the stream at its data, which the caller may read; the next
    header is read from where the data ends."""
    offset = start
    while offset < end:
        stream.seek(offset)
        raw = stream.read(HEADER_SIZE)
        check(len(raw) == HEADER_SIZE,
              "%d stray bytes after the last record at %d" % (end - offset, offset))
        length, kind, crc = struct.unpack_from("<iiI", raw, NAME_FIELD)
        mark = raw[268:272]
        check(mark == CHECKSUM_MARK, "the record at %d carries no checksum mark (%r)" % (offset, mark))
        check(0 <= length <= end - offset - HEADER_SIZE,
              "record at %d has length %d, past the end of the file" % (offset, length))
        name_field = raw[:NAME_FIELD]
        check(b"\0" in name_field, "name of the record at %d has no NUL" % offset)
        name = name_field.split(b"\0", 1)[0]
        check(name_field[len(name):] == bytes(NAME_FIELD - len(name)),
              "name field of the record at %d is not zero after its NUL" % offset)
        if kind != REC_FILE:
            check(name_field == bytes(NAME_FIELD), "text record at %d has a name" % offset)
        yield Header(offset, name, length, kind, crc, mark, checksum_seed(raw, mark))
        offset += HEADER_SIZE + length


def checked_chunks(stream, found):
    """Reads the data of the record `found` (a Header, the stream at its data) in chunks;
    once the last is read, checks the data's CRC-32 against the header's."""
    left, crc = found.length, found.seed
    while left:
        chunk = stream.read(min(left, CHUNK))
        check(chunk, "the setup ends inside the record at %d" % found.offset)
        crc = zlib.crc32(chunk, crc)
        left -= len(chunk)
        yield chunk
    check(crc == found.crc, "the checksum of the record at %d is %08x, its bytes' CRC-32 %08x"
          % (found.offset, found.crc, crc))


def parse_records(data, start=STUB_LENGTH):
    """(type, name bytes, data) of each record of the setup bytes `data` after `start`, each
    header checked as read_headers does and each data checked against its CRC-32; the last
    record must end exactly at the end."""
    stream = io.BytesIO(data)
    return [(found.kind, found.name, b"".join(checked_chunks(stream, found)))
            for found in read_headers(stream, len(data), start)]


def parse_setup(path, program):
    """The records of the setup at `path` as (type, name, data), the name as text, after
    checking that it starts with the bare program's bytes `program`."""
    data = read_bytes(path)
    check(len(data) >= STUB_LENGTH, "%s is %d bytes, shorter than the program" % (path, len(data)))
    check(data[:STUB_LENGTH] == program,
          "the first %d bytes of %s differ from packwright.exe" % (STUB_LENGTH, path))
    return [(kind, name.decode("cp1252"), body) for kind, name, body in parse_records(data)]
