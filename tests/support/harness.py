"""harness.py: one Xvfb display, one fresh Wine prefix and one driver.exe (built from
tests/gui/driver_win32.cpp) for a GUI run, and the calls that start packwright.exe and work
its windows through the driver. Every wait has a timeout, so a hung program fails its test
instead of the run. The tests, the demo and the benchmark all run on it."""
import os
import queue
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from tests.support.checks import Failure
from tests.support.resource_ids import IDC_MESSAGE_TEXT

STARTUP_TIMEOUT = 120     # seconds for Xvfb and wineboot together
ANSWER_MARGIN = 10        # seconds the driver may take beyond the wait it was asked for
DEFAULT_WAIT_MS = 15000   # how long a window may take to appear (the first start is slow)
EXIT_TIMEOUT = 15         # seconds a program may take to end after its last dialog closed

def win_path(path):
    """The Windows name of a Linux path: the prefix maps drive Z: to the root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def _unescape(text):
    out = []
    i = 0
    codes = {"r": "\r", "n": "\n", "t": "\t", "\\": "\\"}
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text) and text[i + 1] in codes:
            out.append(codes[text[i + 1]])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def _kill_group(process):
    """Ends a process started in a session of its own, with everything it started."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass


class Program:
    """One run of a Windows program under Wine; Wine's exit status is the program's."""

    def __init__(self, process, name):
        self.process = process
        self.name = name

    def exit_code(self, timeout=EXIT_TIMEOUT):
        """Waits for the program to end and returns its exit code; kills it and fails on timeout."""
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill_group(self.process)
            raise Failure("%s still running after %s s" % (self.name, timeout))

    def running(self):
        return self.process.poll() is None

    def kill(self):
        _kill_group(self.process)


class Session:
    """The display, the prefix, the wineserver and the driver, kept for one test run.

    build_dir holds packwright.exe and driver.exe. screenshot_dir, when given, receives PNGs.
    """

    def __init__(self, build_dir, screenshot_dir=None):
        self.build_dir = os.path.abspath(build_dir)
        self.screenshot_dir = screenshot_dir
        self.packwright = os.path.join(self.build_dir, "packwright.exe")
        self.driver_exe = os.path.join(self.build_dir, "driver.exe")
        for path in (self.packwright, self.driver_exe):
            if not os.path.isfile(path):
                raise Failure("missing %s" % path)
        self.root = tempfile.mkdtemp(prefix="packwright-gui-")
        self.prefix = os.path.join(self.root, "prefix")
        self.xvfb = None
        self.driver = None
        self.answers = None
        self.programs = []
        self.windows = []
        self.env = None
        self.private_display = False

    # --- the run's furniture -------------------------------------------------------------

    def start(self):
        self._start_display()
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": self.prefix,
            "WINEDEBUG": "-all",
            "WINEDLLOVERRIDES": "mscoree=d;mshtml=d",
            "WINEARCH": "win32",
            "DISPLAY": self.display,
            "LC_ALL": "C.UTF-8",
        })
        os.makedirs(self.prefix)
        self._quiet(["wineserver", "-p"], 30)
        self._quiet(["wineboot", "-i"], STARTUP_TIMEOUT)
        # A crash must end the program with its exception code, not wait in a dialog.
        self._quiet(["wine", "reg", "add", r"HKCU\Software\Wine\WineDbg", "/v",
                     "ShowCrashDialog", "/t", "REG_DWORD", "/d", "0", "/f"], 60)
        if self.private_display:
            # Xvfb runs no window manager, so Wine's wait for one to withdraw each closed
            # window times out after 2 s. Unmanaged windows close at once, and Wine then
            # draws their title bars itself.
            self._quiet(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v",
                         "Managed", "/t", "REG_SZ", "/d", "N", "/f"], 60)
        self._start_driver()

    def _start_display(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.time() + 30
        while not number.endswith(b"\n"):
            remaining = deadline - time.time()
            if remaining <= 0 or self.xvfb.poll() is not None:
                os.close(read_end)
                raise Failure("Xvfb did not start")
            ready, _, _ = select.select([read_end], [], [], remaining)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        self.private_display = True

    def _quiet(self, command, timeout):
        result = subprocess.run(command, env=self.env, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, timeout=timeout)
        if result.returncode != 0 and command[0] != "wineboot":
            raise Failure("%s ended with %d" % (" ".join(command), result.returncode))

    def _start_driver(self):
        self.driver = subprocess.Popen(
            ["wine", self.driver_exe], env=self.env, stdin=subprocess.PIPE,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        self.answers = queue.Queue()
        threading.Thread(target=self._read_answers, args=(self.driver.stdout, self.answers),
                         daemon=True).start()

    @staticmethod
    def _read_answers(stream, answers):
        for raw in stream:
            answers.put(raw.decode("cp1252", errors="replace").rstrip("\r\n"))
        answers.put(None)

    def close(self):
        """Ends everything the run started; safe to call more than once."""
        for program in self.programs:
            program.kill()
        self.programs = []
        if self.driver is not None:
            try:
                self.driver.stdin.write(b"quit\n")
                self.driver.stdin.flush()
                self.driver.wait(timeout=5)
            except (OSError, subprocess.TimeoutExpired):
                pass
            _kill_group(self.driver)
            self.driver = None
        if self.env is not None:
            try:
                subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except subprocess.TimeoutExpired:
                pass
        if self.xvfb is not None:
            _kill_group(self.xvfb)
            self.xvfb = None
        shutil.rmtree(self.root, ignore_errors=True)

    def set_dpi(self, dpi):
        """Makes the programs started from now on see a screen of `dpi` dots per inch (96 is
        100 %), as the display settings do: Wine reads the value at each program's start."""
        self._quiet(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                     "/t", "REG_DWORD", "/d", str(dpi), "/f"], 60)

    # --- programs --------------------------------------------------------------------------

    def temp_dir(self, name):
        """A fresh folder for one test, removed with the run."""
        return tempfile.mkdtemp(prefix=name + "-", dir=self.root)

    def copy_program(self, folder, name="packwright.exe"):
        """Copies the bare program into `folder`; returns the copy's path."""
        target = os.path.join(folder, name)
        shutil.copyfile(self.packwright, target)
        return target

    def start_program(self, exe, args=(), cwd=None):
        """Starts `exe` (a Linux path) under Wine with `args` as its command line."""
        process = subprocess.Popen(
            ["wine", exe] + list(args), env=self.env, cwd=cwd or os.path.dirname(exe),
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        program = Program(process, os.path.basename(exe))
        self.programs.append(program)
        return program

    def end_test(self):
        """Kills what a test left running and waits for its windows to go, so that the next
        test cannot find them."""
        for program in self.programs:
            program.kill()
        self.programs = []
        for window in self.windows:
            try:
                self.command("gone 5000 %s" % window, 5)
            except Failure:
                pass
        self.windows = []
        self.command("release")

    # --- the driver ------------------------------------------------------------------------

    def command(self, line, wait_seconds=0):
        """Sends one driver command and returns its answer line; fails on "error ..."."""
        self.send(line)
        return self.receive(line, wait_seconds)

    def send(self, line):
        """Sends one driver command without waiting for its answer, so that something can
        be started while the driver watches for it; `receive` then takes the answer."""
        if self.driver is None or self.driver.poll() is not None:
            raise Failure("the driver is not running")
        self.driver.stdin.write(line.encode("cp1252") + b"\n")
        self.driver.stdin.flush()

    def run_watched(self, exe, args=(), timeout=60):
        """Runs `exe` (a Linux path) with `args` through the driver, which starts it and
        watches its top-level windows from its first instruction to its end (ending it after
        `timeout` seconds). Returns (exit code, windows): the windows as the driver lists
        them, "none" when the program made none. Its current folder is the driver's."""
        words = [win_path(exe)] + list(args)
        line = " ".join('"%s"' % word if " " in word else word for word in words)
        answer = self.command("run %d %s" % (timeout * 1000, line), timeout)
        code, _, windows = answer.partition(" ")
        return int(code), windows

    def receive(self, line, wait_seconds=0):
        """The answer to the command `line` sent last; fails on "error ..."."""
        try:
            answer = self.answers.get(timeout=wait_seconds + ANSWER_MARGIN)
        except queue.Empty:
            # A driver stuck on a hung window is replaced, so later tests still run.
            _kill_group(self.driver)
            self._start_driver()
            raise Failure("driver gave no answer to %r" % line)
        if answer is None:
            raise Failure("the driver ended while answering %r" % line)
        if answer.startswith("error"):
            raise Failure("driver: %s (for %r)" % (answer, line))
        return answer

    def wait_window(self, caption, control_id, timeout_ms=DEFAULT_WAIT_MS):
        """The handle of a visible top-level window `caption` with child `control_id`."""
        answer = self.command("wait %d %d %s" % (timeout_ms, control_id, caption),
                              timeout_ms / 1000)
        if answer == "timeout":
            raise Failure("no window %r with control %d within %d ms"
                               % (caption, control_id, timeout_ms))
        self.windows.append(answer)
        return answer

    def wait_dialog(self, timeout_ms=DEFAULT_WAIT_MS):
        """The program's message dialog (caption "Packwright", its text area)."""
        return self.wait_window("Packwright", IDC_MESSAGE_TEXT, timeout_ms)

    def wait_owned(self, owner, timeout_ms=DEFAULT_WAIT_MS):
        """(handle, caption) of a visible dialog-class window owned by `owner`: a file
        dialog or a message box."""
        answer = self.command("owned %d %s" % (timeout_ms, owner), timeout_ms / 1000)
        if answer == "timeout":
            raise Failure("no dialog owned by %s within %d ms" % (owner, timeout_ms))
        window, _, caption = answer.partition(" ")
        self.windows.append(window)
        return window, _unescape(caption)

    def gone(self, window, timeout_ms=5000):
        return self.command("gone %d %s" % (timeout_ms, window), timeout_ms / 1000) == "gone"

    def text(self, window, control="."):
        return _unescape(self.command("text %s %s" % (window, control)))

    def class_name(self, window, control="."):
        return self.command("class %s %s" % (window, control))

    def visible(self, window, control):
        return self.command("visible %s %s" % (window, control)) == "1"

    def rect(self, window, control):
        """(left, top, right, bottom) of a control in the window's client coordinates."""
        return tuple(int(v) for v in self.command("rect %s %s" % (window, control)).split())

    def geometry(self, window):
        """((left, top, right, bottom) on the screen, (x, y) of the client origin on the
        screen, (width, height) of the client area)."""
        v = [int(n) for n in self.command("geom %s" % window).split()]
        return tuple(v[0:4]), tuple(v[4:6]), tuple(v[6:8])

    def focus(self, window):
        answer = self.command("focus %s" % window)
        return None if answer == "none" else int(answer)

    def click(self, window, control):
        self.command("click %s %s" % (window, control))

    def set_text(self, window, control, text):
        self.command("settext %s %s %s" % (window, control, text))

    def close_box(self, window):
        self.command("close %s" % window)

    def key(self, window, name):
        self.command("key %s %s" % (window, name))

    def items(self, window, control):
        answer = self.command("items %s %s" % (window, control))
        return answer.split("\t") if answer else []

    def selected(self, window, control):
        return [int(v) for v in self.command("selected %s %s" % (window, control)).split()]

    def select(self, window, control, *indices):
        self.command("select %s %s %s" % (window, control, " ".join(str(i) for i in indices)))

    def double_click(self, window, control, index):
        self.command("dblclick %s %s %d" % (window, control, index))

    def current_folder(self, window):
        """The current folder (Windows path) of the program that owns `window`."""
        return _unescape(self.command("cwd %s" % window))

    def hold(self, path):
        """Keeps `path` (a Linux path) open in the driver, denying others writing."""
        self.command("hold %s" % win_path(path))

    def release(self):
        self.command("release")

    # --- pictures --------------------------------------------------------------------------

    def screen_rgb(self, left, top, width, height):
        """The display's pixels in that rectangle as bytes, red, green and blue for each,
        rows top first."""
        return subprocess.run(["import", "-window", "root", "-display", self.display, "-crop",
                               "%dx%d+%d+%d" % (width, height, left, top), "-depth", "8", "rgb:-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30,
                              check=True).stdout

    def window_picture(self, window, name):
        """Saves `window` as it is now, with its frame, as <screenshot_dir>/<name>.png, when
        screenshots are on."""
        if not self.screenshot_dir:
            return None
        os.makedirs(self.screenshot_dir, exist_ok=True)
        target = os.path.join(self.screenshot_dir, name + ".png")
        (left, top, right, bottom), _, _ = self.geometry(window)
        subprocess.run(["import", "-window", "root", "-display", self.display, "-crop",
                        "%dx%d+%d+%d" % (right - left, bottom - top, left, top), target],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=True)
        return target

    def screenshot(self, name):
        """Saves the whole display as <screenshot_dir>/<name>.png, when screenshots are on."""
        if not self.screenshot_dir:
            return None
        os.makedirs(self.screenshot_dir, exist_ok=True)
        target = os.path.join(self.screenshot_dir, name + ".png")
        # A dialog may still be painting when it is found: the picture is taken once two looks
        # at the display a tenth of a second apart agree, however busy the machine is.
        deadline = time.time() + 30
        before, now = None, self._display_rgb()
        while now != before and time.time() < deadline:
            time.sleep(0.1)
            before, now = now, self._display_rgb()
        subprocess.run(["import", "-window", "root", "-display", self.display, target],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30,
                       check=True)
        return target

    def _display_rgb(self):
        return subprocess.run(["import", "-window", "root", "-display", self.display, "-depth", "8", "rgb:-"],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=30,
                              check=True).stdout

