"""test_installer.py: runs setups as installers under Wine against the stand-in Palm
Desktop, through the licence, the file choice, the users dialog and the report. Setups come
from the program's own compiler, or are written here byte by byte where a fault is planted.
Every test installs (or removes) the Palm Desktop it needs: the tests share one prefix."""
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_checks import *  # noqa: E402,F401,F403

session = None

CHOICE_CAPTION = "Packwright - Select files to be installed."
NO_FILES_TEXT = "No files selected to Install"
NOT_FOUND_TEXT = "Could not find Palm Desktop."
PALM_KEY = r"HKCU\Software\U.S. Robotics\Pilot Desktop\Core"
INSTALL_SCRIPT = os.path.join(REPO, "tools", "install_palm_desktop.sh")
# The icon of a message box sits in a static of this id (present even without an icon).
MESSAGE_BOX_ICON_ID = 0x440
# How long to watch for a window that must not come.
ABSENT_WAIT_MS = 1500

LICENCE = "Test licence for the installer\n\n  Indented line.\nLast line without end"
LICENCE_SHOWN = "Test licence for the installer\r\n\r\n  Indented line.\r\nLast line without end"


# --- setups ----------------------------------------------------------------------------------

def text_record(kind, text):
    return (kind, "", text.encode("cp1252"))


def fixture_record(name, fixture=None):
    """A REC_FILE named `name` holding the bytes of the fixture `fixture` (default: `name`)."""
    return (REC_FILE, name, read_bytes(os.path.join(FIXTURES, fixture or name)))


def write_setup(path, records):
    """Writes the bare program followed by `records`, each (type, name, data) or (type,
    name, data, header length): a header length beyond the data plants a truncated record,
    which only makes sense as the last one."""
    with open(path, "wb") as f:
        f.write(program_bytes())
        for record in records:
            kind, name, data = record[:3]
            length = record[3] if len(record) > 3 else len(data)
            raw = name.encode("cp1252")
            check(len(raw) < 256, "record name too long for its field: %r" % name)
            f.write(raw + bytes(256 - len(raw)) + struct.pack("<iiii", length, kind, 0, 0))
            f.write(data)
    return path


def start_setup(records):
    """Writes `records` as setup.exe in a fresh folder and starts it; returns
    (program, folder, what the folder held before the run)."""
    folder = session.temp_dir("setup")
    path = write_setup(os.path.join(folder, "setup.exe"), records)
    before = snapshot(folder)
    return session.start_program(path, cwd=folder), folder, before


# --- the stand-in Palm Desktop ---------------------------------------------------------------

def install_palm_desktop(users, library="InstAide.dll", install_folders=True):
    """Installs the stand-in with `users` (names), each with a fresh directory under one new
    folder; returns (that folder, [user directories]). install_folders=False makes neither
    the directories nor their "install" folders."""
    base = session.temp_dir("palm")
    directories = [os.path.join(base, "user%d" % index) for index in range(len(users))]
    command = ["sh", INSTALL_SCRIPT] + ([] if install_folders else ["--no-install-folder"])
    command += [session.prefix, os.path.join(session.build_dir, "tools", "instaide", library)]
    command += ["%s=%s" % pair for pair in zip(users, directories)]
    result = subprocess.run(command, env=session.env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    check(result.returncode == 0, "install_palm_desktop.sh failed: %s"
          % result.stdout.decode(errors="replace").strip())
    return base, directories


def remove_palm_desktop():
    """Deletes the registry key the installer looks for (absent already is fine)."""
    subprocess.run(["wine", "reg", "delete", PALM_KEY, "/f"], env=session.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    query = subprocess.run(["wine", "reg", "query", PALM_KEY], env=session.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    check(query.returncode != 0, "the Palm Desktop key is still there")


def install_folder(directory):
    return os.path.join(directory, "install")


def listing(folder):
    return sorted(os.listdir(folder))


def check_installed(directory, expected, what):
    """The user's directory holds only "install", and that exactly the files `expected`
    ({name: bytes})."""
    check_equal(listing(directory), ["install"], "%s: user directory" % what)
    folder = install_folder(directory)
    check_equal(listing(folder), sorted(expected), "%s: install folder" % what)
    for name, data in expected.items():
        check(read_bytes(os.path.join(folder, name)) == data,
              "%s: %s differs from what the setup carries" % (what, name))


def fixture_bytes(name):
    return read_bytes(os.path.join(FIXTURES, name))


# --- dialog steps ----------------------------------------------------------------------------

def check_licence_dialog(dialog, text):
    check_equal(session.text(dialog), "Packwright", "licence caption")
    check_equal(session.text(dialog, 1003), text, "licence text")
    check_equal([session.text(dialog, b) for b in (1, 2)], ["&Agree", "E&xit"],
                "licence buttons 1, 2")
    check_equal([session.visible(dialog, b) for b in (1, 2, 3)], [True, True, False],
                "licence: visibility of buttons 1, 2, 3")


def agree_licence(text=LICENCE_SHOWN, screenshot=None):
    dialog = session.wait_dialog()
    check_licence_dialog(dialog, text)
    if screenshot:
        session.screenshot(screenshot)
    session.click(dialog, IDOK)
    check(session.gone(dialog), "licence still open after &Agree")


def open_file_choice(names):
    """Waits for the file choice and checks that it offers `names`, none picked."""
    choice = session.wait_window(CHOICE_CAPTION, 1002)
    check_equal(session.items(choice, 1002), list(names), "files offered")
    check_equal(session.selected(choice, 1002), [], "files picked at first")
    check_equal(session.focus(choice), IDOK, "focus in the file choice")
    return choice


def pick_files(choice, indices, screenshot=None):
    session.select(choice, 1002, *indices)
    check_equal(session.selected(choice, 1002), list(indices), "files picked")
    if screenshot:
        session.screenshot(screenshot)
    session.click(choice, IDOK)
    check(session.gone(choice), "file choice still open after OK with files picked")


def check_message_box(box, text):
    """A "Packwright" message box with `text`, a lone OK and no icon. The icon's static is
    there either way; without an icon the text is laid out over its place, with one the text
    starts to the right of it."""
    check_equal(session.text(box), "Packwright", "message box caption")
    check_equal(session.text(box, MESSAGE_BOX_TEXT_ID), text, "message box text")
    check(session.visible(box, IDOK), "message box has no OK button")
    try:
        cancel_shown = session.visible(box, IDCANCEL)
    except HarnessError as error:
        check("no such control" in str(error), str(error))
        cancel_shown = False
    check(not cancel_shown, "message box %r has a Cancel button" % text)
    text_left = session.rect(box, MESSAGE_BOX_TEXT_ID)[0]
    icon_right = session.rect(box, MESSAGE_BOX_ICON_ID)[2]
    check(text_left < icon_right, "message box %r leaves room for an icon (text at x %d, "
          "icon place ends at %d)" % (text, text_left, icon_right))


def expect_no_files_box(choice, press_ok, screenshot=None):
    """Presses OK (or Enter) in the file choice with nothing picked: the box comes, owned by
    the choice, and after its OK the choice is still open."""
    if press_ok:
        session.click(choice, IDOK)
    else:
        session.key(choice, "enter")
    box, _ = session.wait_owned(choice)
    check_message_box(box, NO_FILES_TEXT)
    if screenshot:
        session.screenshot(screenshot)
    session.click(box, IDOK)
    check(session.gone(box), "message box still open")
    check(session.visible(choice, "."), "file choice closed by OK with nothing picked")


def open_users(names):
    users = session.wait_window("Users", 1001)
    check_equal(session.items(users, 1001), list(names), "users offered")
    check_equal(session.selected(users, 1001), [0], "user preselected")
    check_equal(session.focus(users), IDOK, "focus in the users dialog")
    return users


def finish_report(program, expected, screenshot=None):
    """Checks the report whole and its lone OK, closes it, expects exit code 1."""
    dialog = session.wait_dialog()
    check_equal(session.text(dialog, 1003), expected, "installer report")
    check_report_buttons(dialog)
    if screenshot:
        session.screenshot(screenshot)
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 1, "exit code after the report")


def check_no_message_dialog(what):
    try:
        session.wait_dialog(ABSENT_WAIT_MS)
    except HarnessError:
        return
    raise HarnessError("a message dialog opened %s" % what)


# --- the licence -----------------------------------------------------------------------------

def test_licence_declined_writes_nothing():
    # A second licence, an information text and a file follow: none of them may show.
    records = [text_record(REC_LICENSE, LICENCE), text_record(REC_LICENSE, "Second licence\n"),
               text_record(REC_INFORMATION, "Information\n"), fixture_record("hello-v1.prc")]
    endings = [
        ("E&xit", lambda d: session.click(d, IDCANCEL)),
        ("Escape", lambda d: session.key(d, "escape")),
        ("close box", lambda d: session.close_box(d)),
    ]

    def run_case(how, close):
        _, (directory,) = install_palm_desktop(["Ann"])
        program, folder, before = start_setup(records)
        dialog = session.wait_dialog()
        check_licence_dialog(dialog, LICENCE_SHOWN)
        check_equal(session.focus(dialog), IDOK, "focus in the licence")
        if how == "E&xit":
            session.screenshot("installer-licence")
        close(dialog)
        check_equal(program.exit_code(), 0, "exit code after %s" % how)
        check_equal(snapshot(folder), before, "setup folder after %s" % how)
        check_installed(directory, {}, "after %s" % how)
    run_cases(endings, run_case)


def test_licence_agreed_leads_to_file_choice_that_refuses_no_pick():
    # Only the first licence shows; the information text waits for the extraction.
    install_palm_desktop(["Ann"])
    program, folder, before = start_setup(
        [text_record(REC_LICENSE, LICENCE), text_record(REC_INFORMATION, "Information\n"),
         text_record(REC_LICENSE, "Second licence\n"), fixture_record("hello-v1.prc"),
         fixture_record("ToDoDB.pdb")])
    agree_licence()
    choice = open_file_choice(["hello-v1.prc", "ToDoDB.pdb"])
    check_no_message_dialog("beside the file choice")
    expect_no_files_box(choice, press_ok=True)
    expect_no_files_box(choice, press_ok=False)
    session.click(choice, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code after cancelling the file choice")
    check_equal(snapshot(folder), before, "setup folder")


def test_file_choice_cancelled_ends_quietly():
    # No licence: the run opens with the file choice.
    endings = [
        ("Cancel", lambda d: session.click(d, IDCANCEL)),
        ("Escape", lambda d: session.key(d, "escape")),
        ("close box", lambda d: session.close_box(d)),
    ]

    def run_case(how, close):
        _, (directory,) = install_palm_desktop(["Ann"])
        program, folder, before = start_setup([fixture_record("hello-v1.prc"),
                                               fixture_record("ToDoDB.pdb")])
        choice = open_file_choice(["hello-v1.prc", "ToDoDB.pdb"])
        session.select(choice, 1002, 0, 1)
        close(choice)
        check_equal(program.exit_code(), 0, "exit code after %s" % how)
        check_equal(snapshot(folder), before, "setup folder after %s" % how)
        check_installed(directory, {}, "after %s" % how)
    run_cases(endings, run_case)


def test_setup_with_only_texts_offers_empty_list():
    install_palm_desktop(["Ann"])
    program, folder, before = start_setup([text_record(REC_LICENSE, LICENCE),
                                           text_record(REC_INFORMATION, "Information\n")])
    agree_licence()
    choice = open_file_choice([])
    expect_no_files_box(choice, press_ok=True, screenshot="installer-no-files")
    expect_no_files_box(choice, press_ok=False)
    session.click(choice, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code")
    check_equal(snapshot(folder), before, "setup folder")


# --- installing ------------------------------------------------------------------------------

def test_items_0_and_2_of_three_installed():
    # Built by the program's own compiler; the third file is ToDoDB.pdb under another name,
    # so a file paired with the wrong entry shows in its bytes.
    folder = session.temp_dir("compile")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    with open(os.path.join(folder, "MemoCopy.pdb"), "wb") as f:
        f.write(fixture_bytes("ToDoDB.pdb"))
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~LICENSE\n%s\n~ADD\nhello-v1.prc\nToDoDB.pdb\nMemoCopy.pdb\n" % LICENCE)
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal(code, 1, "compiler exit code")
    check(report.endswith("Success : Command file processed\r\r\n"), "compiler: %r" % report)
    _, (directory,) = install_palm_desktop(["Ann Example"])

    program = session.start_program(setup, cwd=folder)
    agree_licence(LICENCE_SHOWN + "\r\n", screenshot="installer-licence-agree")
    choice = open_file_choice(["hello-v1.prc", "ToDoDB.pdb", "MemoCopy.pdb"])
    pick_files(choice, [0, 2], screenshot="installer-file-choice")
    users = open_users(["Ann Example"])
    session.screenshot("installer-users-one")
    session.key(users, "enter")  # the focus is on OK: the preselected user
    check(session.gone(users), "users dialog still open after Enter")
    finish_report(program, "hello-v1.prc (installed)\r\r\nMemoCopy.pdb (installed)\r\r\n",
                  screenshot="installer-report")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc"),
                                "MemoCopy.pdb": fixture_bytes("ToDoDB.pdb")}, "installed")


def test_users_dialog_choice_and_cancel():
    names = ["Ann Example", "Bob", "Cy Third"]
    records = [fixture_record("hello-v1.prc"), fixture_record("ToDoDB.pdb")]
    installed = {"hello-v1.prc": fixture_bytes("hello-v1.prc")}

    def double_click_second(users):
        session.double_click(users, 1001, 1)

    def click_third_then_ok(users):
        session.select(users, 1001, 2)
        session.click(users, IDOK)

    # How the dialog is closed, and the user whose folder then receives the file.
    cases = [
        ("double-click the second", double_click_second, 1),
        ("third, then OK", click_third_then_ok, 2),
        ("Cancel", lambda d: session.click(d, IDCANCEL), None),
        ("Escape", lambda d: session.key(d, "escape"), None),
        ("close box", lambda d: session.close_box(d), None),
    ]

    def run_case(how, close, chosen):
        base, directories = install_palm_desktop(names)
        program, folder, before = start_setup(records)
        pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0])
        users = open_users(names)
        if chosen == 1:
            session.screenshot("installer-users")
        close(users)
        check(session.gone(users), "users dialog still open after %s" % how)
        if chosen is None:
            # A report would hold the program open: it must end at once.
            check_equal(program.exit_code(), 1, "exit code after %s" % how)
        else:
            finish_report(program, "hello-v1.prc (installed)\r\r\n")
        for index, directory in enumerate(directories):
            check_installed(directory, installed if index == chosen else {},
                            "%s: user %d" % (how, index))
        check_equal(listing(base), ["user0", "user1", "user2"], "%s: beside the users" % how)
        check_equal(snapshot(folder), before, "%s: setup folder" % how)
    run_cases(cases, run_case)


def test_information_texts_shown_in_payload_order():
    info_a = "Information A\nsecond line\n"
    info_b = "Information B\n"
    records = [text_record(REC_LICENSE, LICENCE), text_record(REC_INFORMATION, info_a),
               fixture_record("hello-v1.prc"), text_record(REC_INFORMATION, info_b),
               fixture_record("ToDoDB.pdb")]
    hello = {"hello-v1.prc": fixture_bytes("hello-v1.prc")}
    both = dict(hello, **{"ToDoDB.pdb": fixture_bytes("ToDoDB.pdb")})
    # How information B is closed, the report and what is installed at the end.
    cases = [
        ("OK", lambda d: session.click(d, IDOK),
         "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n", both),
        ("Escape", lambda d: session.key(d, "escape"),
         "hello-v1.prc (installed)\r\r\nInstallation interrupted\r\r\n", hello),
        ("close box", lambda d: session.close_box(d),
         "hello-v1.prc (installed)\r\r\nInstallation interrupted\r\r\n", hello),
    ]

    def run_case(how, close, report, expected):
        _, (directory,) = install_palm_desktop(["Ann"])
        program, _, _ = start_setup(records)
        agree_licence()
        pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0, 1])
        users = open_users(["Ann"])
        session.click(users, IDOK)
        check(session.gone(users), "users dialog still open")

        first = session.wait_dialog()
        check_equal(session.text(first, 1003), info_a.replace("\n", "\r\n"), "information A")
        check_report_buttons(first)
        check_installed(directory, {}, "%s: while information A shows" % how)
        if how == "OK":
            session.screenshot("installer-information")
        session.click(first, IDOK)
        check(session.gone(first), "information A still open after OK")

        second = session.wait_dialog()
        check_equal(session.text(second, 1003), info_b.replace("\n", "\r\n"), "information B")
        check_installed(directory, hello, "%s: while information B shows" % how)
        close(second)
        check(session.gone(second), "information B still open after %s" % how)
        finish_report(program, report)
        check_installed(directory, expected, "%s: at the end" % how)
    run_cases(cases, run_case)


# --- Palm Desktop not usable -----------------------------------------------------------------

def test_palm_desktop_not_found():
    def no_key():
        remove_palm_desktop()
        return []

    def empty_path():
        _, directories = install_palm_desktop(["Ann"])
        subprocess.run(["wine", "reg", "add", PALM_KEY, "/v", "Path", "/t", "REG_SZ", "/d", "",
                        "/f"], env=session.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60, check=True)
        return directories

    def library_missing():
        _, directories = install_palm_desktop(["Ann"])
        os.remove(os.path.join(session.prefix, "drive_c", "Palm", "InstAide.dll"))
        return directories

    def library_lacks_functions():
        return install_palm_desktop(["Ann"], library="InstAideBroken.dll")[1]

    cases = [
        ("no registry key", no_key),
        ("empty Path value", empty_path),
        ("no InstAide.dll in the folder", library_missing),
        ("InstAide.dll without the three functions", library_lacks_functions),
    ]

    def run_case(how, prepare):
        directories = prepare()
        program, folder, before = start_setup([fixture_record("hello-v1.prc")])
        pick_files(open_file_choice(["hello-v1.prc"]), [0])
        box = session.wait_window("Packwright", MESSAGE_BOX_TEXT_ID)
        owned_by_none, _ = session.wait_owned("0")
        check_equal(owned_by_none, box, "%s: the box has no owner window" % how)
        check_message_box(box, NOT_FOUND_TEXT)
        if how == "no registry key":
            session.screenshot("installer-not-found")
        session.click(box, IDOK)
        check_equal(program.exit_code(), 0, "exit code, %s" % how)
        for directory in directories:
            check_installed(directory, {}, how)
        check_equal(snapshot(folder), before, "%s: setup folder" % how)
    run_cases(cases, run_case)


def test_zero_users_ends_without_report():
    base, _ = install_palm_desktop([])
    program, folder, before = start_setup([fixture_record("hello-v1.prc")])
    pick_files(open_file_choice(["hello-v1.prc"]), [0])
    # A users dialog or a report would keep the program running.
    check_equal(program.exit_code(), 1, "exit code")
    check_equal(listing(base), [], "folder for user directories")
    check_equal(snapshot(folder), before, "setup folder")


def test_missing_install_folder_logs_each_file():
    base, (directory,) = install_palm_desktop(["Ann"], install_folders=False)
    program, folder, before = start_setup([fixture_record("hello-v1.prc"),
                                           fixture_record("ToDoDB.pdb")])
    pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0, 1])
    session.click(open_users(["Ann"]), IDOK)
    finish_report(program, "Could not install file: hello-v1.prc\r\r\n"
                           "Could not install file: ToDoDB.pdb\r\r\n")
    check(not os.path.exists(directory), "the user directory was created")
    check_equal(listing(base), [], "folder for user directories")
    check_equal(snapshot(folder), before, "setup folder")


# --- faults planted in the setup -------------------------------------------------------------

def test_names_that_leave_the_install_folder_are_not_written():
    # Each would land outside the install folder, or is no file name at all.
    bad_names = ["..\\evil.prc", "sub/evil.prc", "sub\\evil.prc", "..\\..\\evil.prc",
                 "C:evil.prc", "", ".", ".."]
    names = ["hello-v1.prc"] + bad_names
    base, (directory,) = install_palm_desktop(["Ann"])
    # With "sub" present, a name through it would have somewhere to go.
    os.mkdir(os.path.join(install_folder(directory), "sub"))
    program, folder, before = start_setup([fixture_record(name, "hello-v1.prc")
                                           for name in names])
    pick_files(open_file_choice(names), list(range(len(names))))
    session.click(open_users(["Ann"]), IDOK)
    finish_report(program, "hello-v1.prc (installed)\r\r\n" + "".join(
        "Could not install file: %s\r\r\n" % name for name in bad_names))
    check_equal(listing(install_folder(directory)), ["hello-v1.prc", "sub"], "install folder")
    check_equal(listing(os.path.join(install_folder(directory), "sub")), [], "install\\sub")
    check_equal(listing(directory), ["install"], "user directory")
    check_equal(listing(base), ["user0"], "beside the user directory")
    check_equal(snapshot(folder), before, "setup folder")
    check(not os.path.exists(os.path.join(session.prefix, "drive_c", "evil.prc")),
          "C:\\evil.prc was written")


def test_truncated_file_record_leaves_no_file():
    todo = fixture_bytes("ToDoDB.pdb")
    _, (directory,) = install_palm_desktop(["Ann"])
    program, _, _ = start_setup([fixture_record("hello-v1.prc"),
                                 (REC_FILE, "ToDoDB.pdb", todo, len(todo) + 500)])
    pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0, 1])
    session.click(open_users(["Ann"]), IDOK)
    finish_report(program, "hello-v1.prc (installed)\r\r\n"
                           "Could not install file: ToDoDB.pdb\r\r\n")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")
