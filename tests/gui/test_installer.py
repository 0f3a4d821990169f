"""test_installer.py: runs setups as installers under Wine against the stand-in Palm
Desktop, through the licence, the file choice, the users dialog and the report. Setups come
from the program's own compiler, or are written here byte by byte where a fault is planted.
Every test installs (or removes) the Palm Desktop it needs: the tests share one prefix."""
import os
import subprocess

from tests.support.checks import (check, check_equal, fixture_bytes, read_bytes, snapshot,
                                  text_area_columns, write_bytes)
from tests.support.dialogs import (LICENCE, LICENCE_SHOWN, NOT_FOUND_TEXT, agree_licence,
                                   check_installed, check_licence_dialog, check_message_box,
                                   check_no_message_dialog, check_report_buttons, compile_run,
                                   copy_fixtures, expect_no_files_box, finish_report,
                                   fixture_record, install_folder, install_palm_desktop, listing,
                                   open_file_choice, open_users, pick_files, remove_palm_desktop,
                                   run_cases, start_setup, text_record)
from tests.support.palm_desktop import PALM_KEY
from tests.support.resource_ids import (IDCANCEL, IDC_FILE_LIST, IDC_MESSAGE_TEXT, IDC_USER_LIST,
                                        IDOK, MESSAGE_BOX_TEXT_ID)
from tests.support.setup_format import REC_INFORMATION, REC_LICENSE

session = None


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


# A licence's prose, as an author writes one paragraph per line: what the text area shows of
# such a line is what the compiler's warning on long lines counts with.
PROSE = ("Permission is granted to install these files on any handheld you own, and to copy "
         "them for your own use, provided that this notice is kept with every copy you make.")


def test_the_text_area_shows_as_many_characters_as_the_compiler_warns_beyond():
    samples = [PROSE, "x" * 200, "m" * 200, "0123456789" * 20]
    install_palm_desktop(["Ann"])
    program, _, _ = start_setup([text_record(REC_LICENSE, "\n".join(samples) + "\nend\n")])
    dialog = session.wait_dialog()
    shown = [session.shown(dialog, IDC_MESSAGE_TEXT, line) for line in range(len(samples))]
    check_equal([length for _, length in shown], [len(sample) for sample in samples], "the lines as written")
    check(all(count < length for count, length in shown), "every sample line is cut: %r" % shown)
    check_equal(text_area_columns(), shown[0][0], "the characters of prose the licence shows of a line (%r)" % shown)
    session.click(dialog, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code after E&xit")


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
        session.select(choice, IDC_FILE_LIST, 0, 1)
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


def test_files_named_like_temporaries_are_left_as_they_are():
    # A run leaves no temporary behind, even killed, so whatever bears such a name in the
    # install folder is not the program's: a link to a file elsewhere (Wine shows the Unix
    # link as the file it names), a file of someone's, one held open. The install passes
    # their names over.
    _, (directory,) = install_palm_desktop(["Ann"])
    folder = install_folder(directory)
    outside = os.path.join(session.temp_dir("outside"), "keep.pdb")
    write_bytes(outside, b"a file outside the install folder")
    os.symlink(outside, os.path.join(folder, "packwright-0.tmp"))
    write_bytes(os.path.join(folder, "packwright-1.tmp"), b"someone's notes")
    write_bytes(os.path.join(folder, "packwright-2.tmp"), b"another run's")
    session.hold(os.path.join(folder, "packwright-2.tmp"))
    program, _, _ = start_setup([fixture_record("hello-v1.prc")])
    pick_files(open_file_choice(["hello-v1.prc"]), [0])
    session.click(open_users(["Ann"]), IDOK)
    finish_report(program, "hello-v1.prc (installed)\r\r\n")
    session.release()
    check_equal(listing(folder), ["hello-v1.prc", "packwright-0.tmp", "packwright-1.tmp", "packwright-2.tmp"],
                "install folder")
    check(os.path.islink(os.path.join(folder, "packwright-0.tmp")), "the link was removed")
    check_equal(read_bytes(outside), b"a file outside the install folder", "the file the link names")
    check_equal(read_bytes(os.path.join(folder, "packwright-1.tmp")), b"someone's notes", "someone's file")
    check(read_bytes(os.path.join(folder, "hello-v1.prc")) == fixture_bytes("hello-v1.prc"),
          "hello-v1.prc differs from what the setup carries")


def test_users_dialog_choice_and_cancel():
    names = ["Ann Example", "Bob", "Cy Third"]
    records = [fixture_record("hello-v1.prc"), fixture_record("ToDoDB.pdb")]
    installed = {"hello-v1.prc": fixture_bytes("hello-v1.prc")}

    def double_click_second(users):
        session.double_click(users, IDC_USER_LIST, 1)

    def click_third_then_ok(users):
        session.select(users, IDC_USER_LIST, 2)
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
        check_equal(session.text(first, IDC_MESSAGE_TEXT), info_a.replace("\n", "\r\n"), "information A")
        check_report_buttons(first)
        check_installed(directory, {}, "%s: while information A shows" % how)
        if how == "OK":
            session.screenshot("installer-information")
        session.click(first, IDOK)
        check(session.gone(first), "information A still open after OK")

        second = session.wait_dialog()
        check_equal(session.text(second, IDC_MESSAGE_TEXT), info_b.replace("\n", "\r\n"), "information B")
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
                                 fixture_record("ToDoDB.pdb", length=len(todo) + 500)])
    pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0, 1])
    session.click(open_users(["Ann"]), IDOK)
    finish_report(program, "hello-v1.prc (installed)\r\r\n"
                           "Could not install file: ToDoDB.pdb\r\r\n")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")
