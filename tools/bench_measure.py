"""bench_measure.py: the measuring half of the benchmark (tools/bench.py runs it, and
tools/bench_report.py turns its figures into tables). In one harness session it times each
command alternating with its baseline, checks every run (its report, its exit code, the bytes
it wrote) so that a figure never comes from a run that failed, and keeps the samples per row.
Inputs are random bytes from a fixed seed, made in a temporary folder that is removed
afterwards."""
import hashlib
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

from tests.support import harness, palm_desktop
from tests.support.checks import REPO, Failure, check
from tests.support.dialogs import CHOICE_CAPTION
from tests.support.harness import win_path
from tests.support.resource_ids import (IDC_FILE_LIST, IDC_MESSAGE_TEXT, IDC_USER_LIST,
                                        IDCANCEL, IDOK, MESSAGE_BOX_TEXT_ID)
from tests.support.setup_format import HEADER_SIZE, STUB_LENGTH, checked_chunks, read_headers

SEED = 20240917
KIB = 1024
MIB = 1024 * KIB
GNU_TIME = "/usr/bin/time"

WINDOW_TIMEOUT_MS = 180000   # a 500 MiB compile under a loaded machine still fits
REPORT_CAPTION = "Packwright"
USERS_CAPTION = "Users"
MSGBOX_CAPTION = "Packwright bench"
SUCCESS_LINE = "Success : Command file processed"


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
            raise Failure("no window %r from %s" % (caption, os.path.basename(exe)))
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
            ("packwright.exe as the builder", self.program, REPORT_CAPTION, IDC_MESSAGE_TEXT, IDOK, 0),
        ]
        if installer_setup:
            cases.append(("setup of %s to its file choice" % installer_count, installer_setup,
                          CHOICE_CAPTION, IDC_FILE_LIST, IDCANCEL, 0))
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
        """The setup is the program and one record per input; `whole` also reads every
        record as the tests read setups and compares its name, length and bytes."""
        expected = STUB_LENGTH + sum(HEADER_SIZE + size for size in inputs.sizes())
        check(os.path.getsize(path) == expected, "%s is %d bytes, not %d"
              % (os.path.basename(path), os.path.getsize(path), expected))
        if not whole:
            return
        with open(path, "rb") as f:
            check(f.read(STUB_LENGTH) == open(self.program, "rb").read(),
                  "the setup does not start with the program")
            wanted = zip(inputs.names(), inputs.sizes(), inputs.digests)
            seen = 0
            for found, (name, size, digest) in zip(read_headers(f, expected), wanted):
                check(found.name == name.encode(), "record name for %s" % name)
                check(found.length == size, "record length for %s" % name)
                data = hashlib.sha256()
                for chunk in checked_chunks(f, found):
                    data.update(chunk)
                check(data.digest() == digest, "record data of %s differs from the file" % name)
                seen += 1
            check(seen == inputs.count, "the setup holds %d records, not %d" % (seen, inputs.count))

    def compile_round(self, inputs, commands, record, verify):
        folder = os.path.join(self.work, "compile")
        os.makedirs(folder, exist_ok=True)
        setup = os.path.join(folder, "setup.exe")
        shutil.copyfile(self.program, setup)
        self.settle()
        program, window, seconds = self.start_and_time_window(
            self.program, ["-c", win_path(setup), win_path(commands)], self.work,
            REPORT_CAPTION, IDC_MESSAGE_TEXT)
        report = self.session.text(window, IDC_MESSAGE_TEXT)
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
        palm_desktop.install_palm_desktop(self.session, [("Bench", self.user_dir)])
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
        choice = self.session.wait_window(CHOICE_CAPTION, IDC_FILE_LIST, 60000)
        self.session.select(choice, IDC_FILE_LIST, *range(inputs.count))
        self.session.click(choice, IDOK)
        check(self.session.gone(choice), "the file choice stayed open")
        users = self.session.wait_window(USERS_CAPTION, IDC_USER_LIST, 60000)
        check(self.session.items(users, IDC_USER_LIST) == ["Bench"], "users offered")
        line = "press %d %s %d %d %s" % (WINDOW_TIMEOUT_MS, users, IDOK, IDC_MESSAGE_TEXT, REPORT_CAPTION)
        answer = self.session.command(line, WINDOW_TIMEOUT_MS / 1000)
        check(answer != "timeout", "no report after OK in the Users dialog")
        window, pressed, seen = answer.split()
        report = self.session.text(window, IDC_MESSAGE_TEXT)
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
        except (Failure, OSError, subprocess.SubprocessError) as error:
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
