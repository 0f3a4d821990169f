"""test_trust.py: what the program takes from others is checked before it is used: the
answers of the Palm Desktop library, the registry's Path value, the names stored in a setup,
the files already in the install folder, the program's own name and attributes. Each case
is run under Wine through the real dialogs, against the stand-in Palm Desktop."""
import os
import shutil
import stat
import subprocess
import tempfile
import time
import zlib

from tests.support import palm_desktop
from tests.support.checks import FIXTURES, check, check_equal, fixture_bytes, read_bytes
from tests.support.dialogs import (NOT_FOUND_TEXT, SAVE_TITLE, check_installed, check_message_box,
                                   check_records, compile_run, file_records, finish_report,
                                   fixture_record, install_palm_desktop, open_file_choice,
                                   open_users, parse_setup, pick_files, program_bytes, run_cases,
                                   start_setup, wait_text, write_setup)
from tests.support.harness import win_path
from tests.support.palm_desktop import PALM_KEY
from tests.support.resource_ids import (FILE_NAME_FIELD, IDC_BUTTON_BUILDER, IDC_MESSAGE_TEXT,
                                        IDC_USER_LIST, IDOK, MESSAGE_BOX_TEXT_ID)
from tests.support.setup_format import HEADER_SIZE, REC_FILE, STUB_LENGTH, header

session = None

NO_FOLDER_REPORT = "Could not install: the Palm Desktop user's folder could not be found.\r\r\n"
HELLO = "hello-v1.prc"


def drive_c(*parts):
    return os.path.join(session.prefix, "drive_c", *parts)


def files_named(name, *folders):
    """Every file called `name` below `folders`."""
    found = []
    for folder in folders:
        for root, _, files in os.walk(folder):
            found += [os.path.join(root, f) for f in files if f == name]
    return found


def run_folder_on_drive_c():
    """A fresh folder on drive C to run a setup from, so that a path without a drive lands
    on drive C, where the test can see it: C:\\install and the folder's own subfolders."""
    return tempfile.mkdtemp(prefix="run-", dir=drive_c())


def start_builder(exe_name="packwright.exe"):
    """Starts a bare copy of the program named `exe_name` in a fresh folder; returns
    (program, its message dialog, the folder)."""
    folder = session.temp_dir("builder")
    exe = session.copy_program(folder, exe_name)
    program = session.start_program(exe, cwd=folder)
    return program, session.wait_dialog(), folder


def open_file_dialog(dialog, caption):
    session.click(dialog, IDC_BUTTON_BUILDER)
    file_dialog, seen = session.wait_owned(dialog)
    check_equal(seen, caption, "file dialog caption")
    return file_dialog


def type_into_file_dialog(dialog, caption, path):
    """Presses button 3, types `path` (Linux) as its Windows name in the file dialog that
    opens, and confirms it."""
    file_dialog = open_file_dialog(dialog, caption)
    session.set_text(file_dialog, FILE_NAME_FIELD, win_path(path))
    session.click(file_dialog, IDOK)
    check(session.gone(file_dialog), "file dialog still open")


def new_setup_then_add_hello(dialog, folder):
    """New Setup as folder/setup.exe, then Add File of hello-v1.prc copied into folder;
    checks the log and button 3 on the way. Returns the setup's path."""
    setup = os.path.join(folder, "setup.exe")
    type_into_file_dialog(dialog, SAVE_TITLE, setup)
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "", "builder log after New Setup")
    check(read_bytes(setup) == program_bytes(), "the new setup is not the bare program")
    shutil.copyfile(os.path.join(FIXTURES, HELLO), os.path.join(folder, HELLO))
    type_into_file_dialog(dialog, "Open", os.path.join(folder, HELLO))
    wait_text(dialog, IDC_MESSAGE_TEXT, "%s (added)\r\r\n" % HELLO)
    return setup


def choose_user(users, index):
    if index == 0:
        session.click(users, IDOK)
    else:
        session.double_click(users, IDC_USER_LIST, index)
    check(session.gone(users), "users dialog still open")


# --- section: what the Palm Desktop library answers -----------------------------------------

NO_NAMES_TEXT = "No Palm Desktop user's name could be read."


def test_user_folder_used_only_when_the_library_answered_whole_and_absolute():
    n49 = "N" * 49

    def long_names(d):
        # The library cuts a long name to fit. Passed on cut, the name would find another
        # user's folder: one of 49 characters (cut to fit 50 bytes) or of 50.
        return ["%s\t%s" % ("N" * 60, d[0]), "%s\t%s" % ("N" * 50, d[1]), "%s\t%s" % (n49, d[2])]
    # Each: users.txt lines (given the three user directories as Windows paths), the index
    # chosen, the rows the dialog shows (None: no dialog, the run ends quietly; a text: no
    # dialog, a message box says it), and the user directory that receives the file (None:
    # no folder comes back, and nothing may be written anywhere). A user whose name the
    # library cannot give whole is passed over, whatever the count.
    cases = [
        ("the first name call fails", lambda d: ["Ann\t%s\tfail-user" % d[0], "Bo\t%s" % d[1]],
         0, ["Bo"], 1),
        ("a later name call fails", lambda d: ["Bo\t%s" % d[1], "Ann\t%s\tfail-user" % d[0]],
         0, ["Bo"], 1),
        ("every name call fails", lambda d: ["Ann\t%s\tfail-user" % d[0], "Bo\t%s\tfail-user" % d[1]],
         0, NO_NAMES_TEXT, None),
        ("a count of 0x7FFFFFFF over one user", lambda d: ["#count 2147483647", "Ann\t%s" % d[0]],
         0, ["Ann"], 0),
        ("no users", lambda d: [], 0, None, None),
        ("the directory call fails", lambda d: ["Ann\t%s\tfail-directory" % d[0]],
         0, ["Ann"], None),
        ("an empty directory", lambda d: ["Ann\t"], 0, ["Ann"], None),
        ("a relative directory", lambda d: ["Ann\tPalm\\Ann"], 0, ["Ann"], None),
        ("a directory on the current drive", lambda d: ["Ann\t\\Palm\\Ann"], 0, ["Ann"], None),
        ("a directory relative to drive C", lambda d: ["Ann\tC:Palm\\Ann"], 0, ["Ann"], None),
        ("a directory spelt with forward slashes", lambda d: ["Ann\t%s" % d[0].replace("\\", "/")],
         0, ["Ann"], 0),
        ("names of 60 and 50 characters are passed over", long_names, 0, [n49], 2),
    ]

    def run_case(what, users_lines, index, rows, receiver):
        base, directories = install_palm_desktop(["A", "B", "C"])
        palm_desktop.write_users(session, users_lines([win_path(d) for d in directories]))
        run = run_folder_on_drive_c()
        # Where a relative or drive-less folder would lead, made ready to receive.
        traps = [drive_c("install"), os.path.join(run, "Palm", "Ann", "install"),
                 drive_c("Palm", "Ann", "install")]
        for trap in traps:
            os.makedirs(trap, exist_ok=True)
        setup = write_setup(os.path.join(run, "setup.exe"), [fixture_record(HELLO)])
        program = session.start_program(setup, cwd=run)
        try:
            pick_files(open_file_choice([HELLO]), [0])
            if rows is None:
                check_equal(program.exit_code(), 1, "%s: exit code" % what)
            elif isinstance(rows, str):
                box = session.wait_window("Packwright", MESSAGE_BOX_TEXT_ID)
                check_message_box(box, rows)
                session.click(box, IDOK)
                check_equal(program.exit_code(), 1, "%s: exit code" % what)
            else:
                choose_user(open_users(rows), index)
                finish_report(program, NO_FOLDER_REPORT if receiver is None
                              else "%s (installed)\r\r\n" % HELLO)
            written = [] if receiver is None else [os.path.join(directories[receiver], "install", HELLO)]
            check_equal(files_named(HELLO, drive_c(), base), written, "%s: files written" % what)
        finally:
            for trap in traps:
                shutil.rmtree(trap)
    run_cases(cases, run_case)


# --- section: the registry's Path value ------------------------------------------------------

def set_palm_path(kind, value):
    subprocess.run(["wine", "reg", "add", PALM_KEY, "/v", "Path", "/t", kind, "/d",
                    value, "/f"], env=session.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    query = subprocess.run(["wine", "reg", "query", PALM_KEY, "/v", "Path"],
                           env=session.env, stdout=subprocess.PIPE, timeout=60, check=True)
    stored = query.stdout.decode("cp1252", errors="replace")
    check(kind in stored and value in stored, "Path is not %s %r: %r" % (kind, value, stored))


def test_expandable_path_is_expanded():
    _, (directory,) = install_palm_desktop(["Ann"])
    set_palm_path("REG_EXPAND_SZ", "%SystemDrive%\\Palm")
    program, folder, before = start_setup([fixture_record(HELLO)])
    pick_files(open_file_choice([HELLO]), [0])
    choose_user(open_users(["Ann"]), 0)
    finish_report(program, "%s (installed)\r\r\n" % HELLO)
    check_installed(directory, {HELLO: fixture_bytes(HELLO)}, "installed")


def test_relative_path_loads_no_library_from_the_setup_folder():
    # A working stand-in is planted where each relative value would lead from the setup's
    # folder, listing a user whose folder is ready: loaded, it would offer that user.
    cases = [
        ("Palm", "REG_SZ"),
        ("Palm\\", "REG_SZ"),
        ("\\Palm", "REG_SZ"),
        ("%PACKWRIGHT_NO_SUCH_VARIABLE%\\Palm", "REG_EXPAND_SZ"),
    ]

    def run_case(value, kind):
        _, (directory,) = install_palm_desktop(["Ann"])
        set_palm_path(kind, value)
        run = run_folder_on_drive_c()
        plants = [os.path.join(run, *value.strip("\\").split("\\")), drive_c("Palm")]
        for plant in plants:
            os.makedirs(plant, exist_ok=True)
            shutil.copyfile(os.path.join(session.build_dir, "tools", "instaide", "InstAide.dll"),
                            os.path.join(plant, "InstAide.dll"))
        palm_desktop.write_users(session, ["Planted\t%s" % win_path(directory)])
        for plant in plants[:1]:
            shutil.copyfile(palm_desktop.users_file(session), os.path.join(plant, "users.txt"))
        setup = write_setup(os.path.join(run, "setup.exe"), [fixture_record(HELLO)])
        program = session.start_program(setup, cwd=run)
        pick_files(open_file_choice([HELLO]), [0])
        box = session.wait_window("Packwright", MESSAGE_BOX_TEXT_ID)
        check_message_box(box, NOT_FOUND_TEXT)
        session.click(box, IDOK)
        check_equal(program.exit_code(), 0, "exit code, Path %s %r" % (kind, value))
        check_installed(directory, {}, "Path %s %r" % (kind, value))
    run_cases(cases, run_case)


def browse_and_confirm(file_dialog, folder, name):
    """Goes into `folder` inside the file dialog, as a user browsing would, then confirms
    `name` there."""
    session.set_text(file_dialog, FILE_NAME_FIELD, win_path(folder))
    session.click(file_dialog, IDOK)
    deadline = time.time() + 10
    while session.current_folder(file_dialog).rstrip("\\") != win_path(folder):
        check(time.time() < deadline, "the file dialog did not go into %s" % folder)
        time.sleep(0.1)
    session.set_text(file_dialog, FILE_NAME_FIELD, name)
    session.click(file_dialog, IDOK)
    check(session.gone(file_dialog), "file dialog still open")


def test_current_folder_does_not_follow_the_file_dialogs():
    # While a dialog is open, browsing moves the current folder; once it closes, the
    # program's folder must be current again, after the save dialog and the open dialog.
    program, dialog, folder = start_builder()
    start = win_path(folder) + "\\"
    check_equal(session.current_folder(dialog), start, "current folder at start")
    setups = session.temp_dir("setups")
    palm_files = session.temp_dir("downloads")
    shutil.copyfile(os.path.join(FIXTURES, HELLO), os.path.join(palm_files, HELLO))
    browse_and_confirm(open_file_dialog(dialog, SAVE_TITLE), setups, "setup.exe")
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    check_equal(session.current_folder(dialog), start, "current folder after New Setup")
    browse_and_confirm(open_file_dialog(dialog, "Open"), palm_files, HELLO)
    wait_text(dialog, IDC_MESSAGE_TEXT, "%s (added)\r\r\n" % HELLO)
    check_equal(session.current_folder(dialog), start, "current folder after Add File")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(os.path.join(setups, "setup.exe")), file_records(HELLO), "setup.exe")


# --- section: stored names are shown as text -------------------------------------------------

def test_names_are_shown_as_text_and_installed_as_stored():
    # DEL may stand in a file name: the compiler stores it, the log and the list show '?'.
    folder = session.temp_dir("names")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    odd = "a\x7fb.prc"
    hello = fixture_bytes(HELLO)
    with open(os.path.join(folder, odd), "wb") as f:
        f.write(hello)
    with open(os.path.join(folder, "commands.txt"), "wb") as f:
        f.write(("~ADD\n%s\n" % odd).encode("cp1252"))
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal(report, "a?b.prc (added)\r\r\nSuccess : Command file processed\r\r\n", "compiler")
    check_equal(code, 1, "compiler exit code")
    check_records(parse_setup(setup), [(REC_FILE, odd, hello)], "setup.exe")

    # A crafted record whose name would add a line of its own to the report.
    forged = "x\r\nAll files were installed and verified.\r\ny.prc"
    with open(setup, "rb") as f:
        made = f.read()
    with open(setup, "wb") as f:
        f.write(made + header(REC_FILE, forged, len(hello)) + hello)
    _, (directory,) = install_palm_desktop(["Ann"])
    program = session.start_program(setup, cwd=folder)
    shown = "x??All files were installed and verified.??y.prc"
    pick_files(open_file_choice(["a?b.prc", shown]), [0, 1])
    choose_user(open_users(["Ann"]), 0)
    dialog = session.wait_dialog()
    text = session.text(dialog, IDC_MESSAGE_TEXT)
    check_equal(text, "a?b.prc (installed)\r\r\nCould not install file: %s\r\r\n" % shown, "report")
    check("All files were installed and verified." not in text.split("\r\r\n"),
          "a report line was forged")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 1, "exit code")
    check_installed(directory, {odd: hello}, "installed")


# --- section: a failed copy keeps what was there ---------------------------------------------

def test_a_failed_copy_keeps_the_file_already_in_the_install_folder():
    todo = fixture_bytes("ToDoDB.pdb")
    hello = fixture_bytes(HELLO)
    flipped = bytearray(todo)
    flipped[len(flipped) // 2] ^= 0x10
    # Each: the records after the program, the names offered, the report, what the install
    # folder then holds. keep.pdb waits there from before with bytes of its own.
    kept = b"queued by Palm Desktop before this setup ran"
    cases = [
        ("a truncated keep.pdb",
         header(REC_FILE, "keep.pdb", len(todo) + 500) + todo,
         ["keep.pdb"], "Could not install file: keep.pdb\r\r\n", {"keep.pdb": kept}),
        ("a keep.pdb that fails its checksum",
         header(REC_FILE, "keep.pdb", len(todo), zlib.crc32(todo)) + bytes(flipped),
         ["keep.pdb"], "Could not install file: keep.pdb\r\r\n", {"keep.pdb": kept}),
        # Found by fuzzing: the second, cut copy used to empty and remove the first.
        ("a whole x.pdb, then a cut one",
         header(REC_FILE, "x.pdb", len(todo)) + todo
         + header(REC_FILE, "x.pdb", len(hello) + 100) + hello,
         ["x.pdb", "x.pdb"], "x.pdb (installed)\r\r\nCould not install file: x.pdb\r\r\n",
         {"keep.pdb": kept, "x.pdb": todo}),
    ]

    def run_case(what, records, names, report, expected):
        _, (directory,) = install_palm_desktop(["Ann"])
        with open(os.path.join(directory, "install", "keep.pdb"), "wb") as f:
            f.write(kept)
        folder = session.temp_dir("keep")
        setup = os.path.join(folder, "setup.exe")
        with open(setup, "wb") as f:
            f.write(program_bytes() + records)
        program = session.start_program(setup, cwd=folder)
        pick_files(open_file_choice(names), list(range(len(names))))
        choose_user(open_users(["Ann"]), 0)
        finish_report(program, report)
        # No temporary file is left beside them.
        check_installed(directory, expected, what)
    run_cases(cases, run_case)


# --- section: what can never be installed is never "(added)" ---------------------------------

def test_a_101st_file_is_refused_and_nothing_appended():
    folder = session.temp_dir("hundred")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    hello = fixture_bytes(HELLO)
    names = ["f%03d.prc" % i for i in range(101)]
    for name in names:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(hello)
    refused = ("Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
               "A setup holds at most 100 files.\r\r\n")
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~ADD\n%s\n" % "\n".join(names))
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal(report, "".join("%s (added)\r\r\n" % n for n in names[:100])
                + refused % names[100] + "Success : Command file processed\r\r\n", "report")
    check_equal(code, 1, "exit code")
    check_records(parse_setup(setup), [(REC_FILE, n, hello) for n in names[:100]], "setup.exe")

    # A setup holding 100 files already takes no further one, by -c or by the builder.
    before = read_bytes(setup)
    with open(os.path.join(folder, "one-more.txt"), "w") as f:
        f.write("~ADD\n%s\n" % HELLO)
    shutil.copyfile(os.path.join(FIXTURES, HELLO), os.path.join(folder, HELLO))
    report, _ = compile_run(["-c", "setup.exe", "one-more.txt"], folder)
    check_equal(report, refused % HELLO + "Success : Command file processed\r\r\n",
                "report of one more")
    check(read_bytes(setup) == before, "the setup of 100 files changed")


def test_a_setup_cannot_grow_past_2_gib():
    # A setup 100 bytes short of 2^31 - 1, its last record sparse zeros: no record fits.
    folder = session.temp_dir("large")
    session.copy_program(folder)
    setup = os.path.join(folder, "setup.exe")
    limit = 2 ** 31 - 1
    length = limit - 100 - STUB_LENGTH - HEADER_SIZE
    with open(setup, "wb") as f:
        f.write(program_bytes() + header(REC_FILE, "big.pdb", length))
        f.truncate(limit - 100)
    shutil.copyfile(os.path.join(FIXTURES, HELLO), os.path.join(folder, HELLO))
    with open(setup, "rb") as f:
        head = f.read(STUB_LENGTH + HEADER_SIZE)
    cases = [
        ("an information text", "~INFORMATION\nHello.\n", "setup.exe"),
        ("a file", "~ADD\n%s\n" % HELLO, HELLO),
    ]

    def run_case(what, commands, refused_path):
        with open(os.path.join(folder, "commands.txt"), "w") as f:
            f.write(commands)
        report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
        check_equal(report, "Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
                    "Success : Command file processed\r\r\n" % refused_path, "report for %s" % what)
        check_equal(os.path.getsize(setup), limit - 100, "length after %s" % what)
        with open(setup, "rb") as f:
            check(f.read(STUB_LENGTH + HEADER_SIZE) == head, "the setup's start changed")
            f.seek(limit - 100 - 4096)
            check(f.read() == bytes(4096), "the setup's end changed")
    run_cases(cases, run_case)


# --- section: the program's own file -------------------------------------------------------

def test_read_only_program_makes_a_writable_setup():
    # A copy of the program would carry its read-only attribute, and no Add File could
    # write to it.
    folder = session.temp_dir("read-only")
    own = session.copy_program(folder)
    os.chmod(own, 0o444)
    program = session.start_program(own, cwd=folder)
    dialog = session.wait_dialog()
    setup = new_setup_then_add_hello(dialog, folder)
    check(os.stat(setup).st_mode & stat.S_IWUSR, "the new setup is read-only")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(setup), file_records(HELLO), "setup.exe")
    check(read_bytes(own) == program_bytes(), "the program changed")


def test_a_name_outside_the_ansi_code_page():
    # A star (U+2605) has no place in code page 1252: its ANSI path holds a '?', which
    # opens nothing.
    _, (directory,) = install_palm_desktop(["Ann"])
    folder = session.temp_dir("star")
    setup = write_setup(os.path.join(folder, "setup\u2605.exe"), [fixture_record(HELLO)])
    program = session.start_program(setup, cwd=folder)
    pick_files(open_file_choice([HELLO]), [0])
    choose_user(open_users(["Ann"]), 0)
    finish_report(program, "%s (installed)\r\r\n" % HELLO)
    check_installed(directory, {HELLO: fixture_bytes(HELLO)}, "installed")

    # The bare program of such a name is the builder, and New Setup copies its own file.
    program, dialog, folder = start_builder("packwright\u2605.exe")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "", "builder log at start")
    check_equal(session.text(dialog, IDC_BUTTON_BUILDER), "&New Setup", "button 3")
    setup = new_setup_then_add_hello(dialog, folder)
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(setup), file_records(HELLO), "setup.exe")
