#!/usr/bin/env python3
"""test_e2e.py: runs the real packwright.exe under Wine as a person would, through
harness.py and driver.exe, and checks what it shows, its exit codes and the setups it writes.
Setups are parsed here byte by byte, independently of the program's own reader.

    python3 tests/gui/test_e2e.py --build build/windows [--screenshots DIR] [-k WORD]
"""
import argparse
import os
import shutil
import signal
import struct
import subprocess
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import HarnessError, MESSAGE_BOX_TEXT_ID, win_path  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(os.path.dirname(REPO), "shared", "fixtures", "palm")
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
        length, kind, reserved1, reserved2 = struct.unpack_from("<iiii", data, offset + 256)
        check((reserved1, reserved2) == (0, 0),
              "reserved fields of the record at %d are %d, %d" % (offset, reserved1, reserved2))
        check(0 <= length <= len(data) - offset - HEADER_SIZE,
              "record at %d has length %d, past the end of the file" % (offset, length))
        check(b"\0" in name_field, "name of the record at %d has no NUL" % offset)
        name = name_field.split(b"\0", 1)[0]
        check(name_field[len(name):] == bytes(256 - len(name)),
              "name field of the record at %d is not zero after its NUL" % offset)
        if kind != REC_FILE:
            check(name_field == bytes(256), "text record at %d has a name" % offset)
        start = offset + HEADER_SIZE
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


# --- the command-file compiler ---------------------------------------------------------------

LICENCE_LINES = ["Packwright test licence", "", "   You may install these files.",
                 "A line with a\ttab stays as it is."]
INFORMATION_LINES = ["Read me after installing."]


def test_compile_writes_records_and_reports():
    folder = session.temp_dir("compile")
    session.copy_program(folder)
    session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    lines = (["~LICENSE"] + LICENCE_LINES + ["~INFORMATION"] + INFORMATION_LINES
             + ["~AGREE", "hello-v1.prc", "~ADD"] + list(PALM_FILES))
    # Written with Windows line ends: the compiler reads in text mode and stores bare \n.
    with open(os.path.join(folder, "commands.txt"), "wb") as f:
        f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in lines))

    program = session.start_program(os.path.join(folder, "packwright.exe"),
                                    ["-c", "setup.exe", "commands.txt"], cwd=folder)
    dialog = session.wait_dialog()
    check_equal(session.text(dialog, 1003),
                "hello-v1.prc (added)\r\r\nToDoDB.pdb (added)\r\r\n"
                "Success : Command file processed\r\r\n", "report")
    check_report_buttons(dialog)
    session.screenshot("report")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 1, "exit code")

    expected = ([(REC_LICENSE, "", "".join(l + "\n" for l in LICENCE_LINES).encode("cp1252")),
                 (REC_INFORMATION, "", "".join(l + "\n" for l in INFORMATION_LINES).encode("cp1252"))]
                + file_records(*PALM_FILES))
    check_records(parse_setup(os.path.join(folder, "setup.exe")), expected, "setup.exe")


def run_cases(cases, run_case):
    """Runs every case of a table, even after one fails, and fails with all the faults."""
    faults = []
    for case in cases:
        try:
            run_case(*case)
        except HarnessError as error:
            faults.append(str(error))
        finally:
            session.end_test()
    check(not faults, "; ".join(faults))


def test_command_line_faults_write_nothing():
    cases = [
        (["-C", "a", "b"], "Unknown Command.\r\r\n"),
        (["-x"], "Unknown Command.\r\r\n"),
        (["-c"], "Not enough parameters.\r\r\n"),
        (["-c", "setup.exe"], "Not enough parameters.\r\r\n"),
        (["-c", "setup.exe", "missing.txt"], "Error in processing command file.\r\r\n"),
    ]

    def run_case(args, expected):
        folder = session.temp_dir("faults")
        session.copy_program(folder)
        session.copy_program(folder, "setup.exe")
        before = snapshot(folder)
        report, code = compile_run(args, folder)
        what = " ".join(args)
        check_equal(report, expected, "report for %s" % what)
        check_equal(code, 1, "exit code for %s" % what)
        check(snapshot(folder) == before, "files changed by %s" % what)
    run_cases(cases, run_case)


def test_first_token_starting_with_dash_c_compiles():
    folder = session.temp_dir("dashcfoo")
    session.copy_program(folder)
    session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~ADD\nhello-v1.prc\n")
    report, code = compile_run(["-cfoo", "setup.exe", "commands.txt"], folder)
    check_equal(report, "hello-v1.prc (added)\r\r\nSuccess : Command file processed\r\r\n",
                "report")
    check_equal(code, 1, "exit code")
    check_records(parse_setup(os.path.join(folder, "setup.exe")), file_records("hello-v1.prc"),
                  "setup.exe")


# --- the builder -----------------------------------------------------------------------------

def start_builder():
    """Starts a bare copy of the program in a fresh folder; returns (program, dialog, folder)."""
    folder = session.temp_dir("builder")
    exe = session.copy_program(folder)
    program = session.start_program(exe, cwd=folder)
    return program, session.wait_dialog(), folder


def test_builder_opens_and_closes():
    # How the dialog is closed, and the exit code it must give.
    endings = [
        ("&Done", lambda d: session.click(d, IDOK), 0),
        ("Enter", lambda d: session.key(d, "enter"), 0),
        ("Escape", lambda d: session.key(d, "escape"), 1),
        ("close box", lambda d: session.close_box(d), 1),
    ]

    def run_case(how, close, expected_code):
        program, dialog, folder = start_builder()
        if how == "&Done":
            check_equal(session.text(dialog), "Packwright", "caption")
            check_equal(session.text(dialog, 1), "&Done", "button 1")
            check_equal(session.text(dialog, 3), "&New Setup", "button 3")
            check_equal([session.visible(dialog, b) for b in (1, 2, 3)], [True, False, True],
                        "visibility of buttons 1, 2, 3")
            check_equal(session.text(dialog, 1003), "", "text area")
            session.screenshot("builder")
        close(dialog)
        check_equal(program.exit_code(), expected_code, "exit code after %s" % how)
        check_equal(sorted(os.listdir(folder)), ["packwright.exe"], "files after %s" % how)
    run_cases(endings, run_case)


def open_file_dialog(dialog, expected_caption):
    session.click(dialog, 3)
    file_dialog, caption = session.wait_owned(dialog)
    check_equal(caption, expected_caption, "file dialog caption")
    return file_dialog


def confirm_file_dialog(file_dialog, path):
    """Types `path` (Linux) as its Windows name and presses the default button."""
    session.set_text(file_dialog, FILE_NAME_FIELD, win_path(path))
    session.click(file_dialog, IDOK)


def check_file_dialog_offer(file_dialog, name, filters):
    check_equal(session.text(file_dialog, FILE_NAME_FIELD), name, "initial file name")
    check_equal(session.items(file_dialog, FILE_TYPE_COMBO), filters, "file type labels")
    check_equal(session.text(file_dialog, FILE_TYPE_COMBO), filters[0], "file type chosen")
    try:
        check(not session.visible(file_dialog, READ_ONLY_CHECK), "read-only box shown")
    except HarnessError as error:
        # Some dialog templates leave the box out altogether; absent is hidden too.
        check("no such control" in str(error), str(error))


def new_setup(dialog, path):
    file_dialog = open_file_dialog(dialog, SAVE_TITLE)
    check_file_dialog_offer(file_dialog, "setup.exe", ["exe file (*.exe)", "All File (*.*)"])
    confirm_file_dialog(file_dialog, path)
    check(session.gone(file_dialog), "save dialog still open")


def add_file(dialog, path, first=False):
    file_dialog = open_file_dialog(dialog, "Open")
    if first:
        check_file_dialog_offer(file_dialog, "",
                                ["Palm Files (*.prc;*.pdb;*.pqa)", "All Files (*.*)"])
    confirm_file_dialog(file_dialog, path)
    check(session.gone(file_dialog), "open dialog still open")


def test_builder_new_setup_then_add_two_files():
    program, dialog, folder = start_builder()
    copy_fixtures(folder)
    setup = os.path.join(folder, "setup.exe")
    new_setup(dialog, setup)
    wait_text(dialog, 3, "&Add File")
    check_equal(read_bytes(setup), program_bytes(), "the new setup")
    check_equal(session.text(dialog, 1003), "", "log after New Setup")
    add_file(dialog, os.path.join(folder, "hello-v1.prc"), first=True)
    wait_text(dialog, 1003, "hello-v1.prc (added)\r\r\n")
    add_file(dialog, os.path.join(folder, "ToDoDB.pdb"))
    wait_text(dialog, 1003, "hello-v1.prc (added)\r\r\nToDoDB.pdb (added)\r\r\n")
    check_equal(session.text(dialog, 3), "&Add File", "button 3 after two files")
    session.screenshot("builder-added")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(setup), file_records(*PALM_FILES), "setup.exe")


def test_builder_cancelled_save_writes_nothing():
    program, dialog, folder = start_builder()
    for attempt in (1, 2):
        file_dialog = open_file_dialog(dialog, SAVE_TITLE)
        check_equal(session.text(file_dialog, FILE_NAME_FIELD), "setup.exe",
                    "initial name, attempt %d" % attempt)
        session.click(file_dialog, IDCANCEL)
        check(session.gone(file_dialog), "save dialog still open")
        wait_text(dialog, 3, "&New Setup")
        check_equal(sorted(os.listdir(folder)), ["packwright.exe"], "files after cancelling")
    session.key(dialog, "escape")
    check_equal(program.exit_code(), 1, "exit code")


def expect_message_box(owner, text):
    """Waits for a "Packwright" message box owned by `owner`, checks its text, presses OK."""
    box, caption = session.wait_owned(owner)
    check_equal(caption, "Packwright", "message box caption")
    check_equal(session.text(box, MESSAGE_BOX_TEXT_ID), text, "message box text")
    session.click(box, IDOK)
    check(session.gone(box), "message box still open")


def test_builder_save_onto_own_path_fails():
    program, dialog, folder = start_builder()
    own = os.path.join(folder, "packwright.exe")
    file_dialog = open_file_dialog(dialog, SAVE_TITLE)
    confirm_file_dialog(file_dialog, own)
    # The name exists, so the dialog asks before overwriting.
    question, _ = session.wait_owned(file_dialog)
    session.click(question, IDYES)
    check(session.gone(file_dialog), "save dialog still open")
    expect_message_box(dialog, "Error in creating the file.")
    wait_text(dialog, 3, "&New Setup")
    check_equal(read_bytes(own), program_bytes(), "the running program")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")


def test_builder_add_to_locked_setup_fails():
    program, dialog, folder = start_builder()
    copy_fixtures(folder)
    setup = os.path.join(folder, "setup.exe")
    new_setup(dialog, setup)
    wait_text(dialog, 3, "&Add File")
    session.hold(setup)
    add_file(dialog, os.path.join(folder, "hello-v1.prc"))
    expect_message_box(dialog, "Error in adding the file.")
    wait_text(dialog, 1003, "Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
              % win_path(setup))
    session.release()
    check_equal(read_bytes(setup), program_bytes(), "the setup after the failed add")
    check_equal(session.text(dialog, 3), "&Add File", "button 3 after the failed add")
    session.key(dialog, "escape")
    check_equal(program.exit_code(), 1, "exit code")


def test_builder_name_without_extension_used_as_typed():
    program, dialog, folder = start_builder()
    new_setup(dialog, os.path.join(folder, "mysetup"))
    wait_text(dialog, 3, "&Add File")
    check_equal(sorted(os.listdir(folder)), ["mysetup", "packwright.exe"], "files written")
    check_equal(read_bytes(os.path.join(folder, "mysetup")), program_bytes(), "the new setup")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")


# --- the runner ------------------------------------------------------------------------------

def main():
    global session
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True, help="windows build folder with "
                        "packwright.exe and driver.exe")
    parser.add_argument("--screenshots", help="folder for PNGs of the dialogs")
    parser.add_argument("-k", dest="only", help="run only tests whose name holds this word")
    options = parser.parse_args()

    tests = [(name, value) for name, value in globals().items()
             if name.startswith("test_") and callable(value)
             and (not options.only or options.only in name)]
    started = time.time()
    passed = failed = 0
    # A run stopped from outside still ends its display, prefix and programs.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    session = harness.Session(options.build, options.screenshots)
    try:
        try:
            session.start()
            setup_error = None
        except (HarnessError, OSError, subprocess.SubprocessError) as error:
            setup_error = "harness did not start: %s" % error
        for name, test in tests:
            if setup_error:
                print("FAIL %s: %s" % (name, setup_error), flush=True)
                failed += 1
                continue
            try:
                test()
                print("PASS %s" % name, flush=True)
                passed += 1
            except HarnessError as error:
                print("FAIL %s: %s" % (name, error), flush=True)
                failed += 1
            except Exception:  # a fault in the test itself still must not stop the run
                print("FAIL %s: %s" % (name, traceback.format_exc().strip().splitlines()[-1]),
                      flush=True)
                failed += 1
            finally:
                try:
                    session.end_test()
                except HarnessError as error:
                    print("  (cleaning up after %s: %s)" % (name, error), flush=True)
    finally:
        session.close()
    print("run time %.1f s" % (time.time() - started))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
