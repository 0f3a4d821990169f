"""test_progress.py: the window a long extraction shows. A slow disk is played by running the
installer in short slices (stopped by SIGSTOP most of the time), so that its copy takes
seconds whatever this machine's speed; while it is stopped its windows stay as last drawn,
and the pictures and the bar's width are taken then. A small install runs at full speed and
must never show the window."""
import os
import signal
import threading
import time

from tests.support.checks import Failure, PALM_FILES, check, check_equal, fixture_bytes
from tests.support.dialogs import (check_installed, finish_report, fixture_record, install_folder,
                                   install_palm_desktop, listing, open_file_choice, open_users,
                                   pick_files, start_setup)
from tests.support.resource_ids import IDC_MESSAGE_TEXT, IDC_PROGRESS_BAR, IDC_PROGRESS_NAME, IDOK
from tests.support.setup_format import REC_FILE, record

session = None

BIG_NAME = "big.pdb"
BIG_BYTES = bytes(range(256)) * (4 * 256 * 1024)  # 256 MiB
RUN_SLICE = 0.003    # seconds the installer runs in each cycle
STOP_SLICE = 0.100   # seconds it is stopped


class SlowDisk:
    """Runs `program` in slices of RUN_SLICE s every RUN_SLICE + STOP_SLICE s until ended.
    hold() leaves it stopped, with its windows as last drawn, until go_on()."""

    def __init__(self, program):
        self.group = program.process.pid
        self.program = program
        self.lock = threading.Lock()
        self.ended = False
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _signal(self, number):
        try:
            os.killpg(self.group, number)
        except ProcessLookupError:
            pass

    def _run(self):
        while not self.ended and self.program.running():
            with self.lock:
                if self.ended:
                    break
                self._signal(signal.SIGCONT)
                time.sleep(RUN_SLICE)
                self._signal(signal.SIGSTOP)
            time.sleep(STOP_SLICE)
        self._signal(signal.SIGCONT)

    def hold(self):
        self.lock.acquire()

    def go_on(self):
        self.lock.release()

    def end(self):
        self.ended = True
        self.thread.join(timeout=10)
        self._signal(signal.SIGCONT)


def painted_width(row):
    """How many pixels from the left of `row` (RGB bytes) share the first pixel's colour."""
    pixels = [row[i:i + 3] for i in range(0, len(row) - 2, 3)]
    run = 0
    while run < len(pixels) and pixels[run] == pixels[0]:
        run += 1
    return run, pixels


def bar_at_rest(disk, window, full_width, name):
    """Stops the installer where its bar is drawn as wide as the bar control is, and returns
    that width after saving a picture. Its drawing reaches the screen a little after the
    control changes, so a moment where the two differ is let go and another taken."""
    _, origin, _ = session.geometry(window)
    for _ in range(100):
        disk.hold()
        try:
            left, top, right, bottom = session.rect(window, IDC_PROGRESS_BAR)
            width = right - left
            row = session.screen_rgb(origin[0] + left, origin[1] + (top + bottom) // 2, full_width, 1)
            painted, pixels = painted_width(row)
            if 0 < width < full_width and painted == width:
                check(pixels[0] != pixels[-1], "the bar is drawn in the window's own colour")
                session.window_picture(window, name)
                return width
        finally:
            disk.go_on()
        time.sleep(0.15)
    raise Failure("the bar was never seen drawn as wide as its control")


def start_install(records, names):
    """Starts a setup of `records`, picks every file and presses OK in the users dialog;
    returns (program, the user's directory)."""
    _, (directory,) = install_palm_desktop(["Ann"])
    program, _, _ = start_setup(records)
    pick_files(open_file_choice(names), list(range(len(names))))
    session.click(open_users(["Ann"]), IDOK)
    return program, directory


def check_no_button(window):
    try:
        session.visible(window, IDOK)
    except Failure as error:
        check("no such control" in str(error), str(error))
        return
    raise Failure("the window has a button")


def test_long_extraction_shows_its_window_with_the_bar_moving_forward():
    records = [record(REC_FILE, BIG_NAME, BIG_BYTES), fixture_record("hello-v1.prc")]
    program, directory = start_install(records, [BIG_NAME, "hello-v1.prc"])
    disk = SlowDisk(program)
    try:
        window = session.wait_window("Packwright", IDC_PROGRESS_BAR, 60000)
        check_equal(session.text(window), "Packwright", "caption")
        # Read through a sent message: the window answers while the copy runs.
        check_equal(session.text(window, IDC_PROGRESS_NAME), BIG_NAME, "file being written")
        check_no_button(window)
        outer, _, (client_width, _) = session.geometry(window)
        # Centred as the dialogs are, against a 1024 x 768 work area.
        check_equal((outer[0], outer[1]), ((1024 - (outer[2] - outer[0])) // 2,
                                           (768 - (outer[3] - outer[1])) // 2), "window origin")
        # A full bar keeps the margin of its start on the right as well.
        full_width = client_width - 2 * session.rect(window, IDC_PROGRESS_BAR)[0]
        first = bar_at_rest(disk, window, full_width, "progress-early")
        time.sleep(1.2)
        second = bar_at_rest(disk, window, full_width, "progress-later")
        check(second > first, "the bar did not move forward: %d then %d pixels" % (first, second))
    finally:
        disk.end()
    dialog = session.wait_dialog(60000)
    check(session.gone(window, 0), "the window is still open beside the report")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT),
                "%s (installed)\r\r\nhello-v1.prc (installed)\r\r\n" % BIG_NAME, "installer report")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 1, "exit code")
    check_installed(directory, {BIG_NAME: BIG_BYTES, "hello-v1.prc": fixture_bytes("hello-v1.prc")},
                    "installed")


def test_run_killed_during_its_copy_leaves_nothing_in_the_install_folder():
    program, directory = start_install([record(REC_FILE, BIG_NAME, BIG_BYTES)], [BIG_NAME])
    disk = SlowDisk(program)
    try:
        session.wait_window("Packwright", IDC_PROGRESS_BAR, 60000)
        disk.hold()
        try:
            folder = install_folder(directory)
            check_equal(listing(folder), ["packwright-0.tmp"], "the install folder during the copy")
            program.kill()
        finally:
            disk.go_on()
    finally:
        disk.end()
    # The file goes as Wine ends the killed process's handles: waited for, not slept on.
    deadline = time.monotonic() + 60
    while listing(folder) and time.monotonic() < deadline:
        time.sleep(0.05)
    check_installed(directory, {}, "after the kill")


def test_small_install_never_shows_the_window():
    program, directory = start_install([fixture_record(name) for name in PALM_FILES], list(PALM_FILES))
    check_equal(session.command("wait 1500 %d Packwright" % IDC_PROGRESS_BAR, 1.5), "timeout",
                "the extraction's window of a small install")
    finish_report(program, "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n")
    check_installed(directory, {name: fixture_bytes(name) for name in PALM_FILES}, "installed")
