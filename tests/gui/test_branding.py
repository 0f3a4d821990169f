"""test_branding.py: a setup compiled with ~BANNER and ~NOTICE shows its author's banner and
lines in every dialog of the installer, in place of the program's own, and installs as any
other. The banner is read back from the screen, pixel for pixel, against the bitmap file."""
import os
import struct
import time

from tests.support.checks import Failure, REPO, check_equal, fixture_bytes, read_bytes, write_bytes
from tests.support.dialogs import (CHOICE_CAPTION, check_installed, compile_run, copy_fixtures,
                                   fixture_record, install_palm_desktop, open_file_choice,
                                   open_users, parse_setup, pick_files, start_setup)
from tests.support.resource_ids import (IDCANCEL, IDC_BANNER, IDC_FILE_LIST, IDC_MESSAGE_TEXT,
                                        IDC_NOTICE_LINE, IDC_UPDATES_LINE, IDOK)
from tests.support.setup_format import REC_BRANDING, REC_FILE, REC_LICENSE

session = None

WIDTH, HEIGHT = 325, 51
ROW_SIZE = (WIDTH * 3 + 3) // 4 * 4
OWN_LINES = ("Packwright 1.0 - setup builder for Palm handheld files",
             "Made by the Packwright developers")
AUTHOR_LINES = ("Ann's Palm tools & games, 2026", "ann.example.org/palm")


def author_rows():
    """Rows top first, each pixel red, green, blue: bands and a diagonal, so that a picture
    moved, flipped or with its colours swapped differs."""
    return [b"".join(bytes(((x * 5) & 255, (y * 40 + 30) & 255, 255 if (x + y) % 17 == 0 else (x ^ y) & 255))
                     for x in range(WIDTH)) for y in range(HEIGHT)]


def bitmap_file(rows):
    """A bitmap file of `rows` as a paint program saves it: bottom row first, blue green red."""
    def stored(row):
        return b"".join(row[i:i + 3][::-1] for i in range(0, len(row), 3)).ljust(ROW_SIZE, b"\0")
    pixels = b"".join(stored(row) for row in reversed(rows))
    return (b"BM" + struct.pack("<IiI", 54 + len(pixels), 0, 54)
            + struct.pack("<iiiHHiiiiii", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
            + pixels)


def rows_of_bitmap(path):
    """The rows of a bottom-up bitmap file of 24 bits, or of 8 bits with a colour table, top
    first, each pixel red, green, blue."""
    data = read_bytes(path)
    start, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    if bits == 8:
        used, = struct.unpack_from("<I", data, 46)
        table = [data[54 + 4 * i:54 + 4 * i + 3][::-1] for i in range(used or 256)]
        size = (width + 3) // 4 * 4
        return [b"".join(table[i] for i in data[start + y * size:start + y * size + width])
                for y in range(height - 1, -1, -1)]
    size = (width * 3 + 3) // 4 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[start + y * size:start + y * size + width * 3]
        rows.append(b"".join(row[i:i + 3][::-1] for i in range(0, len(row), 3)))
    return rows


def check_dressed(window, lines, rows, what):
    """The window shows `lines` under its banner and, over the banner control, `rows`."""
    check_equal((session.text(window, IDC_NOTICE_LINE), session.text(window, IDC_UPDATES_LINE)), lines,
                "%s: lines" % what)
    _, origin, _ = session.geometry(window)
    left, top, _, _ = session.rect(window, IDC_BANNER)
    expected = b"".join(rows)
    # The painting may follow the showing, later on a busy machine.
    deadline = time.time() + 30
    shown = session.screen_rgb(origin[0] + left, origin[1] + top, WIDTH, HEIGHT)
    while shown != expected and time.time() < deadline:
        time.sleep(0.1)
        shown = session.screen_rgb(origin[0] + left, origin[1] + top, WIDTH, HEIGHT)
    if shown == expected:
        return
    wrong = sum(shown[i:i + 3] != expected[i:i + 3] for i in range(0, len(expected), 3))
    raise Failure("%s: the banner shows other pixels (%d of %d differ)" % (what, wrong, WIDTH * HEIGHT))


def test_branded_installer_shows_the_authors_banner_and_lines_in_every_dialog():
    folder = session.temp_dir("branded")
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    write_bytes(os.path.join(folder, "banner.bmp"), bitmap_file(author_rows()))
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~LICENSE\nBranded licence\n~NOTICE\n%s\n%s\n~BANNER banner.bmp\n~ADD\nhello-v1.prc\n"
                % AUTHOR_LINES)
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal((report, code), ("hello-v1.prc (added)\r\r\nSuccess : Command file processed\r\r\n", 1),
                "compile report and exit code")
    check_equal([kind for kind, _, _ in parse_setup(setup)], [REC_LICENSE, REC_FILE, REC_BRANDING],
                "records: the branding one after the others")
    _, (directory,) = install_palm_desktop(["Ann"])
    rows = author_rows()

    program = session.start_program(setup, cwd=folder)
    licence = session.wait_dialog()
    check_equal(session.text(licence, IDC_MESSAGE_TEXT), "Branded licence\r\n", "licence")
    check_dressed(licence, AUTHOR_LINES, rows, "licence")
    session.click(licence, IDOK)
    choice = open_file_choice(["hello-v1.prc"])
    check_dressed(choice, AUTHOR_LINES, rows, "file choice")
    session.window_picture(choice, "branded-file-choice")
    pick_files(choice, [0])
    session.click(open_users(["Ann"]), IDOK)
    report = session.wait_dialog()
    check_equal(session.text(report, IDC_MESSAGE_TEXT), "hello-v1.prc (installed)\r\r\n", "installer report")
    check_dressed(report, AUTHOR_LINES, rows, "report")
    session.click(report, IDOK)
    check_equal(program.exit_code(), 1, "exit code")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")


def test_setup_without_branding_shows_the_programs_own():
    install_palm_desktop(["Ann"])
    program, _, _ = start_setup([fixture_record("hello-v1.prc")])
    choice = session.wait_window(CHOICE_CAPTION, IDC_FILE_LIST)
    check_dressed(choice, OWN_LINES, rows_of_bitmap(os.path.join(REPO, "resources", "banner.bmp")),
                  "file choice")
    session.click(choice, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code")
