"""test_trust.py: what the program takes from others is checked before it is used: the
answers of the Palm Desktop library, the registry's Path value, the names stored in a setup,
the files already in the install folder, the program's own name and attributes. Each case
is run under Wine through the real dialogs, against the stand-in Palm Desktop."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_installer as installer  # noqa: E402
from gui_checks import *  # noqa: E402,F401,F403

session = None

NO_FOLDER_REPORT = "Could not install: the Palm Desktop user's folder could not be found.\r\r\n"
HELLO = "hello-v1.prc"


def drive_c(*parts):
    return os.path.join(session.prefix, "drive_c", *parts)


def write_users(lines):
    """Replaces the stand-in's users.txt with `lines` (text, cp1252, CR LF)."""
    with open(drive_c("Palm", "users.txt"), "wb") as f:
        f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in lines))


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
    session.click(dialog, 3)
    file_dialog, seen = session.wait_owned(dialog)
    check_equal(seen, caption, "file dialog caption")
    return file_dialog


def choose_user(users, index):
    if index == 0:
        session.click(users, IDOK)
    else:
        session.double_click(users, 1001, index)
    check(session.gone(users), "users dialog still open")


# --- section: what the Palm Desktop library answers -----------------------------------------

def test_user_folder_used_only_when_the_library_answered_whole_and_absolute():
    n60, n50, n49 = "N" * 60, "N" * 50, "N" * 49
    # Each: users.txt lines (given the three user directories as Windows paths), the index
    # chosen, the rows the dialog shows, and the user directory that receives the file (None:
    # no folder comes back, and nothing may be written anywhere).
    cases = [
        ("the name call fails", lambda d: ["Ann\t%s\tfail-user" % d[0], "Bo\t%s" % d[1]],
         0, ["", "Bo"], None),
        ("the directory call fails", lambda d: ["Ann\t%s\tfail-directory" % d[0]],
         0, ["Ann"], None),
        ("an empty directory", lambda d: ["Ann\t"], 0, ["Ann"], None),
        ("a relative directory", lambda d: ["Ann\tPalm\\Ann"], 0, ["Ann"], None),
        ("a directory on the current drive", lambda d: ["Ann\t\\Palm\\Ann"], 0, ["Ann"], None),
        ("a directory relative to drive C", lambda d: ["Ann\tC:Palm\\Ann"], 0, ["Ann"], None),
        # The library cuts a long name to fit. Passed on cut, the name would find another
        # user's folder: one of 49 characters (cut to fit 50 bytes) or of 50.
        ("a name of 60 characters", lambda d: ["%s\t%s" % (n60, d[0]), "%s\t%s" % (n50, d[1]),
                                               "%s\t%s" % (n49, d[2])],
         0, ["", "", n49], None),
        ("a name of 50 characters", lambda d: ["%s\t%s" % (n60, d[0]), "%s\t%s" % (n50, d[1]),
                                               "%s\t%s" % (n49, d[2])],
         1, ["", "", n49], None),
        ("a name of 49 characters fits", lambda d: ["%s\t%s" % (n60, d[0]),
                                                     "%s\t%s" % (n50, d[1]),
                                                     "%s\t%s" % (n49, d[2])],
         2, ["", "", n49], 2),
    ]

    def run_case(what, users_lines, index, rows, receiver):
        base, directories = installer.install_palm_desktop(["A", "B", "C"])
        write_users(users_lines([win_path(d) for d in directories]))
        run = run_folder_on_drive_c()
        # Where a relative or drive-less folder would lead, made ready to receive.
        traps = [drive_c("install"), os.path.join(run, "Palm", "Ann", "install"),
                 drive_c("Palm", "Ann", "install")]
        for trap in traps:
            os.makedirs(trap, exist_ok=True)
        setup = installer.write_setup(os.path.join(run, "setup.exe"),
                                      [installer.fixture_record(HELLO)])
        program = session.start_program(setup, cwd=run)
        installer.pick_files(installer.open_file_choice([HELLO]), [0])
        choose_user(installer.open_users(rows), index)
        if receiver is None:
            installer.finish_report(program, NO_FOLDER_REPORT)
            check_equal(files_named(HELLO, drive_c(), base), [], "%s: files written" % what)
        else:
            installer.finish_report(program, "%s (installed)\r\r\n" % HELLO)
            check_equal(files_named(HELLO, drive_c(), base),
                        [os.path.join(directories[receiver], "install", HELLO)],
                        "%s: files written" % what)
        for trap in traps:
            shutil.rmtree(trap)
    run_cases(cases, run_case)


# --- section: the registry's Path value ------------------------------------------------------

def set_palm_path(kind, value):
    subprocess.run(["wine", "reg", "add", installer.PALM_KEY, "/v", "Path", "/t", kind, "/d",
                    value, "/f"], env=session.env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60, check=True)
    query = subprocess.run(["wine", "reg", "query", installer.PALM_KEY, "/v", "Path"],
                           env=session.env, stdout=subprocess.PIPE, timeout=60, check=True)
    stored = query.stdout.decode("cp1252", errors="replace")
    check(kind in stored and value in stored, "Path is not %s %r: %r" % (kind, value, stored))


def test_expandable_path_is_expanded():
    _, (directory,) = installer.install_palm_desktop(["Ann"])
    set_palm_path("REG_EXPAND_SZ", "%SystemDrive%\\Palm")
    program, folder, before = installer.start_setup([installer.fixture_record(HELLO)])
    installer.pick_files(installer.open_file_choice([HELLO]), [0])
    choose_user(installer.open_users(["Ann"]), 0)
    installer.finish_report(program, "%s (installed)\r\r\n" % HELLO)
    installer.check_installed(directory, {HELLO: installer.fixture_bytes(HELLO)}, "installed")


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
        _, (directory,) = installer.install_palm_desktop(["Ann"])
        set_palm_path(kind, value)
        run = run_folder_on_drive_c()
        plants = [os.path.join(run, *value.strip("\\").split("\\")), drive_c("Palm")]
        for plant in plants:
            os.makedirs(plant, exist_ok=True)
            shutil.copyfile(os.path.join(session.build_dir, "tools", "instaide", "InstAide.dll"),
                            os.path.join(plant, "InstAide.dll"))
        write_users(["Planted\t%s" % win_path(directory)])
        for plant in plants[:1]:
            shutil.copyfile(drive_c("Palm", "users.txt"), os.path.join(plant, "users.txt"))
        setup = installer.write_setup(os.path.join(run, "setup.exe"),
                                      [installer.fixture_record(HELLO)])
        program = session.start_program(setup, cwd=run)
        installer.pick_files(installer.open_file_choice([HELLO]), [0])
        box = session.wait_window("Packwright", MESSAGE_BOX_TEXT_ID)
        installer.check_message_box(box, installer.NOT_FOUND_TEXT)
        session.click(box, IDOK)
        check_equal(program.exit_code(), 0, "exit code, Path %s %r" % (kind, value))
        installer.check_installed(directory, {}, "Path %s %r" % (kind, value))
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
    wait_text(dialog, 3, "&Add File")
    check_equal(session.current_folder(dialog), start, "current folder after New Setup")
    browse_and_confirm(open_file_dialog(dialog, "Open"), palm_files, HELLO)
    wait_text(dialog, 1003, "%s (added)\r\r\n" % HELLO)
    check_equal(session.current_folder(dialog), start, "current folder after Add File")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(os.path.join(setups, "setup.exe")), file_records(HELLO), "setup.exe")
