"""test_checksums.py: records carry the CRC-32 of their header's first 264 bytes and their
data (bytes 264-267, marked "CRC2" at 268-271). Setups are written here byte by byte with one byte of a record's data changed
after its CRC was taken: such a file is not installed, such a text is passed over, and a
record without the mark is read as setups written before the checksum always were."""
import os

from tests.support.checks import check, check_equal, fixture_bytes
from tests.support.dialogs import (agree_licence, check_installed, finish_report,
                                   install_palm_desktop, open_file_choice, open_users, pick_files,
                                   write_setup)
from tests.support.resource_ids import IDC_MESSAGE_TEXT, IDOK
from tests.support.setup_format import REC_FILE, REC_INFORMATION, REC_LICENSE, record

session = None


def test_damaged_file_is_not_installed_and_damaged_text_is_passed_over():
    _, (directory,) = install_palm_desktop(["Ann"])
    todo = fixture_bytes("ToDoDB.pdb")
    folder = session.temp_dir("damaged")
    setup = write_setup(os.path.join(folder, "setup.exe"), [
        record(REC_LICENSE, "", b"Licence\n"),
        record(REC_INFORMATION, "", b"Damaged information\n", damaged_at=3),
        record(REC_FILE, "hello-v1.prc", fixture_bytes("hello-v1.prc")),
        record(REC_FILE, "ToDoDB.pdb", todo, damaged_at=len(todo) // 2),
        # Unmarked, as setups written before the checksum: installed as stored.
        record(REC_FILE, "Unmarked.pdb", todo, damaged_at=0, mark=bytes(4)),
        record(REC_INFORMATION, "", b"Whole information\n")])
    program = session.start_program(setup, cwd=folder)
    agree_licence("Licence\r\n")
    names = ["hello-v1.prc", "ToDoDB.pdb", "Unmarked.pdb"]
    pick_files(open_file_choice(names), [0, 1, 2])
    session.click(open_users(["Ann"]), IDOK)
    information = session.wait_dialog()
    check_equal(session.text(information, IDC_MESSAGE_TEXT), "Whole information\r\n", "the one information text shown")
    session.click(information, IDOK)
    check(session.gone(information), "information text still open")
    finish_report(program, "hello-v1.prc (installed)\r\r\nCould not install file: ToDoDB.pdb\r\r\n"
                                          "Unmarked.pdb (installed)\r\r\n")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc"),
                                "Unmarked.pdb": bytes([todo[0] ^ 0x01]) + todo[1:]},
                    "installed")


def test_damaged_licence_ends_the_run_before_anything_is_offered():
    _, (directory,) = install_palm_desktop(["Ann"])
    folder = session.temp_dir("damaged-licence")
    setup = write_setup(os.path.join(folder, "setup.exe"),
                        [record(REC_LICENSE, "", b"Licence\n", damaged_at=0),
                         record(REC_FILE, "hello-v1.prc", fixture_bytes("hello-v1.prc"))])
    program = session.start_program(setup, cwd=folder)
    # As with a licence that cannot be loaded: no window at all, exit code 0.
    check_equal(program.exit_code(), 0, "exit code")
    check_installed(directory, {}, "installed")
