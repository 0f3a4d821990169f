"""bench_report.py: the reporting half of the benchmark: the measured rows of a
bench_measure.Bench as Markdown tables (start-up, compile, extraction, the native tool, the
CRC-32, and the goals of a full run), and the writer that replaces a generated part of
docs/benchmarks.md between its markers, the notes around them kept (bench_web.py's part
too)."""
import os
import platform
import subprocess
import time

from tests.support.checks import REPO

# The markers between which the generated part of docs/benchmarks.md is replaced; the text
# around them is kept, so notes written by hand survive a new run.
BEGIN_MARK = "<!-- bench.py: generated from here -->"
END_MARK = "<!-- bench.py: generated up to here -->"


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


def write_report(path, lines, marks=(BEGIN_MARK, END_MARK), heading=None):
    """Replaces the part of `path` between the two `marks` with `lines`, keeping the text
    around them. A file without the marks gets the part at its end, under `heading` if one
    is given; a missing file is written with only the part."""
    begin, end = marks
    generated = "\n".join([begin, ""] + lines + [end]) + "\n"
    try:
        with open(path, encoding="utf-8") as f:
            old = f.read()
    except FileNotFoundError:
        old = "# Benchmarks\n\n" + begin + "\n" + end + "\n"
    if begin in old and end in old:
        head = old[:old.index(begin)]
        tail = old[old.index(end) + len(end):].lstrip("\n")
        text = head + generated + ("\n" + tail if tail else "")
    else:
        text = old.rstrip("\n") + "\n\n" + (heading + "\n\n" if heading else "") + generated
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
