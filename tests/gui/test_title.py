"""test_title.py: a setup compiled with ~TITLE shows its title as the caption of each of its
windows, message boxes included; the program's own caption stays on the -c report and on
setups without one. Every window is found by its caption."""
import os

from tests.gui.test_progress import BIG_BYTES, BIG_NAME, SlowDisk
from tests.support.checks import check, check_equal, fixture_bytes
from tests.support.dialogs import (NO_FILES_TEXT, NOT_FOUND_TEXT, check_installed, compile_run,
                                   copy_fixtures, fixture_record, install_palm_desktop, parse_setup,
                                   remove_palm_desktop, start_setup)
from tests.support.resource_ids import (IDC_FILE_LIST, IDC_MESSAGE_TEXT, IDC_NOTICE_LINE,
                                        IDC_PROGRESS_BAR, IDC_USER_LIST, IDOK, MESSAGE_BOX_TEXT_ID)
from tests.support.setup_format import REC_BRANDING, REC_FILE, REC_INFORMATION, REC_LICENSE, REC_TITLE, record

session = None

TITLE = "Hello World 2.1"


def titled(window, what):
    check_equal(session.text(window), TITLE, "%s: caption" % what)
    return window


def test_every_window_of_a_titled_setup_shows_its_title():
    folder = session.temp_dir("titled")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~TITLE %s\n~LICENSE\nTitled licence\n~NOTICE\nby Ann\nann.example.org\n"
                "~INFORMATION\nBefore the file\n~ADD\nhello-v1.prc\n" % TITLE)
    # The report is the builder's: compile_run finds it by the program's own caption.
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal((report, code), ("hello-v1.prc (added)\r\r\nSuccess : Command file processed\r\r\n", 1),
                "compile report and exit code")
    check_equal([kind for kind, _, _ in parse_setup(setup)],
                [REC_LICENSE, REC_INFORMATION, REC_FILE, REC_BRANDING, REC_TITLE], "records")
    _, (directory,) = install_palm_desktop(["Ann"])

    program = session.start_program(setup, cwd=folder)
    licence = titled(session.wait_window(TITLE, IDC_MESSAGE_TEXT), "licence")
    check_equal(session.text(licence, IDC_MESSAGE_TEXT), "Titled licence\r\n", "licence")
    check_equal(session.text(licence, IDC_NOTICE_LINE), "by Ann", "the author's lines beside the title")
    session.click(licence, IDOK)
    choice = titled(session.wait_window(TITLE, IDC_FILE_LIST), "file choice")
    session.click(choice, IDOK)
    box, caption = session.wait_owned(choice)
    check_equal((caption, session.text(box, MESSAGE_BOX_TEXT_ID)), (TITLE, NO_FILES_TEXT), "no-files box")
    session.click(box, IDOK)
    check(session.gone(box), "message box still open")
    session.select(choice, IDC_FILE_LIST, 0)
    session.click(choice, IDOK)
    users = titled(session.wait_window(TITLE, IDC_USER_LIST), "users")
    session.window_picture(users, "titled-users")
    session.click(users, IDOK)
    information = titled(session.wait_window(TITLE, IDC_MESSAGE_TEXT), "information")
    check_equal(session.text(information, IDC_MESSAGE_TEXT), "Before the file\r\n", "information text")
    session.click(information, IDOK)
    check(session.gone(information), "information still open")
    report = titled(session.wait_window(TITLE, IDC_MESSAGE_TEXT), "report")
    check_equal(session.text(report, IDC_MESSAGE_TEXT), "hello-v1.prc (installed)\r\r\n", "installer report")
    session.click(report, IDOK)
    check_equal(program.exit_code(), 1, "exit code")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")


def test_a_box_without_owner_and_the_progress_window_show_the_title():
    title = record(REC_TITLE, b"", TITLE.encode())
    remove_palm_desktop()
    program, _, _ = start_setup([fixture_record("hello-v1.prc"), title])
    choice = session.wait_window(TITLE, IDC_FILE_LIST)
    session.select(choice, IDC_FILE_LIST, 0)
    session.click(choice, IDOK)
    # The file choice has statics of the box's text id too, under the same caption.
    check(session.gone(choice), "file choice still open")
    box = session.wait_window(TITLE, MESSAGE_BOX_TEXT_ID)
    owned_by_none, _ = session.wait_owned("0")
    check_equal(owned_by_none, box, "the box has no owner window")
    check_equal(session.text(box, MESSAGE_BOX_TEXT_ID), NOT_FOUND_TEXT, "box text")
    session.click(box, IDOK)
    check_equal(program.exit_code(), 0, "exit code without Palm Desktop")

    _, (directory,) = install_palm_desktop(["Ann"])
    program, _, _ = start_setup([title, record(REC_FILE, BIG_NAME, BIG_BYTES)])
    choice = session.wait_window(TITLE, IDC_FILE_LIST)
    session.select(choice, IDC_FILE_LIST, 0)
    session.click(choice, IDOK)
    session.click(session.wait_window(TITLE, IDC_USER_LIST), IDOK)
    # Found by its caption: a stopped installer answers no message, so the caption is not
    # asked again.
    disk = SlowDisk(program)
    try:
        session.wait_window(TITLE, IDC_PROGRESS_BAR, 60000)
    finally:
        disk.end()
    report = session.wait_window(TITLE, IDC_MESSAGE_TEXT, 60000)
    check_equal(session.text(report, IDC_MESSAGE_TEXT), "%s (installed)\r\r\n" % BIG_NAME, "report")
    session.click(report, IDOK)
    check_equal(program.exit_code(), 1, "exit code")
    check_equal(os.path.getsize(os.path.join(directory, "install", BIG_NAME)), len(BIG_BYTES), "installed")
