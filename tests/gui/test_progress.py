"""test_progress.py: the window a long extraction shows. A slow disk is played by running the
installer in short slices (stopped by SIGSTOP most of the time), so that its copy takes
seconds whatever this machine's speed or load; while it is stopped its windows stay as last
drawn, and the pictures and the bar's width are taken then, one slice apart. A small install
runs at full speed and must never show the window."""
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
STOP_SLICE = 0.250   # seconds it is stopped after a slice of RUN_SLICE


class SlowDisk:
    """Stops `program` at once, then runs it in slices of RUN_SLICE s, each followed by a stop
    of STOP_SLICE s for every RUN_SLICE s the slice took, until ended. hold() leaves it
    stopped, with its windows as last drawn, until go_on()."""

    def __init__(self, program):
        self.group = program.process.pid
        self.program = program
        self.lock = threading.Lock()
        self.ended = False
        # Stopped here, not at the end of a first slice that a busy machine may end late.
        self._signal(signal.SIGSTOP)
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
                started = time.time()
                self.step()
                ran = time.time() - started
            # A busy machine wakes this thread late; a longer slice gets a longer stop, so
            # that the installer runs no larger a share of the time than on a quiet machine.
            time.sleep(STOP_SLICE * max(1.0, ran / RUN_SLICE))
        self._signal(signal.SIGCONT)

    def hold(self):
        self.lock.acquire()

    def step(self):
        """Runs the stopped installer for one slice."""
        self._signal(signal.SIGCONT)
        time.sleep(RUN_SLICE)
        self._signal(signal.SIGSTOP)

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


def bar_at_rest(disk, window, full_width, name, wider_than=0, timeout=60):
    """Holds the installer and lets it on one slice at a time until its bar is wider than
    `wider_than` pixels and drawn as wide as the bar control is; returns that width after
    saving a picture. Its drawing reaches the screen a little after the control changes, so a
    moment where the two differ is let go and another taken. One slice between two looks,
    however long a look takes on a busy machine, so that the bar cannot run to its end
    unseen."""
    _, origin, _ = session.geometry(window)
    deadline = time.time() + timeout
    disk.hold()
    try:
        while time.time() < deadline:
            left, top, right, bottom = session.rect(window, IDC_PROGRESS_BAR)
            width = right - left
            row = session.screen_rgb(origin[0] + left, origin[1] + (top + bottom) // 2, full_width, 1)
            painted, pixels = painted_width(row)
            if wider_than < width < full_width and painted == width:
                check(pixels[0] != pixels[-1], "the bar is drawn in the window's own colour")
                session.window_picture(window, name)
                return width
            disk.step()
    finally:
        disk.go_on()
    raise Failure("the bar was never seen drawn wider than %d pixels and as wide as its control" % wider_than)


def start_install(records, names, slow=False):
    """Starts a setup of `records`, picks every file and presses OK in the users dialog;
    returns (program, the user's directory, a SlowDisk or None). With `slow` the slow disk
    starts before OK is pressed, so that no part of the extraction runs at full speed."""
    _, (directory,) = install_palm_desktop(["Ann"])
    # Only the program is kept: the snapshot of the setup's folder holds the setup's bytes,
    # and letting go of a quarter of a GiB holds this process's interpreter for some 25 ms,
    # which, while the slow disk runs, is a slice of that length.
    program = start_setup(records)[0]
    pick_files(open_file_choice(names), list(range(len(names))))
    users = open_users(["Ann"])
    disk = SlowDisk(program) if slow else None
    session.click(users, IDOK)
    return program, directory, disk


def check_no_button(window):
    try:
        session.visible(window, IDOK)
    except Failure as error:
        check("no such control" in str(error), str(error))
        return
    raise Failure("the window has a button")


def test_long_extraction_shows_its_window_with_the_bar_moving_forward():
    records = [record(REC_FILE, BIG_NAME, BIG_BYTES), fixture_record("hello-v1.prc")]
    program, directory, disk = start_install(records, [BIG_NAME, "hello-v1.prc"], slow=True)
    try:
        window = session.wait_window("Packwright", IDC_PROGRESS_BAR, 60000)
        outer, _, (client_width, _) = session.geometry(window)
        # A full bar keeps the margin of its start on the right as well.
        full_width = client_width - 2 * session.rect(window, IDC_PROGRESS_BAR)[0]
        # The first picture at once: on a busy machine each read below may take a slice.
        first = bar_at_rest(disk, window, full_width, "progress-early")
        check_equal(session.text(window), "Packwright", "caption")
        # Read through a sent message: the window answers while the copy runs.
        check_equal(session.text(window, IDC_PROGRESS_NAME), BIG_NAME, "file being written")
        check_no_button(window)
        # Centred as the dialogs are, against a 1024 x 768 work area.
        check_equal((outer[0], outer[1]), ((1024 - (outer[2] - outer[0])) // 2,
                                           (768 - (outer[3] - outer[1])) // 2), "window origin")
        # The bar moves forward: it is seen again past the middle of what was left, so that
        # the two pictures show it moved.
        bar_at_rest(disk, window, full_width, "progress-later", wider_than=(first + full_width) // 2)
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
    program, directory, disk = start_install([record(REC_FILE, BIG_NAME, BIG_BYTES)], [BIG_NAME], slow=True)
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
    program, directory, _ = start_install([fixture_record(name) for name in PALM_FILES], list(PALM_FILES))
    check_equal(session.command("wait 1500 %d Packwright" % IDC_PROGRESS_BAR, 1.5), "timeout",
                "the extraction's window of a small install")
    finish_report(program, "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n")
    check_installed(directory, {name: fixture_bytes(name) for name in PALM_FILES}, "installed")
