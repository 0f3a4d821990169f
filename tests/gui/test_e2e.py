"""test_e2e.py: runs the real packwright.exe under Wine as a person would, through
tests/support/harness.py and driver.exe, and checks what it shows, its exit codes and the
setups it writes.
Setups are parsed here byte by byte, independently of the program's own reader.

    python3 -m tests.gui.test_e2e --build build/windows [--screenshots DIR] [-k WORD]
"""
import os
import sys

from tests.support.checks import (FIXTURES, Failure, PALM_FILES, check, check_equal, read_bytes,
                                  snapshot)
from tests.support.dialogs import (SAVE_TITLE, check_records, check_report_buttons, compile_run,
                                   copy_fixtures, file_records, fixture_record, open_file_choice,
                                   parse_setup, program_bytes, run_cases, run_gui_tests,
                                   wait_text, write_setup)
from tests.support.harness import win_path
from tests.support.resource_ids import (FILE_NAME_FIELD, FILE_TYPE_COMBO, IDCANCEL,
                                        IDC_BUTTON_BUILDER, IDC_MESSAGE_TEXT, IDOK, IDYES,
                                        MESSAGE_BOX_TEXT_ID, READ_ONLY_CHECK)
from tests.support.setup_format import REC_INFORMATION, REC_LICENSE

session = None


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
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT),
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


def test_command_line_faults_write_nothing():
    cases = [
        (["-C", "a", "b"], "Unknown Command.\r\r\n"),
        (["-x"], "Unknown Command.\r\r\n"),
        (["-c"], "Not enough parameters.\r\r\n"),
        (["-c", "setup.exe"], "Not enough parameters.\r\r\n"),
        (["-c", "setup.exe", "missing.txt"], "Error in processing command file.\r\r\n"),
        # A path argument must be shorter than 256 characters; a longer one is refused whole.
        (["-c", "setup.exe", "c" * 300], "Path too long: a path may have at most 255 characters.\r\r\n"),
        (["-c", "s" * 256, "commands.txt"], "Path too long: a path may have at most 255 characters.\r\r\n"),
    ]

    def run_case(args, expected):
        folder = session.temp_dir("faults")
        session.copy_program(folder)
        session.copy_program(folder, "setup.exe")
        before = snapshot(folder)
        report, code = compile_run(args, folder)
        what = " ".join(arg if len(arg) < 40 else arg[:10] + "..." for arg in args)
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


def test_setup_stored_deep_runs_as_the_installer():
    # The own file is opened through its wide path, "\\?\" before it from MAX_PATH
    # characters on, so a setup stored deeper than 255 characters still reads itself.
    folder = session.temp_dir("deep")
    while len(win_path(os.path.join(folder, "setup.exe"))) < 270:
        folder = os.path.join(folder, "d" * 60)
    os.makedirs(folder)
    exe = write_setup(os.path.join(folder, "setup.exe"), [fixture_record("hello-v1.prc")])
    program = session.start_program(exe, cwd=folder)
    choice = open_file_choice(["hello-v1.prc"])
    session.click(choice, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code after the file choice is cancelled")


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
            check_equal(session.text(dialog, IDOK), "&Done", "button 1")
            check_equal(session.text(dialog, IDC_BUTTON_BUILDER), "&New Setup", "button 3")
            check_equal([session.visible(dialog, b) for b in (IDOK, IDCANCEL, IDC_BUTTON_BUILDER)],
                        [True, False, True], "visibility of buttons 1, 2, 3")
            check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "", "text area")
            session.screenshot("builder")
        close(dialog)
        check_equal(program.exit_code(), expected_code, "exit code after %s" % how)
        check_equal(sorted(os.listdir(folder)), ["packwright.exe"], "files after %s" % how)
    run_cases(endings, run_case)


def open_file_dialog(dialog, expected_caption):
    session.click(dialog, IDC_BUTTON_BUILDER)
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
    except Failure as error:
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
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    check_equal(read_bytes(setup), program_bytes(), "the new setup")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "", "log after New Setup")
    add_file(dialog, os.path.join(folder, "hello-v1.prc"), first=True)
    wait_text(dialog, IDC_MESSAGE_TEXT, "hello-v1.prc (added)\r\r\n")
    add_file(dialog, os.path.join(folder, "ToDoDB.pdb"))
    wait_text(dialog, IDC_MESSAGE_TEXT, "hello-v1.prc (added)\r\r\nToDoDB.pdb (added)\r\r\n")
    check_equal(session.text(dialog, IDC_BUTTON_BUILDER), "&Add File", "button 3 after two files")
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
        wait_text(dialog, IDC_BUTTON_BUILDER, "&New Setup")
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
    wait_text(dialog, IDC_BUTTON_BUILDER, "&New Setup")
    check_equal(read_bytes(own), program_bytes(), "the running program")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")


def test_builder_add_to_locked_setup_fails():
    program, dialog, folder = start_builder()
    copy_fixtures(folder)
    setup = os.path.join(folder, "setup.exe")
    new_setup(dialog, setup)
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    session.hold(setup)
    add_file(dialog, os.path.join(folder, "hello-v1.prc"))
    expect_message_box(dialog, "Error in adding the file.")
    wait_text(dialog, IDC_MESSAGE_TEXT, "Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
              % win_path(setup))
    session.release()
    check_equal(read_bytes(setup), program_bytes(), "the setup after the failed add")
    check_equal(session.text(dialog, IDC_BUTTON_BUILDER), "&Add File", "button 3 after the failed add")
    session.key(dialog, "escape")
    check_equal(program.exit_code(), 1, "exit code")


def test_builder_refuses_a_file_the_installer_would_not_write():
    # Windows reads "COM0" as a port whatever its extension; Wine keeps such a file as a
    # plain one, so the open dialog can choose it. Ports are pointed at empty files first.
    from tests.gui import test_names
    ports = test_names.repoint_ports(session.temp_dir("ports"))
    try:
        program, dialog, folder = start_builder()
        port_file = os.path.join(folder, "COM0.pdb")
        with open(port_file, "wb") as f:
            f.write(read_bytes(os.path.join(FIXTURES, "ToDoDB.pdb")))
        setup = os.path.join(folder, "setup.exe")
        new_setup(dialog, setup)
        wait_text(dialog, 3, "&Add File")
        add_file(dialog, port_file)
        expect_message_box(dialog, "Error in adding the file.")
        wait_text(dialog, 1003, "Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
                  "The installer would not write a file of this name.\r\r\n" % win_path(port_file))
        check_equal(read_bytes(setup), program_bytes(), "the setup after the refused file")
        session.key(dialog, "escape")
        check_equal(program.exit_code(), 1, "exit code")
        test_names.check_ports_untouched(ports)
    finally:
        test_names.restore_ports(ports)


def test_builder_name_without_extension_used_as_typed():
    program, dialog, folder = start_builder()
    new_setup(dialog, os.path.join(folder, "mysetup"))
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    check_equal(sorted(os.listdir(folder)), ["mysetup", "packwright.exe"], "files written")
    check_equal(read_bytes(os.path.join(folder, "mysetup")), program_bytes(), "the new setup")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")


# --- the runner ------------------------------------------------------------------------------

def main():
    # Every test_*.py beside this one is a module of end-to-end tests run in the same session.
    import glob
    import importlib
    here = os.path.dirname(os.path.abspath(__file__))
    names = sorted(os.path.basename(path)[:-3] for path in glob.glob(os.path.join(here, "test_*.py")))
    others = [importlib.import_module("tests.gui." + name) for name in names if name != "test_e2e"]
    return run_gui_tests([sys.modules[__name__]] + others, __doc__.splitlines()[0])


if __name__ == "__main__":
    sys.exit(main())
