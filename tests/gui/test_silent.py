"""test_silent.py: setups run from a script with /S and its switches, under Wine against the
stand-in Palm Desktop: no window, the files, the log file and the exit code. Setups are
written here byte by byte from the real Palm files, with one fault planted where a case
needs it."""
import os

from tests.support import palm_desktop
from tests.support.checks import (check, check_equal, fixture_bytes, read_bytes, snapshot,
                                  write_bytes)
from tests.support.dialogs import (install_folder, install_palm_desktop, remove_palm_desktop,
                                   run_cases, write_setup)
from tests.support.harness import win_path
from tests.support.resource_ids import IDC_MESSAGE_TEXT, IDOK
from tests.support.setup_format import REC_FILE, REC_INFORMATION, REC_LICENSE, header, record

session = None

INFORMATION = "Read me first.\nSecond line."
HELLO, TODO = "hello-v1.prc", "ToDoDB.pdb"
# The records of a setup with a licence and an information text between its two files.
SETUP = [("licence", "Licence text\n"), ("file", HELLO), ("information", INFORMATION),
         ("file", TODO)]
INSTALLED_LOG = ("hello-v1.prc (installed)\r\nRead me first.\r\nSecond line.\r\n"
                 "ToDoDB.pdb (installed)\r\n")
TWO_USERS_LISTED = ("names none of these users:\r\n  Ann Lee\r\n  Bob\r\n"
                    "No Palm Desktop user was chosen.\r\n")
# How long a run may take to end by itself.
SILENT_TIMEOUT = 60


def setup_records(records, damaged=None):
    """The records of `records` as the writers write them; the record whose text or name
    is `damaged` has a byte changed after its CRC was taken."""
    made = []
    for kind, value in records:
        if kind == "file":
            data, name, kind_code = fixture_bytes(value), value, REC_FILE
        else:
            data, name = value.encode("cp1252"), ""
            kind_code = REC_LICENSE if kind == "licence" else REC_INFORMATION
        made.append(record(kind_code, name, data, damaged_at=0 if value == damaged else None))
    return made


def run_watched(exe, args):
    """Runs `exe` with `args` and returns its exit code, after checking that it made no
    window at all. A window, even a refusal's message box, would keep it waiting."""
    code, windows = session.run_watched(exe, args, SILENT_TIMEOUT)
    check_equal(windows, "none", "windows of %s" % " ".join(args))
    return code


def run_silent(args, records=SETUP, damaged=None):
    """Writes the setup into a fresh folder and runs it with `args` (a list; "{log}" stands
    for log.txt there). Returns (exit code, log text or None, folder, what the folder held
    before)."""
    folder = session.temp_dir("silent")
    path = write_setup(os.path.join(folder, "setup.exe"), setup_records(records, damaged))
    before = snapshot(folder)
    log = os.path.join(folder, "log.txt")
    code = run_watched(path, [arg.replace("{log}", win_path(log)) for arg in args])
    text = read_bytes(log).decode("cp1252") if os.path.exists(log) else None
    return code, text, folder, before


def installed(directory):
    """{name: bytes} of what a user's install folder holds."""
    folder = install_folder(directory)
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def fixtures(*names):
    return {name: fixture_bytes(name) for name in names}


def test_silent_install_for_the_named_user_writes_the_log():
    _, (ann, bob) = install_palm_desktop(["Ann Lee", "Bob"])
    code, log, folder, before = run_silent(["/S", "/USER=Ann Lee", "/LOG={log}"])
    check_equal(code, 0, "exit code")
    check_equal(log, INSTALLED_LOG, "log")
    check_equal(installed(ann), fixtures(HELLO, TODO), "Ann's install folder")
    check_equal(installed(bob), {}, "Bob's install folder")
    check_equal(sorted(snapshot(folder)), sorted(list(before) + ["log.txt"]), "setup folder")


def test_silent_exit_codes_and_their_log_lines():
    one_user = ["Ann Lee"]
    two_users = ["Ann Lee", "Bob"]
    cases = [
        # what, users (None: no Palm Desktop), the command line before /LOG=, the damaged
        # record, exit code, log, what Ann's folder then holds
        ("files by name in any case", two_users, ["/s", "/files=todoDB.PDB", "/User=Ann Lee"], None, 0,
         "Read me first.\r\nSecond line.\r\nToDoDB.pdb (installed)\r\n", fixtures(TODO)),
        ("names with blanks around them and empty elements", two_users,
         ["/S", "/FILES=, todoDB.PDB ,", "/USER=Ann Lee"], None, 0,
         "Read me first.\r\nSecond line.\r\nToDoDB.pdb (installed)\r\n", fixtures(TODO)),
        ("the only user", one_user, ["/S"], None, 0, INSTALLED_LOG, fixtures(HELLO, TODO)),
        ("a user named in case alone, /S last", two_users, ["/USER=ann LEE", "/S"], None, 0,
         INSTALLED_LOG, fixtures(HELLO, TODO)),
        ("a damaged file", one_user, ["/S"], HELLO, 1,
         "Could not install file: hello-v1.prc\r\nIts record fails its checksum.\r\n"
         "Read me first.\r\nSecond line.\r\nToDoDB.pdb (installed)\r\n", fixtures(TODO)),
        ("a wrong switch", one_user, ["/S", "/X=1"], None, 2, "Unknown switch: /X=1\r\n", {}),
        ("a switch without its value", one_user, ["/S", "/FILES="], None, 2,
         "Switch without a value: /FILES=\r\n", {}),
        ("several users, none named", two_users, ["/S"], None, 3, "/USER= " + TWO_USERS_LISTED, {}),
        ("no user of that name", two_users, ["/S", "/USER=Cy"], None, 3, "/USER=Cy " + TWO_USERS_LISTED, {}),
        ("no Palm Desktop", None, ["/S"], None, 3, "Could not find Palm Desktop.\r\n", None),
        ("a name not in the setup", one_user, ["/S", "/FILES=hello-v1.prc,Memo.pdb"], None, 2,
         "Not in this setup: Memo.pdb\r\n", {}),
        ("a damaged licence", one_user, ["/S"], "Licence text\n", 4,
         "The licence could not be read.\r\n", {}),
    ]

    def run_case(what, users, switches, damaged, exit_code, log, ann_holds):
        if users is None:
            remove_palm_desktop()
        else:
            _, directories = install_palm_desktop(users)
        code, text, folder, before = run_silent(switches + ["/LOG={log}"], damaged=damaged)
        check_equal(code, exit_code, "exit code")
        check_equal(text, log, "log")
        if ann_holds is not None:
            check_equal(installed(directories[0]), ann_holds, "Ann's install folder")
        check_equal(sorted(snapshot(folder)), sorted(list(before) + ["log.txt"]),
                    "setup folder: the log and nothing else")
    run_cases(cases, run_case)


def test_silent_folder_of_its_own_needs_no_palm_desktop():
    remove_palm_desktop()
    target = os.path.join(session.temp_dir("target"), "made", "for me")
    code, log, _, _ = run_silent(["/S", "/D=%s" % win_path(target), "/LOG={log}"])
    check_equal(code, 0, "exit code")
    check_equal(log, INSTALLED_LOG, "log")
    check_equal({name: read_bytes(os.path.join(target, name)) for name in os.listdir(target)},
                fixtures(HELLO, TODO), "the folder made for the files")


def test_silent_wrong_command_line_writes_nothing_and_logs_why():
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    target = os.path.join(session.temp_dir("target"), "never")
    # Made level by level, it would be made at its first levels before the files failed.
    long_folder = win_path(target) + "\\" + "\\".join(["d" * 200] * 10)
    cases = [
        ("switch given twice", ["/USER=Ann Lee", "/user=Bob", "/LOG={log}"],
         "Switch given twice: /user=Bob\r\n"),
        ("/USER= with /D=", ["/D=%s" % win_path(target), "/USER=Ann Lee", "/LOG={log}"],
         "Switch not allowed with /D=: /USER=\r\n"),
        ("an unknown switch, no log", ["/SILENTLY"], None),
        ("a log that cannot be made", ["/LOG=%s" % win_path(os.path.join(target, "log.txt"))], None),
        # Quoted, the byte 0x0F is part of the word, where it once passed for '/'.
        ("a byte that differs from '/' in one bit", ['"\x0fD=%s"' % win_path(target), "/LOG={log}"],
         "Unknown switch: ?D=%s\r\n" % win_path(target)),
        ("a /D= folder too long", ["/D=%s" % long_folder, "/LOG={log}"],
         ("Folder name too long: /D=%s" % long_folder)[:299] + "\r\n"),
    ]

    def run_case(what, switches, log):
        code, text, folder, before = run_silent(["/S"] + switches)
        check_equal(code, 2, "exit code")
        check_equal(text, log, "log")
        expected = sorted(list(before) + (["log.txt"] if log else []))
        check_equal(sorted(snapshot(folder)), expected, "setup folder")
        check_equal(installed(ann), {}, "Ann's install folder")
        check(not os.path.exists(target), "the folder of /D= was made")
    run_cases(cases, run_case)


def test_silent_install_shows_no_window_even_when_slow():
    # A large file keeps the extraction busy for more than half a second, long enough for a
    # window that waits to see whether a copy takes long. Its data is a hole in the setup
    # file, and it carries no checksum, as records written before checksums did not.
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    big_length = 256 << 20
    folder = session.temp_dir("slow")
    path = os.path.join(folder, "setup.exe")
    with open(write_setup(path, setup_records(SETUP)), "ab") as f:
        f.write(header(REC_FILE, "big.pdb", big_length))
        f.truncate(f.tell() + big_length)
    log = os.path.join(folder, "log.txt")
    check_equal(run_watched(path, ["/S", "/LOG=" + win_path(log)]), 0, "exit code")
    check_equal(read_bytes(log).decode("cp1252"), INSTALLED_LOG + "big.pdb (installed)\r\n", "log")
    big = os.path.join(install_folder(ann), "big.pdb")
    check_equal(os.path.getsize(big), big_length, "length of big.pdb")
    os.remove(big)


def test_silent_slash_s_keeps_the_other_roles():
    # The bare program given /S, and a setup given a first word that only starts with /S,
    # run the command-file compiler's reading of the command line, as before.
    install_palm_desktop(["Ann Lee"])
    bare = session.copy_program(session.temp_dir("bare"))
    setup = write_setup(os.path.join(session.temp_dir("setup"), "setup.exe"), setup_records(SETUP))
    for exe, args in ((bare, ["/S"]), (setup, ["/Sx"])):
        program = session.start_program(exe, args)
        dialog = session.wait_dialog()
        check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "Unknown Command.\r\r\n", "report for %s" % args)
        session.click(dialog, IDOK)
        check_equal(program.exit_code(), 1, "exit code for %s" % args)
        session.end_test()


def test_silent_words_of_other_installers_anywhere_on_the_line():
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    cases = [
        ("/S after a switch", ["/FILES=ToDoDB.pdb", "/S"], "Read me first.\r\nSecond line.\r\n"
         "ToDoDB.pdb (installed)\r\n", fixtures(TODO)),
        ("/SILENT", ["/SILENT"], INSTALLED_LOG, fixtures(HELLO, TODO)),
        ("/VERYSILENT", ["/USER=Ann Lee", "/VERYSILENT"], INSTALLED_LOG, fixtures(HELLO, TODO)),
        ("/quiet", ["/quiet"], INSTALLED_LOG, fixtures(HELLO, TODO)),
        ("/q", ["/q"], INSTALLED_LOG, fixtures(HELLO, TODO)),
    ]

    def run_case(what, switches, log, ann_holds):
        for name in os.listdir(install_folder(ann)):
            os.remove(os.path.join(install_folder(ann), name))
        code, text, _, _ = run_silent(switches + ["/LOG={log}"])
        check_equal(code, 0, "exit code")
        check_equal(text, log, "log")
        check_equal(installed(ann), ann_holds, "Ann's install folder")
    run_cases(cases, run_case)


def test_silent_log_says_why_a_record_cut_short_was_not_installed():
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    folder = session.temp_dir("cut")
    path = write_setup(os.path.join(folder, "setup.exe"), setup_records([("file", HELLO), ("file", TODO)]))
    with open(path, "r+b") as f:
        f.truncate(os.path.getsize(path) - 100)
    log = os.path.join(folder, "log.txt")
    check_equal(run_watched(path, ["/S", "/LOG=" + win_path(log)]), 1, "exit code")
    check_equal(read_bytes(log).decode("cp1252"), "hello-v1.prc (installed)\r\n"
                "Could not install file: ToDoDB.pdb\r\nIts record is cut short.\r\n", "log")
    check_equal(installed(ann), fixtures(HELLO), "Ann's install folder")


def test_silent_users_whose_names_cannot_be_read():
    _, directories = install_palm_desktop(["Ann Lee", "Bob"])
    lines = lambda *flags: ["Ann Lee\t%s%s" % (win_path(directories[0]), flags[0]),
                            "Bob\t%s%s" % (win_path(directories[1]), flags[1])]
    cases = [
        # A user whose name the library cannot give is passed over: the other is the only one.
        ("the first name cannot be read", lines("\tfail-user", ""), [], 0, INSTALLED_LOG, 1),
        ("no name can be read", lines("\tfail-user", "\tfail-user"), ["/USER=Bob"], 3,
         "No Palm Desktop user's name could be read.\r\n", None),
    ]

    def run_case(what, users, switches, exit_code, log, receiver):
        palm_desktop.write_users(session, users)
        code, text, _, _ = run_silent(["/S", "/LOG={log}"] + switches)
        check_equal(code, exit_code, "exit code")
        check_equal(text, log, "log")
        for i, directory in enumerate(directories):
            check_equal(installed(directory), fixtures(HELLO, TODO) if i == receiver else {},
                        "install folder of user %d" % i)
            for name in os.listdir(install_folder(directory)):
                os.remove(os.path.join(install_folder(directory), name))
    run_cases(cases, run_case)


def repoint_devices():
    """Points the prefix's links of the serial and parallel ports at a file of the test's
    own, so that a program that opened COM1 could not reach a real port. Returns that file
    and {link: its old target, None when there was none}, for restore_devices."""
    stand_in = os.path.join(session.temp_dir("devices"), "port")
    write_bytes(stand_in, b"")
    devices = os.path.join(session.prefix, "dosdevices")
    old = {}
    for port in ["com%d" % n for n in range(1, 10)] + ["lpt%d" % n for n in range(1, 10)]:
        link = os.path.join(devices, port)
        old[link] = os.readlink(link) if os.path.islink(link) else None
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(stand_in, link)
    return stand_in, old


def restore_devices(old):
    for link, target in old.items():
        os.remove(link)
        if target is not None:
            os.symlink(target, link)


def tree(folder):
    """{relative path: bytes, or None for a folder} of everything below `folder`."""
    found = {}
    for root, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(root, name), folder)] = None
        for name in files:
            found[os.path.relpath(os.path.join(root, name), folder)] = read_bytes(os.path.join(root, name))
    return found


def test_silent_log_that_could_not_take_its_place_is_refused_before_installing():
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    port, old_links = repoint_devices()
    folder = session.temp_dir("targets")
    path = write_setup(os.path.join(folder, "setup.exe"), setup_records(SETUP))
    os.makedirs(os.path.join(folder, "logs"))
    setup_bytes = read_bytes(path)
    cases = [
        ("an existing folder", win_path(os.path.join(folder, "logs"))),
        ("a path ending in a backslash", win_path(os.path.join(folder, "new")) + "\\"),
        ("the setup itself", win_path(path)),
        ("the setup spelt in another case", win_path(path).upper()),
        ("CON", "CON"),
        ("NUL", "NUL"),
        ("COM1", "COM1"),
        ("a device with a folder and an extension", win_path(os.path.join(folder, "lpt1.log"))),
    ]

    def run_case(what, target):
        before = tree(folder)
        code = run_watched(path, ["/S", "/D=" + win_path(os.path.join(folder, "made")), "/LOG=" + target])
        check_equal(code, 2, "exit code")
        check_equal(tree(folder), before, "the setup's folder: nothing made, nothing changed")
        check_equal(read_bytes(path), setup_bytes, "the setup")
        check_equal(read_bytes(port), b"", "the stand-in port")
        check_equal(installed(ann), {}, "Ann's install folder")
    try:
        run_cases(cases, run_case)
    finally:
        restore_devices(old_links)


def test_silent_log_lost_after_the_install_is_told_by_exit_code_5():
    # The driver holds the old log open, sharing reading only, so it cannot be replaced.
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    folder = session.temp_dir("held")
    path = write_setup(os.path.join(folder, "setup.exe"), setup_records(SETUP))
    log = os.path.join(folder, "log.txt")
    write_bytes(log, b"the log of an earlier run")
    before = snapshot(folder)
    session.hold(log)
    try:
        code = run_watched(path, ["/S", "/LOG=" + win_path(log)])
    finally:
        session.release()
    check_equal(code, 5, "exit code")
    check_equal(snapshot(folder), before, "the setup's folder, the old log and no temporary")
    check_equal(installed(ann), fixtures(HELLO, TODO), "Ann's install folder")


def folder_for_setup_path(length):
    """A new folder in which "setup...exe" can be named so that its Windows path has exactly
    `length` characters; returns (folder, name)."""
    folder = session.temp_dir("deep")
    while len(win_path(folder)) < length - 100:
        folder = os.path.join(folder, "d" * 60)
    os.makedirs(folder, exist_ok=True)
    name = "s" * (length - len(win_path(folder)) - 1 - len(".exe")) + ".exe"
    check_equal(len(win_path(os.path.join(folder, name))), length, "length of the setup's path")
    return folder, name


def test_silent_from_a_path_of_any_length_shows_no_window():
    # An own path of 256 to 259 characters once passed the program's 255 and made it the
    # builder, which showed "Unknown Command." and waited; from 260 on, MAX_PATH is passed.
    _, (ann,) = install_palm_desktop(["Ann Lee"])
    log = os.path.join(session.temp_dir("log"), "log.txt")
    cases = [(length,) for length in (255, 256, 259, 260, 300)]

    def run_case(length):
        folder, name = folder_for_setup_path(length)
        path = write_setup(os.path.join(folder, name), setup_records(SETUP))
        check_equal(run_watched(path, ["/S", "/LOG=" + win_path(log)]), 0, "exit code")
        check_equal(read_bytes(log).decode("cp1252"), INSTALLED_LOG, "log")
        check_equal(installed(ann), fixtures(HELLO, TODO), "Ann's install folder")
        for name in os.listdir(install_folder(ann)):
            os.remove(os.path.join(install_folder(ann), name))
    run_cases(cases, run_case)
