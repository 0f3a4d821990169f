#!/usr/bin/env python3
"""bench.py: the benchmark that tools/bench.sh runs. In one Wine prefix and one Xvfb display
it times, each command alternating with its baseline:

  - start-up: a bare message-box program, the builder and the installer, from the start of
    `wine` to the first window;
  - compile: `packwright.exe -c setup.exe commands.txt` from the start of `wine` to its
    report window, against `cat` of the same files onto a copy of the program;
  - extraction: from the press of OK in the Users dialog to the report window, against `cp`
    of the same files;
  - the native tool's compile and extract against `cat` and `cp`, when the tool is built;
  - the floor: a bare ReadFile/WriteFile copy of the same files followed by a message box
    (tools/bench/copy_floor_win32.cpp), the least any Windows program under Wine takes for
    a compile (start to window) or an extraction (the copy alone);
  - the records' CRC-32 under Wine, by the speed check built as the program is.

Windows are watched by the GUI test driver, which takes its timestamps itself from the
host's real-time clock. Peak memory is GNU time's maximum resident set size. Every run is
checked (its report, its exit code, the bytes it wrote), so a figure never comes from a run
that failed. Inputs are random bytes from a fixed seed, made in a temporary folder that is
removed afterwards. Python 3 standard library only."""
import argparse
import hashlib
import os
import platform
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "gui"))
import harness  # noqa: E402
from harness import HarnessError, win_path  # noqa: E402

STUB_LENGTH = 102400
HEADER_SIZE = 272
SEED = 20240917
KIB = 1024
MIB = 1024 * KIB
GNU_TIME = "/usr/bin/time"

WINDOW_TIMEOUT_MS = 180000   # a 500 MiB compile under a loaded machine still fits
REPORT_CAPTION = "Packwright"
REPORT_TEXT_ID = 1003
CHOICE_CAPTION = "Packwright - Select files to be installed."
FILE_LIST_ID = 1002
USERS_CAPTION = "Users"
USER_LIST_ID = 1001
MSGBOX_CAPTION = "Packwright bench"
MESSAGE_BOX_TEXT_ID = 0xFFFF
IDOK, IDCANCEL = 1, 2
SUCCESS_LINE = "Success : Command file processed"

# The markers between which the generated part of docs/benchmarks.md is replaced; the text
# around them is kept, so notes written by hand survive a new run.
BEGIN_MARK = "<!-- bench.py: generated from here -->"
END_MARK = "<!-- bench.py: generated up to here -->"


class InputSet:
    """`count` files of random bytes, each between `smallest` and `largest` bytes."""

    def __init__(self, key, title, count, smallest, largest):
        self.key, self.title, self.count = key, title, count
        self.smallest, self.largest = smallest, largest
        self.paths = []
        self.digests = []

    def make(self, folder):
        """Writes the files into `folder`/key; the same seed gives the same bytes."""
        rng = random.Random("%d-%s" % (SEED, self.key))
        sizes = [rng.randint(self.smallest, self.largest) for _ in range(self.count)]
        base = os.path.join(folder, self.key)
        os.makedirs(base)
        for index, size in enumerate(sizes):
            path = os.path.join(base, "%s%03d.prc" % (self.key, index))
            digest = hashlib.sha256()
            with open(path, "wb") as f:
                left = size
                while left:
                    chunk = rng.randbytes(min(left, MIB))
                    digest.update(chunk)
                    f.write(chunk)
                    left -= len(chunk)
            self.paths.append(path)
            self.digests.append(digest.digest())

    def names(self):
        return [os.path.basename(p) for p in self.paths]

    def sizes(self):
        return [os.path.getsize(p) for p in self.paths]

    def total(self):
        return sum(self.sizes())


FULL_SETS = [
    InputSet("tiny", "1 file of 4 KiB", 1, 4 * KIB, 4 * KIB),
    InputSet("small", "100 files of 4–64 KiB", 100, 4 * KIB, 64 * KIB),
    InputSet("medium", "20 files of 10 MiB", 20, 10 * MIB, 10 * MIB),
    InputSet("large", "1 file of 500 MiB", 1, 500 * MIB, 500 * MIB),
]
SMOKE_SETS = [
    InputSet("tiny", "1 file of 4 KiB", 1, 4 * KIB, 4 * KIB),
    InputSet("few", "3 files of 1–8 KiB", 3, 1 * KIB, 8 * KIB),
]


class Figures:
    """The samples of one measured row: seconds, and peak memory in KiB where known."""

    def __init__(self, title):
        self.title = title
        self.seconds = []
        self.peaks = []

    def add(self, seconds, peak=None):
        self.seconds.append(seconds)
        if peak is not None:
            self.peaks.append(peak)

    def median(self):
        return statistics.median(self.seconds) if self.seconds else None

    def peak(self):
        return statistics.median(self.peaks) if self.peaks else None


def digest_of(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(MIB), b""):
            digest.update(chunk)
    return digest.digest()


def check(condition, message):
    if not condition:
        raise HarnessError(message)


def progress(text):
    print(text, file=sys.stderr, flush=True)


class Bench:
    """One benchmark run over a started harness session."""

    def __init__(self, session, runs, native):
        self.session = session
        self.runs = runs
        self.native = native
        self.work = session.temp_dir("bench")
        self.inputs = os.path.join(self.work, "inputs")
        os.makedirs(self.inputs)
        self.program = os.path.join(self.work, "packwright.exe")
        shutil.copyfile(session.packwright, self.program)
        self.msgbox = os.path.join(session.build_dir, "tools", "bench", "msgbox.exe")
        self.copy_floor = os.path.join(session.build_dir, "tools", "bench", "copy_floor.exe")
        for path in (self.msgbox, self.copy_floor):
            check(os.path.isfile(path), "missing %s" % path)
        self.crc_rates = None
        self.memory_file = os.path.join(self.work, "peak.txt")
        self.rows = {}
        self.setups = {}

    def row(self, section, title):
        return self.rows.setdefault((section, title), Figures(title))

    # --- running things --------------------------------------------------------------------

    def _timed_command(self, command):
        return [GNU_TIME, "-f", "%M", "-o", self.memory_file] + command

    def _peak(self):
        with open(self.memory_file) as f:
            lines = [line for line in f.read().split() if line.isdigit()]
        check(lines, "GNU time wrote no peak memory")
        return int(lines[-1])

    def start_wine(self, exe, args, cwd, output=False):
        """Starts `exe` under Wine through GNU time; returns (program, start time). With
        `output`, its standard output is kept for `finish` to return."""
        started = time.time()
        process = subprocess.Popen(
            self._timed_command(["wine", exe] + list(args)), env=self.session.env, cwd=cwd,
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE if output else subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        program = harness.Program(process, os.path.basename(exe))
        self.session.programs.append(program)
        return program, started

    def start_and_time_window(self, exe, args, cwd, caption, control_id, output=False):
        """Starts `exe` while the driver watches for its window; returns (program, window,
        seconds from the start of wine to the window)."""
        self.session.command("clock")  # the driver is idle and answering
        line = "appear %d %d %s" % (WINDOW_TIMEOUT_MS, control_id, caption)
        self.session.send(line)
        time.sleep(0.01)  # let the driver take the command before the clock starts
        program, started = self.start_wine(exe, args, cwd, output)
        answer = self.session.receive(line, WINDOW_TIMEOUT_MS / 1000)
        if answer == "timeout":
            program.kill()
            raise HarnessError("no window %r from %s" % (caption, os.path.basename(exe)))
        window, seen = answer.split()
        return program, window, int(seen) / 1e6 - started

    def finish(self, program, window, expected_code):
        """Waits for the program's end; checks its exit code; returns its peak memory, or
        (peak memory, standard output) when it was started with `output`."""
        output = program.process.stdout.read() if program.process.stdout else None
        code = program.exit_code(60)
        self.session.programs.remove(program)
        check(code == expected_code, "%s ended with %d, not %d" % (program.name, code, expected_code))
        if window:
            self.session.gone(window)
        if output is None:
            return self._peak()
        return self._peak(), output.decode(errors="replace")

    def run_baseline(self, command, stdout=None):
        """Runs a host command through GNU time; returns (seconds, peak memory in KiB)."""
        started = time.time()
        result = subprocess.run(self._timed_command(command), stdout=stdout,
                                stderr=subprocess.PIPE, timeout=600)
        seconds = time.time() - started
        check(result.returncode == 0, "%s failed: %s" % (command[0], result.stderr.decode(errors="replace")))
        return seconds, self._peak()

    @staticmethod
    def settle():
        """Writes out what earlier runs left dirty, so that every run starts alike. Every
        command's output is removed once checked, before the next command's settle: a copy
        run next to another one's fresh 500 MiB output was seen to take twice its time."""
        os.sync()

    # --- start-up ----------------------------------------------------------------------------

    def startup_round(self, record, installer_setup, installer_count):
        cases = [
            ("bare message-box program", self.msgbox, MSGBOX_CAPTION, MESSAGE_BOX_TEXT_ID, IDOK, 0),
            ("packwright.exe as the builder", self.program, REPORT_CAPTION, REPORT_TEXT_ID, IDOK, 0),
        ]
        if installer_setup:
            cases.append(("setup of %s to its file choice" % installer_count, installer_setup,
                          CHOICE_CAPTION, FILE_LIST_ID, IDCANCEL, 0))
        for title, exe, caption, control_id, button, code in cases:
            self.settle()
            program, window, seconds = self.start_and_time_window(
                exe, [], os.path.dirname(exe), caption, control_id)
            self.session.click(window, button)
            peak = self.finish(program, window, code)
            if record:
                self.row("startup", title).add(seconds, peak)

    def msgbox_round(self, row, title, record):
        """One start of the bare message-box program, to its box."""
        self.settle()
        program, window, seconds = self.start_and_time_window(
            self.msgbox, [], os.path.dirname(self.msgbox), MSGBOX_CAPTION, MESSAGE_BOX_TEXT_ID)
        self.session.click(window, IDOK)
        peak = self.finish(program, window, 0)
        if record:
            self.row(row, title).add(seconds, peak)

    # --- compile -----------------------------------------------------------------------------

    def write_commands(self, inputs, windows_names):
        path = os.path.join(self.work, "commands-%s%s.txt" % (inputs.key, "" if windows_names else "-native"))
        names = [win_path(p) if windows_names else p for p in inputs.paths]
        with open(path, "w", newline="\r\n" if windows_names else "\n") as f:
            f.write("~ADD\n" + "".join(name + "\n" for name in names))
        return path

    def check_setup(self, path, inputs, whole):
        """The setup is the program and one record per input; `whole` also compares bytes."""
        expected = STUB_LENGTH + sum(HEADER_SIZE + size for size in inputs.sizes())
        check(os.path.getsize(path) == expected, "%s is %d bytes, not %d"
              % (os.path.basename(path), os.path.getsize(path), expected))
        if not whole:
            return
        with open(path, "rb") as f:
            check(f.read(STUB_LENGTH) == open(self.program, "rb").read(),
                  "the setup does not start with the program")
            for name, size, digest in zip(inputs.names(), inputs.sizes(), inputs.digests):
                header = f.read(HEADER_SIZE)
                check(header[:256].split(b"\0", 1)[0] == name.encode(), "record name for %s" % name)
                check(int.from_bytes(header[256:260], "little") == size, "record length for %s" % name)
                data = hashlib.sha256()
                left = size
                while left:
                    chunk = f.read(min(left, MIB))
                    check(chunk, "setup ends inside %s" % name)
                    data.update(chunk)
                    left -= len(chunk)
                check(data.digest() == digest, "record data of %s differs from the file" % name)

    def compile_round(self, inputs, commands, record, verify):
        folder = os.path.join(self.work, "compile")
        os.makedirs(folder, exist_ok=True)
        setup = os.path.join(folder, "setup.exe")
        shutil.copyfile(self.program, setup)
        self.settle()
        program, window, seconds = self.start_and_time_window(
            self.program, ["-c", win_path(setup), win_path(commands)], self.work,
            REPORT_CAPTION, REPORT_TEXT_ID)
        report = self.session.text(window, REPORT_TEXT_ID)
        self.session.click(window, IDOK)
        peak = self.finish(program, window, 1)
        expected = "".join("%s (added)\r\r\n" % n for n in inputs.names()) + SUCCESS_LINE + "\r\r\n"
        check(report == expected, "compile report: %r" % report[-300:])
        self.check_setup(setup, inputs, verify)
        if record:
            self.row("compile", inputs.title).add(seconds, peak)
        return setup

    def cat_round(self, inputs, row, record):
        target = os.path.join(self.work, "cat-setup.exe")
        shutil.copyfile(self.program, target)
        self.settle()
        with open(target, "ab") as out:
            seconds, peak = self.run_baseline(["cat"] + inputs.paths, stdout=out)
        check(os.path.getsize(target) == STUB_LENGTH + inputs.total(), "cat wrote a short file")
        os.remove(target)
        if record:
            self.row(row, inputs.title).add(seconds, peak)

    def write_list(self, inputs):
        """The inputs' Windows paths, one a line, for the floor program."""
        path = os.path.join(self.work, "list-%s.txt" % inputs.key)
        with open(path, "w", newline="\r\n") as f:
            f.write("".join(win_path(p) + "\n" for p in inputs.paths))
        return path

    def run_floor(self, mode, target, listing):
        """One run of the floor program; returns (seconds from start to its window, seconds
        of its copy alone, peak memory)."""
        program, window, seconds = self.start_and_time_window(
            self.copy_floor, [mode, win_path(target), win_path(listing)], self.work,
            MSGBOX_CAPTION, MESSAGE_BOX_TEXT_ID, output=True)
        self.session.click(window, IDOK)
        peak, output = self.finish(program, window, 0)
        words = output.split()
        check(len(words) == 2 and words[0] == "copy", "copy_floor said %r" % output)
        return seconds, float(words[1]), peak

    def floor_compile_round(self, inputs, listing, record):
        target = os.path.join(self.work, "floor-setup.exe")
        shutil.copyfile(self.program, target)
        self.settle()
        seconds, _, peak = self.run_floor("append", target, listing)
        check(os.path.getsize(target) == STUB_LENGTH + inputs.total(), "the floor wrote a short file")
        os.remove(target)
        if record:
            self.row("floor compile", inputs.title).add(seconds, peak)

    def floor_extract_round(self, inputs, listing, record):
        target = os.path.join(self.work, "floor-target")
        self.empty_folder(target)
        self.settle()
        _, seconds, peak = self.run_floor("into", target, listing)
        self.check_copies(target, inputs, False)
        shutil.rmtree(target)
        if record:
            self.row("floor extract", inputs.title).add(seconds, peak)

    def measure_compile(self, inputs):
        commands = self.write_commands(inputs, True)
        listing = self.write_list(inputs)
        setup = None
        for run in range(self.runs + 1):
            record = run > 0  # the first round warms the prefix and the caches
            progress("  compile %s, run %d" % (inputs.key, run))
            self.cat_round(inputs, "cat", record)
            self.floor_compile_round(inputs, listing, record)
            # The baseline of the small files' goal, started beside the compiles it judges.
            self.msgbox_round("compile msgbox", inputs.title, record)
            setup = self.compile_round(inputs, commands, record, verify=run == 0)
            if run < self.runs:  # the last one is the extraction's input
                os.remove(setup)
        kept = os.path.join(self.work, "setup-%s.exe" % inputs.key)
        os.replace(setup, kept)
        self.setups[inputs.key] = kept

    # --- extraction ----------------------------------------------------------------------------

    def install_palm_desktop(self):
        self.user_dir = os.path.join(self.work, "palm-user")
        result = subprocess.run(
            ["sh", os.path.join(REPO, "tools", "install_palm_desktop.sh"), self.session.prefix,
             os.path.join(self.session.build_dir, "tools", "instaide", "InstAide.dll"),
             "Bench=%s" % self.user_dir],
            env=self.session.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        check(result.returncode == 0, "install_palm_desktop.sh: %s" % result.stdout.decode(errors="replace"))
        self.install_dir = os.path.join(self.user_dir, "install")

    @staticmethod
    def empty_folder(folder):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)

    def check_copies(self, folder, inputs, whole):
        check(sorted(os.listdir(folder)) == sorted(inputs.names()), "files in %s" % folder)
        for name, size, digest in zip(inputs.names(), inputs.sizes(), inputs.digests):
            path = os.path.join(folder, name)
            check(os.path.getsize(path) == size, "%s has %d bytes, not %d" % (name, os.path.getsize(path), size))
            if whole:
                check(digest_of(path) == digest, "%s differs from its input" % name)

    def extract_round(self, inputs, record, verify):
        setup = self.setups[inputs.key]
        self.empty_folder(self.install_dir)
        self.settle()
        program, _ = self.start_wine(setup, [], os.path.dirname(setup))
        choice = self.session.wait_window(CHOICE_CAPTION, FILE_LIST_ID, 60000)
        self.session.select(choice, FILE_LIST_ID, *range(inputs.count))
        self.session.click(choice, IDOK)
        check(self.session.gone(choice), "the file choice stayed open")
        users = self.session.wait_window(USERS_CAPTION, USER_LIST_ID, 60000)
        check(self.session.items(users, USER_LIST_ID) == ["Bench"], "users offered")
        line = "press %d %s %d %d %s" % (WINDOW_TIMEOUT_MS, users, IDOK, REPORT_TEXT_ID, REPORT_CAPTION)
        answer = self.session.command(line, WINDOW_TIMEOUT_MS / 1000)
        check(answer != "timeout", "no report after OK in the Users dialog")
        window, pressed, seen = answer.split()
        report = self.session.text(window, REPORT_TEXT_ID)
        self.session.click(window, IDOK)
        peak = self.finish(program, window, 1)
        expected = "".join("%s (installed)\r\r\n" % n for n in inputs.names())
        check(report == expected, "installer report: %r" % report[-300:])
        self.check_copies(self.install_dir, inputs, verify)
        self.empty_folder(self.install_dir)
        if record:
            self.row("extract", inputs.title).add((int(seen) - int(pressed)) / 1e6, peak)

    def cp_round(self, inputs, row, record):
        target = os.path.join(self.work, "cp-target")
        self.empty_folder(target)
        self.settle()
        seconds, peak = self.run_baseline(["cp"] + inputs.paths + [target])
        self.check_copies(target, inputs, False)
        shutil.rmtree(target)
        if record:
            self.row(row, inputs.title).add(seconds, peak)

    def measure_extract(self, inputs):
        listing = self.write_list(inputs)
        for run in range(self.runs + 1):
            record = run > 0
            progress("  extract %s, run %d" % (inputs.key, run))
            self.extract_round(inputs, record, verify=run == 0)
            self.cp_round(inputs, "cp", record)
            self.floor_extract_round(inputs, listing, record)
        self.empty_folder(self.install_dir)

    # --- the checksum ----------------------------------------------------------------------------

    def measure_crc(self):
        """Runs the CRC-32 speed check (built as the program is) under Wine; keeps its two
        rates, folded and by tables, in GB/s."""
        exe = os.path.join(self.session.build_dir, "crc32_speed.exe")
        check(os.path.isfile(exe), "missing %s" % exe)
        result = subprocess.run(["wine", exe], env=self.session.env, cwd=self.work,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=300)
        text = result.stdout.decode(errors="replace")
        found = re.search(r"runs at ([0-9.]+) GB/s.*table only: ([0-9.]+) GB/s", text)
        check(found, "the CRC-32 speed check said %r" % text[-300:])
        self.crc_rates = (float(found.group(1)), float(found.group(2)))

    # --- the native tool -------------------------------------------------------------------------

    def native_compile_round(self, inputs, commands, record, verify):
        setup = os.path.join(self.work, "native-setup.exe")
        shutil.copyfile(self.program, setup)
        self.settle()
        seconds, peak = self.run_baseline([self.native, "compile", setup, commands],
                                          stdout=subprocess.DEVNULL)
        self.check_setup(setup, inputs, verify)
        os.remove(setup)
        if record:
            self.row("native compile", inputs.title).add(seconds, peak)

    def native_extract_round(self, inputs, record, verify):
        target = os.path.join(self.work, "native-target")
        self.empty_folder(target)
        self.settle()
        seconds, peak = self.run_baseline([self.native, "extract", self.setups[inputs.key], target],
                                          stdout=subprocess.DEVNULL)
        self.check_copies(target, inputs, verify)
        shutil.rmtree(target)
        if record:
            self.row("native extract", inputs.title).add(seconds, peak)

    def measure_native(self, inputs):
        commands = self.write_commands(inputs, False)
        for run in range(self.runs + 1):
            record = run > 0
            progress("  native %s, run %d" % (inputs.key, run))
            self.native_compile_round(inputs, commands, record, verify=run == 0)
            self.cat_round(inputs, "native cat", record)
            self.native_extract_round(inputs, record, verify=run == 0)
            self.cp_round(inputs, "native cp", record)


# --- the report --------------------------------------------------------------------------------

def seconds_text(value):
    return "–" if value is None else "%.3f s" % value


def spread(figures):
    if not figures or not figures.seconds:
        return "–", "–", "–"
    return (seconds_text(figures.median()), seconds_text(min(figures.seconds)),
            seconds_text(max(figures.seconds)))


def ratio(a, b):
    if a is None or b is None or b <= 0:
        return None
    return a / b


def ratio_text(value):
    return "–" if value is None else "%.2f×" % value


def peak_text(figures):
    peak = figures.peak() if figures else None
    return "–" if peak is None else "%.1f MiB" % (peak / 1024)


def command_output(command):
    try:
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        return result.stdout.decode(errors="replace").strip().splitlines()[0]
    except (OSError, subprocess.SubprocessError, IndexError):
        return "unknown"


def package_version(package):
    """The installed Debian version of `package`, for tools that do not tell their own."""
    version = command_output(["dpkg-query", "-W", "-f", "${Version}", package])
    return "%s %s" % (package, version)


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def machine_lines(load_before, load_after, runs):
    commit = command_output(["git", "-C", REPO, "rev-parse", "--short", "HEAD"])
    # The figures' own file does not count as a change to what was measured.
    dirty = subprocess.run(["git", "-C", REPO, "status", "--porcelain", "--untracked-files=no",
                            "--", ".", ":!docs/benchmarks.md"],
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout.strip()
    return [
        "Run of %s on %s, commit %s%s; each figure from %d runs after one warm-up run, "
        "alternating each command with its baseline." % (
            "tools/bench.sh", time.strftime("%Y-%m-%d %H:%M %Z"), commit,
            " with uncommitted changes" if dirty else "", runs),
        "",
        "| | |",
        "|---|---|",
        "| cores | %d (%s) |" % (os.cpu_count() or 0, cpu_model()),
        "| system | %s %s |" % (platform.system(), platform.release()),
        "| load average (1 min) before, after | %.2f, %.2f |" % (load_before, load_after),
        "| Wine | %s |" % command_output(["wine", "--version"]),
        "| compiler | %s |" % command_output(["i686-w64-mingw32-g++-posix", "--version"]),
        "| cat, cp | %s |" % command_output(["cat", "--version"]),
        "| GNU time | %s |" % package_version("time"),
        "| Python | %s |" % platform.python_version(),
    ]


def table(header, rows):
    lines = ["| " + " | ".join(header) + " |", "|" + "---|" * len(header)]
    lines += ["| " + " | ".join(row) + " |" for row in rows]
    return lines


def median_of(figures):
    return figures.median() if figures else None


def comparison_table(bench, sets, section, baseline, what, base_name, floor=None, beside=None):
    """One row per input: the command's figures, the baseline's and their ratio; with
    `floor`, the floor program's median and its own ratio to the baseline as well; with
    `beside` (section, heading), that section's median and the command's ratio to it."""
    rows = []
    for inputs in sets:
        mine = bench.rows.get((section, inputs.title))
        base = bench.rows.get((baseline, inputs.title))
        if not mine:
            continue
        row = [inputs.title, *spread(mine), *spread(base),
               ratio_text(ratio(mine.median(), median_of(base)))]
        if floor:
            lowest = bench.rows.get((floor, inputs.title))
            row += [seconds_text(median_of(lowest)),
                    ratio_text(ratio(median_of(lowest), median_of(base)))]
        if beside:
            other = median_of(bench.rows.get((beside[0], inputs.title)))
            row += [seconds_text(other), ratio_text(ratio(mine.median(), other))]
        rows.append(row + [peak_text(mine), peak_text(base)])
    header = ["input", what + " median", "min", "max", base_name + " median", "min", "max", "ratio"]
    if floor:
        header += ["floor median", "floor ratio"]
    if beside:
        header += [beside[1] + " median", "ratio to it"]
    return table(header + ["peak memory", base_name + " peak memory"], rows)


def goal_rows(bench):
    """(what, goal, measured, floor, met) for the goals, from the full run's figures. The
    floor is the copy_floor program's figure on the same terms, where there is one."""
    def median(section, title):
        return median_of(bench.rows.get((section, title)))

    def peak(section, title):
        figures = bench.rows.get((section, title))
        return figures.peak() if figures else None

    msgbox = median("startup", "bare message-box program")
    large, medium, small = "1 file of 500 MiB", "20 files of 10 MiB", "100 files of 4–64 KiB"
    goals = [
        ("compile 1 × 500 MiB under Wine, to `cat`", 1.3,
         ratio(median("compile", large), median("cat", large)),
         ratio(median("floor compile", large), median("cat", large))),
        ("compile 20 × 10 MiB under Wine, to `cat`", 1.4,
         ratio(median("compile", medium), median("cat", medium)),
         ratio(median("floor compile", medium), median("cat", medium))),
        ("compile 100 small files under Wine, to the message-box program's start", 1.5,
         ratio(median("compile", small), median("compile msgbox", small)),
         ratio(median("floor compile", small), median("compile msgbox", small))),
        ("extract 1 × 500 MiB under Wine (Users OK to report), to `cp`", 1.3,
         ratio(median("extract", large), median("cp", large)),
         ratio(median("floor extract", large), median("cp", large))),
        ("native compile 1 × 500 MiB, to `cat`", 1.1,
         ratio(median("native compile", large), median("native cat", large)), None),
        ("time to first dialog (builder), to the message-box program", 1.1,
         ratio(median("startup", "packwright.exe as the builder"), msgbox), None),
        ("time to first dialog (installer's file choice), to the message-box program", 1.1,
         ratio(median("startup", "setup of %s to its file choice" % small), msgbox), None),
    ]
    rows = []
    for what, goal, measured, floor in goals:
        met = "–" if measured is None else ("yes" if measured <= goal else "no")
        rows.append([what, "≤ %.1f×" % goal, ratio_text(measured), ratio_text(floor), met])
    for section in ("compile", "extract"):
        big, small = peak(section, "1 file of 500 MiB"), peak(section, "1 file of 4 KiB")
        more = None if big is None or small is None else (big - small) / 1024
        rows.append(["peak memory of a 500 MiB %s against a 4 KiB one" % ("add" if section == "compile" else "extraction"),
                     "≤ 4 MiB more", "–" if more is None else "%+.1f MiB" % more, "–",
                     "–" if more is None else ("yes" if more <= 4 else "no")])
    return rows


def report_lines(bench, sets, load_before, load_after, native_note, full):
    lines = machine_lines(load_before, load_after, bench.runs) + [""]
    lines += ["### Time to the first window", "",
              "From the start of `wine` to the window being visible, as the driver sees it "
              "(polled every millisecond).", ""]
    msgbox = bench.rows.get(("startup", "bare message-box program"))
    rows = []
    for (section, title), figures in bench.rows.items():
        if section == "startup":
            rows.append([title, *spread(figures),
                         ratio_text(ratio(figures.median(), msgbox.median() if msgbox else None)),
                         peak_text(figures)])
    lines += table(["program", "median", "min", "max", "ratio to the message-box program",
                    "peak memory"], rows) + [""]
    lines += ["### Compile under Wine against `cat`", "",
              "`wine packwright.exe -c setup.exe commands.txt` from its start to its report "
              "window, against `cat` of the same files onto a copy of the program.", ""]
    lines += ["The floor is `copy_floor.exe append`: the same bytes copied onto a copy of the "
              "program with ReadFile and WriteFile, then a message box, timed the same way.", ""]
    lines += ["The message box is the bare message-box program, started in the same rounds.", ""]
    lines += comparison_table(bench, sets, "compile", "cat", "packwright -c", "cat",
                              "floor compile", ("compile msgbox", "message box")) + [""]
    lines += ["### Extraction under Wine against `cp`", "",
              "From the press of OK in the Users dialog to the installer's report, every file "
              "picked, against `cp` of the same files into an empty folder. The floor is "
              "`copy_floor.exe into`: the same files copied with ReadFile and WriteFile, timed "
              "inside the program around the copy alone.", ""]
    lines += comparison_table(bench, sets, "extract", "cp", "extract", "cp", "floor extract") + [""]
    lines += ["### The native tool", ""]
    if native_note:
        lines += [native_note, ""]
    else:
        lines += ["`packwright compile` and `packwright extract`, against `cat` and `cp`.", ""]
        lines += comparison_table(bench, sets, "native compile", "native cat", "compile", "cat") + [""]
        lines += comparison_table(bench, sets, "native extract", "native cp", "extract", "cp") + [""]
    lines += ["### The records' CRC-32", ""]
    if bench.crc_rates:
        lines += ["`tests/speed/crc32_speed.cpp` built as the program is and run under Wine: "
                  "%.2f GB/s (%.2f GB/s through the tables alone, where the processor cannot "
                  "fold)." % bench.crc_rates, ""]
    else:
        lines += ["Not measured.", ""]
    if full:
        lines += ["### Goals", "",
                  "The floor column gives the floor program's figure on the same terms: what a "
                  "bare copy under Wine reaches at best.", ""]
        lines += table(["what", "goal", "measured", "floor", "met"], goal_rows(bench)) + [""]
    return lines


def write_report(path, lines):
    """Replaces the generated part of `path` (or writes the file), keeping the rest."""
    generated = "\n".join([BEGIN_MARK, ""] + lines + [END_MARK]) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            old = f.read()
    except FileNotFoundError:
        old = "# Benchmarks\n\n" + BEGIN_MARK + "\n" + END_MARK + "\n"
    if BEGIN_MARK in old and END_MARK in old:
        head = old[:old.index(BEGIN_MARK)]
        tail = old[old.index(END_MARK) + len(END_MARK):].lstrip("\n")
        text = head + generated + ("\n" + tail if tail else "")
    else:
        text = old.rstrip("\n") + "\n\n" + generated
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


# --- the run ---------------------------------------------------------------------------------------

def find_native(given):
    if given:
        return given if os.path.isfile(given) and os.access(given, os.X_OK) else None
    for candidate in ("build/bench-native/cli/packwright", "build/host/cli/packwright"):
        path = os.path.join(REPO, candidate)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            return path
    return None


def run_steps(bench, sets, outcomes, native, with_startup):
    """Runs every measurement; records each step as (name, error or None)."""
    def step(name, action):
        progress(name)
        try:
            action()
            outcomes.append((name, None))
            return True
        except (HarnessError, OSError, subprocess.SubprocessError) as error:
            outcomes.append((name, str(error)))
            return False

    step("install the stand-in Palm Desktop", bench.install_palm_desktop)
    step("CRC-32 speed under Wine", bench.measure_crc)
    for inputs in sets:
        if not step("make %s" % inputs.title, lambda: inputs.make(bench.inputs)):
            continue
        if step("compile %s" % inputs.title, lambda: bench.measure_compile(inputs)):
            step("extract %s" % inputs.title, lambda: bench.measure_extract(inputs))
            if native:
                step("native %s" % inputs.title, lambda: bench.measure_native(inputs))
        # The big inputs and their setup go as soon as they are measured; the small setups
        # stay for the start-up rounds.
        if inputs.total() > 64 * MIB:
            shutil.rmtree(os.path.join(bench.inputs, inputs.key), ignore_errors=True)
            setup = bench.setups.pop(inputs.key, None)
            if setup:
                os.remove(setup)
    most = max((s for s in sets if s.key in bench.setups), key=lambda s: s.count, default=None)

    def startup():
        for run in range(bench.runs + 1):
            progress("  start-up, run %d" % run)
            bench.startup_round(run > 0, bench.setups.get(most.key) if most else None,
                                most.title if most else "")
    if with_startup:
        step("start-up", startup)


def main():
    parser = argparse.ArgumentParser(description="Times packwright against cat, cp and a bare "
                                     "message-box program, under Wine and natively.")
    parser.add_argument("--build", default=os.path.join(REPO, "build", "windows"),
                        help="windows build folder (packwright.exe, driver.exe, the stand-in "
                        "InstAide.dll, tools/bench/msgbox.exe)")
    parser.add_argument("--runs", type=int, default=5, help="timed runs per figure (default 5)")
    parser.add_argument("--smoke", action="store_true",
                        help="tiny inputs and two runs, to show that the benchmark works")
    parser.add_argument("--native", help="the native packwright tool (default: build/bench-native/"
                        "cli/packwright, else build/host/cli/packwright, when built)")
    parser.add_argument("--only", help="comma-separated parts to run, of start-up and the "
                        "input keys (tiny, small, medium, large); nothing is written unless "
                        "--output is given")
    parser.add_argument("--output", help="Markdown file to write (default docs/benchmarks.md; "
                        "with --smoke or --only, nothing unless given)")
    options = parser.parse_args()
    if options.smoke and options.runs == 5:
        options.runs = 2
    sets = SMOKE_SETS if options.smoke else FULL_SETS
    parts = None
    if options.only:
        parts = set(options.only.split(","))
        known = {s.key for s in sets} | {"start-up"}
        if not parts <= known:
            parser.error("--only takes %s" % ", ".join(sorted(known)))
        sets = [s for s in sets if s.key in parts]
    partial = options.smoke or parts is not None
    output = options.output or (None if partial else os.path.join(REPO, "docs", "benchmarks.md"))
    native = find_native(options.native)
    native_note = None if native else (
        "Not measured: no native `packwright` binary was found (looked for %s)." %
        (options.native or "build/bench-native/cli/packwright and build/host/cli/packwright"))

    load_before = os.getloadavg()[0]
    outcomes = []
    session = harness.Session(options.build)
    try:
        session.start()
        bench = Bench(session, options.runs, native)
        run_steps(bench, sets, outcomes, native, parts is None or "start-up" in parts)
    except (HarnessError, OSError, subprocess.SubprocessError) as error:
        outcomes.append(("benchmark session", str(error)))
        bench = None
    finally:
        session.close()
    load_after = os.getloadavg()[0]

    if bench:
        lines = report_lines(bench, sets, load_before, load_after, native_note, not partial)
        print("\n".join(lines))
        if output:
            write_report(output, lines)
            print("written to %s" % output)
    if native_note:
        print("SKIP native tool: %s" % native_note)
    for name, error in outcomes:
        print("PASS %s" % name if error is None else "FAIL %s: %s" % (name, error))
    failed = sum(1 for _, error in outcomes if error is not None)
    print("%d passed, %d failed" % (len(outcomes) - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
