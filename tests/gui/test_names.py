"""test_names.py: record names that Windows would not treat as a plain file in the install
folder: device names, with or without an extension and in any case, names ending in a dot
or a space, names with characters a file name cannot hold. Each is logged "Could not install
file: <name>" and nothing is written. A Wine prefix links the port names to the machine's
real serial and parallel devices (dosdevices/com1 -> /dev/ttyS0), so the test first points
every port link at an empty file of its own and checks afterwards that each stayed empty."""
import os

from tests.support.dialogs import *  # noqa: F401,F403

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
        for port in PORTS:
            link = os.path.join(session.prefix, "dosdevices", port)
            check_equal(os.readlink(link) if os.path.islink(link) else None,
                        os.path.join(ports, port), "dosdevices/%s" % port)
        check_equal({port: os.path.getsize(os.path.join(ports, port)) for port in PORTS},
                    {port: 0 for port in PORTS}, "bytes written to the ports")
    finally:
        restore_ports(before_ports)
