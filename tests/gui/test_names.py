"""test_names.py: record names that Windows would not treat as a plain file in the install
folder: device names, with or without an extension and in any case, names ending in a dot
or a space, names with characters a file name cannot hold. Each is logged "Could not install
file: <name>" and nothing is written. A Wine prefix links the port names to the machine's
real serial and parallel devices (dosdevices/com1 -> /dev/ttyS0), so the test first points
every port link at an empty file of its own and checks afterwards that each stayed empty."""
import os

from tests.support.checks import check, check_equal, fixture_bytes, snapshot
from tests.support.dialogs import (check_installed, check_records, compile_run, copy_fixtures,
                                   file_records, finish_report, fixture_record,
                                   install_palm_desktop, open_file_choice, open_users,
                                   parse_setup, pick_files, write_setup)
from tests.support.resource_ids import IDOK

session = None

PORTS = ["com%d" % n for n in range(1, 10)] + ["lpt%d" % n for n in range(1, 10)]
# Names that open a device whatever folder they are in (Windows reads the superscript one
# in "COM\u00b9.prc" as a port digit), names Windows would change on the way to the disk
# ("a.prc." and "b.pdb " both lose their last character), and names with characters no file
# name holds. Wine writes "COM0.prc", "LPT0" and "COM\u00b9.prc" as plain files, so there the
# install folder shows a fault; the other device names reach dosdevices.
NOT_FILES = ["CON", "NUL.prc", "COM1", "LPT1.pdb", "com2.pdb", "Lpt9", "COM9.prc.pdb",
             "AUX.pdb", "prn", "NUL .prc", "CONIN$", "conout$.pdb", "COM0.prc", "LPT0", "COM\u00b9.prc",
             "a.prc.", "b.pdb ", "c..", "d<e.prc", "f>g.pdb", 'h".prc', "i|j.pdb", "k?.prc",
             "l*.pdb"]


def repoint_ports(folder):
    """Points every port link of the prefix at an empty file in `folder`; returns what each
    link held before (None for none), for restore_ports."""
    dosdevices = os.path.join(session.prefix, "dosdevices")
    before = {}
    for port in PORTS:
        link = os.path.join(dosdevices, port)
        before[port] = os.readlink(link) if os.path.islink(link) else None
        target = os.path.join(folder, port)
        open(target, "wb").close()
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(target, link)
    return before


def check_ports_untouched(before):
    """Every port link still points at the empty file repoint_ports gave it."""
    dosdevices = os.path.join(session.prefix, "dosdevices")
    for port in PORTS:
        link = os.path.join(dosdevices, port)
        target = os.readlink(link) if os.path.islink(link) else None
        check(target is not None and os.path.basename(target) == port, "dosdevices/%s points at %s" % (port, target))
        check_equal(os.path.getsize(target), 0, "bytes written to %s" % port)


def restore_ports(before):
    dosdevices = os.path.join(session.prefix, "dosdevices")
    for port, target in before.items():
        link = os.path.join(dosdevices, port)
        if os.path.lexists(link):
            os.remove(link)
        if target is not None:
            os.symlink(target, link)


def test_names_that_are_not_files_are_not_installed():
    ports = session.temp_dir("ports")
    before_ports = repoint_ports(ports)
    try:
        _, (directory,) = install_palm_desktop(["Ann"])
        names = ["hello-v1.prc"] + NOT_FILES
        folder = session.temp_dir("names")
        setup = write_setup(os.path.join(folder, "setup.exe"), [
            fixture_record(name, "hello-v1.prc") for name in names])
        before = snapshot(folder)
        program = session.start_program(setup, cwd=folder)
        pick_files(open_file_choice(names), list(range(len(names))))
        session.click(open_users(["Ann"]), IDOK)
        finish_report(program, "hello-v1.prc (installed)\r\r\n" + "".join(
            "Could not install file: %s\r\r\n" % name for name in NOT_FILES))
        check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")
        check_equal(snapshot(folder), before, "setup folder")
        # A device name written through a temporary file and a rename replaces the link
        # itself; one written directly leaves its bytes in the file the link points at.
        check_ports_untouched(before_ports)
    finally:
        restore_ports(before_ports)


# What the compiler must refuse as well, in the program's own spelling (Windows-1252 bytes):
# devices, names a file cannot hold, control characters. Names Windows rewrites on the way
# ("trail." opens "trail") are paths to it, not names it refuses.
NOT_ADDED = [b"NUL", b"CON", b"aux.pdb", b"COM1", b"lpt2.prc", b"COM\xb9.pdb", b"COM0.prc", b"q?.pdb",
             b"a<b.pdb", b'h".prc', b"bell\x07.pdb", b"esc\x1b[31m.pdb"]


def test_the_compiler_refuses_names_that_are_not_files():
    ports = session.temp_dir("ports")
    before_ports = repoint_ports(ports)
    try:
        folder = session.temp_dir("refused")
        session.copy_program(folder)
        session.copy_program(folder, "setup.exe")
        copy_fixtures(folder)
        # Files of those names, where the file system holds them, so that a refusal is the
        # name's and not a missing file's.
        for name in (b"COM\xb9.pdb", b"COM0.prc"):
            with open(os.path.join(folder.encode(), name.decode("cp1252").encode()), "wb") as f:
                f.write(b"data")
        with open(os.path.join(folder, "commands.txt"), "wb") as f:
            f.write(b"".join(b"~ADD\r\n" + name + b"\r\n" for name in NOT_ADDED) + b"~ADD\r\nhello-v1.prc\r\n")
        report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
        shown = [bytes(b"?"[0] if c < 32 else c for c in name).decode("cp1252") for name in NOT_ADDED]
        check_equal(report, "".join("Packwright Error - Could not open file.\r\r\n%s\r\r\n \r\r\n"
                                    "The installer would not write a file of this name.\r\r\n" % name
                                    for name in shown)
                    + "hello-v1.prc (added)\r\r\nSuccess : Command file processed\r\r\n", "report")
        check_equal(code, 1, "exit code")
        check_records(parse_setup(os.path.join(folder, "setup.exe")), file_records("hello-v1.prc"), "setup.exe")
        check_ports_untouched(before_ports)
    finally:
        restore_ports(before_ports)
