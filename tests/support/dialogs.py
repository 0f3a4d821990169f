"""dialogs.py: the steps of a GUI test through the program's dialogs under Wine: setups
written for a run, the stand-in Palm Desktop for a test, the licence, the file choice, the
users dialog and the report, each checked as it goes, and the GUI runner, which sets
`session` here and in every test module. Test modules import by name what they use, each
name from the module that defines it."""
import argparse
import os
import shutil
import subprocess
import time

from tests.support import harness, palm_desktop, setup_format
from tests.support.checks import (FIXTURES, PALM_FILES, Failure, check, check_equal,
                                  fixture_bytes, read_bytes, snapshot)
from tests.support.resource_ids import (IDC_BUTTON_BUILDER, IDC_FILE_LIST, IDC_MESSAGE_TEXT,
                                        IDC_USER_LIST, IDCANCEL, IDOK, MESSAGE_BOX_ICON_ID,
                                        MESSAGE_BOX_TEXT_ID)
from tests.support.runner import collect_tests, run_tests
from tests.support.setup_format import REC_FILE, record

session = None

SAVE_TITLE = "Name of New Self Extracting Executable"
CHOICE_CAPTION = "Packwright - Select files to be installed."
NO_FILES_TEXT = "No files selected to Install"
NOT_FOUND_TEXT = "Could not find Palm Desktop."
# How long to watch for a window that must not come.
ABSENT_WAIT_MS = 1500

LICENCE = "Test licence for the installer\n\n  Indented line.\nLast line without end"
LICENCE_SHOWN = "Test licence for the installer\r\n\r\n  Indented line.\r\nLast line without end"


# --- setups ----------------------------------------------------------------------------------

def program_bytes():
    return read_bytes(session.packwright)


def parse_setup(path):
    """The records of the setup at `path` as (type, name, data), checked as
    setup_format.parse_setup does against this run's packwright.exe."""
    return setup_format.parse_setup(path, program_bytes())


def write_setup(path, records):
    """Writes this run's bare program followed by `records` (bytes each) to `path`."""
    return setup_format.write_setup(path, program_bytes(), records)


def text_record(kind, text):
    """A text record without a checksum, as setups written before the checksum carry."""
    return record(kind, "", text.encode("cp1252"), checksum=False)


def fixture_record(name, fixture=None, length=None):
    """A REC_FILE named `name` holding the bytes of the fixture `fixture` (default: `name`),
    without a checksum; `length` plants another length in its header."""
    return record(REC_FILE, name, fixture_bytes(fixture or name), length=length, checksum=False)


def start_setup(records):
    """Writes `records` as setup.exe in a fresh folder and starts it; returns
    (program, folder, what the folder held before the run)."""
    folder = session.temp_dir("setup")
    path = write_setup(os.path.join(folder, "setup.exe"), records)
    before = snapshot(folder)
    return session.start_program(path, cwd=folder), folder, before


def describe(found):
    kind, name, data = found
    if kind == REC_FILE:
        return "type %d name %r, %d bytes" % (kind, name, len(data))
    return "type %d, %d bytes %r" % (kind, len(data), data[:120])


def check_records(actual, expected, what):
    """Compares parsed records one by one, telling the first difference briefly."""
    for index, (seen, wanted) in enumerate(zip(actual, expected)):
        if seen == wanted:
            continue
        if seen[:2] != wanted[:2] or len(seen[2]) != len(wanted[2]):
            raise Failure("%s, record %d: expected %s, got %s"
                          % (what, index, describe(wanted), describe(seen)))
        at = next(i for i, (a, b) in enumerate(zip(seen[2], wanted[2])) if a != b)
        raise Failure("%s, record %d (%s): data differs from byte %d: expected %r, got %r"
                      % (what, index, describe(wanted), at, wanted[2][at:at + 40],
                         seen[2][at:at + 40]))
    check(len(actual) == len(expected), "%s: expected %d records (%s), got %d (%s)"
          % (what, len(expected), "; ".join(describe(r) for r in expected),
             len(actual), "; ".join(describe(r) for r in actual)))


def file_records(*names):
    """The REC_FILE records expected for fixtures `names`, in that order."""
    return [(REC_FILE, name, fixture_bytes(name)) for name in names]


def copy_fixtures(folder):
    for name in PALM_FILES:
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(folder, name))


# --- the stand-in Palm Desktop ---------------------------------------------------------------

def install_palm_desktop(users, library="InstAide.dll", install_folders=True):
    """Installs the stand-in with `users` (names), each with a fresh directory under one new
    folder; returns (that folder, [user directories]). install_folders=False makes neither
    the directories nor their "install" folders."""
    base = session.temp_dir("palm")
    directories = [os.path.join(base, "user%d" % index) for index in range(len(users))]
    palm_desktop.install_palm_desktop(session, list(zip(users, directories)), library,
                                      install_folders)
    return base, directories


def remove_palm_desktop():
    palm_desktop.remove_palm_desktop(session)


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


# --- dialog steps ----------------------------------------------------------------------------

def wait_text(window, control, expected, timeout=10):
    """Polls a control's text until it equals `expected`; fails with the last text seen."""
    deadline = time.time() + timeout
    while True:
        seen = session.text(window, control)
        if seen == expected or time.time() > deadline:
            check_equal(seen, expected, "text of control %s" % control)
            return
        time.sleep(0.1)


def check_report_buttons(dialog):
    """The report shows a lone "OK", centred as the dialog places it: x halves the difference
    of the outer widths; y is the button's first top, taken from the dialog's outer top,
    less the button's height (the cancel button, never moved, keeps that first top)."""
    check_equal(session.text(dialog), "Packwright", "caption")
    check_equal(session.text(dialog, IDOK), "OK", "button 1")
    check_equal([session.visible(dialog, b) for b in (IDOK, IDCANCEL, IDC_BUTTON_BUILDER)],
                [True, False, False], "visibility of buttons 1, 2, 3")
    outer, origin, _ = session.geometry(dialog)
    ok = session.rect(dialog, IDOK)
    first_top = session.rect(dialog, IDCANCEL)[1]
    width = ok[2] - ok[0]
    height = ok[3] - ok[1]
    expected_x = ((outer[2] - outer[0]) - width) // 2
    expected_y = (first_top + origin[1] - outer[1]) - height
    check_equal((ok[0], ok[1]), (expected_x, expected_y), "OK button's client position")


def compile_run(args, folder):
    """Runs packwright.exe in `folder` with `args`; returns (report text, exit code) after
    checking the report dialog's buttons and closing it with OK."""
    program = session.start_program(os.path.join(folder, "packwright.exe"), args, cwd=folder)
    dialog = session.wait_dialog()
    report = session.text(dialog, IDC_MESSAGE_TEXT)
    check_report_buttons(dialog)
    session.click(dialog, IDOK)
    return report, program.exit_code()


def check_licence_dialog(dialog, text):
    check_equal(session.text(dialog), "Packwright", "licence caption")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), text, "licence text")
    check_equal([session.text(dialog, b) for b in (IDOK, IDCANCEL)], ["&Agree", "E&xit"],
                "licence buttons 1, 2")
    check_equal([session.visible(dialog, b) for b in (IDOK, IDCANCEL, IDC_BUTTON_BUILDER)],
                [True, True, False], "licence: visibility of buttons 1, 2, 3")


def agree_licence(text=LICENCE_SHOWN, screenshot=None):
    dialog = session.wait_dialog()
    check_licence_dialog(dialog, text)
    if screenshot:
        session.screenshot(screenshot)
    session.click(dialog, IDOK)
    check(session.gone(dialog), "licence still open after &Agree")


def open_file_choice(names):
    """Waits for the file choice and checks that it offers `names`, none picked."""
    choice = session.wait_window(CHOICE_CAPTION, IDC_FILE_LIST)
    check_equal(session.items(choice, IDC_FILE_LIST), list(names), "files offered")
    check_equal(session.selected(choice, IDC_FILE_LIST), [], "files picked at first")
    check_equal(session.focus(choice), IDOK, "focus in the file choice")
    return choice


def pick_files(choice, indices, screenshot=None):
    session.select(choice, IDC_FILE_LIST, *indices)
    check_equal(session.selected(choice, IDC_FILE_LIST), list(indices), "files picked")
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
    except Failure as error:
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
    users = session.wait_window("Users", IDC_USER_LIST)
    check_equal(session.items(users, IDC_USER_LIST), list(names), "users offered")
    check_equal(session.selected(users, IDC_USER_LIST), [0], "user preselected")
    check_equal(session.focus(users), IDOK, "focus in the users dialog")
    return users


def finish_report(program, expected, screenshot=None):
    """Checks the report whole and its lone OK, closes it, expects exit code 1."""
    dialog = session.wait_dialog()
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), expected, "installer report")
    check_report_buttons(dialog)
    if screenshot:
        session.screenshot(screenshot)
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 1, "exit code after the report")


def check_no_message_dialog(what):
    try:
        session.wait_dialog(ABSENT_WAIT_MS)
    except Failure:
        return
    raise Failure("a message dialog opened %s" % what)


# --- the runner ------------------------------------------------------------------------------

def run_cases(cases, run_case):
    """Runs every case of a table, even after one fails, and fails with all the faults,
    each behind the case's first value."""
    faults = []
    for case in cases:
        try:
            run_case(*case)
        except Failure as error:
            faults.append("[%s] %s" % (case[0], error))
        finally:
            session.end_test()
    check(not faults, "; ".join(faults))


def run_gui_tests(modules, description):
    """Runs every test_* function of `modules` in one harness session, each isolated and
    followed by the session's end_test; sets `session` here and in every module. Returns
    the exit status."""
    global session
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--build", required=True, help="windows build folder with "
                        "packwright.exe and driver.exe")
    parser.add_argument("--screenshots", help="folder for PNGs of the dialogs")
    parser.add_argument("-k", dest="only", help="run only tests whose name holds this word")
    options = parser.parse_args()
    tests = collect_tests(modules, options.only)
    session = harness.Session(options.build, options.screenshots)
    for module in modules:
        module.session = session

    def run_one(test):
        try:
            test()
        finally:
            try:
                session.end_test()
            except Failure as error:
                print("  (cleaning up after %s: %s)" % (test.__name__, error), flush=True)
    try:
        try:
            session.start()
            setup_error = None
        except (Failure, OSError, subprocess.SubprocessError) as error:
            setup_error = "harness did not start: %s" % error
        return run_tests(tests, run_one, setup_error)
    finally:
        session.close()
