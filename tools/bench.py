"""bench.py: the benchmark that tools/bench.sh runs (`python3 -m tools.bench`). In one
Wine prefix and one Xvfb display it times, each command alternating with its baseline:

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
removed afterwards. The measuring is tools/bench_measure.py; the tables and
docs/benchmarks.md are tools/bench_report.py."""
import argparse
import os
import subprocess
import sys

from tests.support import harness
from tests.support.checks import REPO, Failure
from tests.support.runner import Tally
from tools.bench_measure import FULL_SETS, SMOKE_SETS, Bench, find_native, run_steps
from tools.bench_report import report_lines, write_report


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
    except (Failure, OSError, subprocess.SubprocessError) as error:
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
    tally = Tally()
    for name, error in outcomes:
        tally.add(name, error)
    return tally.close()


if __name__ == "__main__":
    sys.exit(main())
