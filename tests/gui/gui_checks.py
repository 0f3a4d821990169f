"""gui_checks.py: what the end-to-end test modules share: the setup format as the tests
read it (parsed here byte by byte, independently of the program's own reader), checks that
fail with what was seen, and the steps of a command-file run. The runner sets `session`.
"""
import os
import shutil
import struct
import time
import zlib

import harness
from harness import HarnessError, MESSAGE_BOX_TEXT_ID, win_path  # noqa: F401

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(REPO, "tests", "data", "palm")
PALM_FILES = ("hello-v1.prc", "ToDoDB.pdb")

STUB_LENGTH = 102400
HEADER_SIZE = 272
REC_LICENSE, REC_INFORMATION, REC_AGREE, REC_FILE = 1, 2, 3, 4

# Standard ids of the common file dialogs and message boxes.
FILE_NAME_FIELD = 0x47C
FILE_TYPE_COMBO = 0x470
READ_ONLY_CHECK = 0x410
IDOK, IDCANCEL, IDYES = 1, 2, 6
SAVE_TITLE = "Name of New Self Extracting Executable"

session = None


# --- checks ---------------------------------------------------------------------------------

def check(condition, message):
    if not condition:
        raise HarnessError(message)


def check_equal(actual, expected, what):
    if actual != expected:
        raise HarnessError("%s: expected %r, got %r" % (what, expected, actual))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def program_bytes():
    return read_bytes(session.packwright)


def parse_setup(path):
    """The records of a setup as (type, name, data), after checking that the file starts
    with the bare program and that every header is well formed and the last record ends
    exactly at the end of the file."""
    data = read_bytes(path)
    check(len(data) >= STUB_LENGTH, "%s is %d bytes, shorter than the program"
          % (os.path.basename(path), len(data)))
    check(data[:STUB_LENGTH] == program_bytes(),
          "the first %d bytes of %s differ from packwright.exe" % (STUB_LENGTH, path))
    records = []
    offset = STUB_LENGTH
    while offset < len(data):
        check(offset + HEADER_SIZE <= len(data),
              "%d stray bytes after the last record at %d" % (len(data) - offset, offset))
        name_field = data[offset:offset + 256]
        length, kind, checksum = struct.unpack_from("<iiI", data, offset + 256)
        mark = data[offset + 268:offset + 272]
        check(mark == b"CRC1", "the record at %d carries no checksum mark (%r)" % (offset, mark))
        check(0 <= length <= len(data) - offset - HEADER_SIZE,
              "record at %d has length %d, past the end of the file" % (offset, length))
        check(b"\0" in name_field, "name of the record at %d has no NUL" % offset)
        name = name_field.split(b"\0", 1)[0]
        check(name_field[len(name):] == bytes(256 - len(name)),
              "name field of the record at %d is not zero after its NUL" % offset)
        if kind != REC_FILE:
            check(name_field == bytes(256), "text record at %d has a name" % offset)
        start = offset + HEADER_SIZE
        check(zlib.crc32(data[start:start + length]) == checksum,
              "the checksum of the record at %d is %08x, its data's CRC-32 %08x"
              % (offset, checksum, zlib.crc32(data[start:start + length])))
        records.append((kind, name.decode("cp1252"), data[start:start + length]))
        offset = start + length
    return records


def describe(record):
    kind, name, data = record
    if kind == REC_FILE:
        return "type %d name %r, %d bytes" % (kind, name, len(data))
    return "type %d, %d bytes %r" % (kind, len(data), data[:120])


def check_records(actual, expected, what):
    """Compares parsed records one by one, telling the first difference briefly."""
    for index, (seen, wanted) in enumerate(zip(actual, expected)):
        if seen == wanted:
            continue
        if seen[:2] != wanted[:2] or len(seen[2]) != len(wanted[2]):
            raise HarnessError("%s, record %d: expected %s, got %s"
                               % (what, index, describe(wanted), describe(seen)))
        at = next(i for i, (a, b) in enumerate(zip(seen[2], wanted[2])) if a != b)
        raise HarnessError("%s, record %d (%s): data differs from byte %d: expected %r, got %r"
                           % (what, index, describe(wanted), at, wanted[2][at:at + 40],
                              seen[2][at:at + 40]))
    check(len(actual) == len(expected), "%s: expected %d records (%s), got %d (%s)"
          % (what, len(expected), "; ".join(describe(r) for r in expected),
             len(actual), "; ".join(describe(r) for r in actual)))


def file_records(*names):
    """The REC_FILE records expected for fixtures `names`, in that order."""
    return [(REC_FILE, name, read_bytes(os.path.join(FIXTURES, name))) for name in names]


def snapshot(folder):
    """Names and bytes of every file in `folder`, to show that a run wrote nothing."""
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def wait_text(window, control, expected, timeout=10):
    """Polls a control's text until it equals `expected`; fails with the last text seen."""
    deadline = time.time() + timeout
    while True:
        seen = session.text(window, control)
        if seen == expected or time.time() > deadline:
            check_equal(seen, expected, "text of control %s" % control)
            return
        time.sleep(0.1)


def copy_fixtures(folder):
    for name in PALM_FILES:
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(folder, name))


def compile_run(args, folder):
    """Runs packwright.exe in `folder` with `args`; returns (report text, exit code) after
    checking the report dialog's buttons and closing it with OK."""
    program = session.start_program(os.path.join(folder, "packwright.exe"), args, cwd=folder)
    dialog = session.wait_dialog()
    report = session.text(dialog, 1003)
    check_report_buttons(dialog)
    session.click(dialog, IDOK)
    return report, program.exit_code()


def check_report_buttons(dialog):
    """The report shows a lone "OK", centred as the dialog places it: x halves the difference
    of the outer widths; y is the button's first top, taken from the dialog's outer top,
    less the button's height (button 2, never moved, keeps that first top)."""
    check_equal(session.text(dialog), "Packwright", "caption")
    check_equal(session.text(dialog, 1), "OK", "button 1")
    check_equal([session.visible(dialog, b) for b in (1, 2, 3)], [True, False, False],
                "visibility of buttons 1, 2, 3")
    outer, origin, _ = session.geometry(dialog)
    ok = session.rect(dialog, 1)
    first_top = session.rect(dialog, 2)[1]
    width = ok[2] - ok[0]
    height = ok[3] - ok[1]
    expected_x = ((outer[2] - outer[0]) - width) // 2
    expected_y = (first_top + origin[1] - outer[1]) - height
    check_equal((ok[0], ok[1]), (expected_x, expected_y), "OK button's client position")


def run_cases(cases, run_case):
    """Runs every case of a table, even after one fails, and fails with all the faults,
    each behind the case's first value."""
    faults = []
    for case in cases:
        try:
            run_case(*case)
        except HarnessError as error:
            faults.append("[%s] %s" % (case[0], error))
        finally:
            session.end_test()
    check(not faults, "; ".join(faults))
