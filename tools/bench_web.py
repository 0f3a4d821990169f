#!/usr/bin/env python3
"""bench_web.py: times the browser page in headless Chromium, on this machine, against the
goals a person notices: making a setup of 100 files of 4–64 KiB (from the click on "Make
setup.exe", and from the pick of the files with the click at once, to the setup's bytes
handed to the download and to the downloaded file's last byte; beside it the native tool's
`compile` of the same files, one process), the page ready after it is opened, the CPU time
its loading takes against a page that only starts one module, opening a 200 MiB setup (from
the pick to the shown listing, verify included), and the browser's peak memory
(proportional set size) while it opens and adds to that setup. Writes its part of
docs/benchmarks.md. Run by tools/bench.sh --web.

    python3 -m tools.bench_web --site build/web/site --native PACKWRIGHT [--runs N] [--output FILE] [--smoke]
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

from selenium.webdriver.common.by import By

from tools import web_server
from tools.bench_report import write_report

BEGIN_MARK = "<!-- bench_web.py: generated from here -->"
END_MARK = "<!-- bench_web.py: generated up to here -->"
MIB = 1024 * 1024


def palm_database(name, size, rnd):
    """A well-formed Palm record database of `size` bytes: the 78-byte header, one record
    entry, two bytes of gap and random data."""
    header = name.encode().ljust(32, b"\0") + struct.pack(">HHIIIIII4s4sIIH", 0, 1, 0, 0, 0, 0, 0, 0,
                                                          b"DATA", b"bnch", 0, 0, 1)
    return header + struct.pack(">IBBH", 88, 0, 0, 0) + b"\0\0" + rnd.randbytes(size - 88)


def write_inputs(folder, count, smallest, largest, seed):
    """`count` Palm files in `folder` and a command file listing them; their paths."""
    rnd = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(folder, "file%03d.pdb" % i)
        with open(path, "wb") as f:
            f.write(palm_database("Bench %d" % i, rnd.randint(smallest, largest), rnd))
        paths.append(path)
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~ADD\n" + "".join(os.path.basename(p) + "\n" for p in paths))
    return paths


def native_make(native, folder):
    """Seconds for one `compile` of folder/commands.txt into a setup not there yet (which
    writes the bare program first, as `new` does), and the setup's bytes."""
    setup = os.path.join(folder, "setup.exe")
    if os.path.exists(setup):
        os.remove(setup)
    started = time.perf_counter()
    # Its note that it wrote the bare program first goes with the report's lines.
    subprocess.run([native, "compile", setup, "commands.txt"], check=True, cwd=folder,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.perf_counter() - started
    with open(setup, "rb") as f:
        return seconds, f.read()


def proportional_size(pid):
    """The process's proportional set size in bytes: its resident memory, each page shared
    with other processes counted in part (Chromium hands large blobs between its processes
    in shared memory, which the resident sizes of both would count whole)."""
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Pss:"):
                return int(line.split()[1]) * 1024
    return 0


def cpu_seconds(pid):
    """The CPU time, user and system, the process has taken so far."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# What the CPU time of loading the page is held against: the same page with an engine that
# does nothing (the page's own share), a page that only starts one module of the core, and
# an empty page (the browser's own share of any load). Each page says it is loaded in its
# title, as "started".
BASELINES = {
    "no-engine": {"engine.js": "var PackwrightEngine = { MAX_JOB_BYTES: 0,"
                               " ready: function () { return Promise.resolve({ status: 0 }); } };\n"},
    "one-module": {"index.html": '<!DOCTYPE html>\n<meta charset="utf-8">\n<title>starting</title>\n'
                                 '<script src="packwright_web.js"></script>\n<script src="one_module.js"></script>\n',
                   "one_module.js": "PackwrightModule({ print: function () {}, printErr: function () {} })"
                                    ".then(function () { document.title = 'started'; });\n"},
    "empty": {"index.html": '<!DOCTYPE html>\n<meta charset="utf-8">\n<title>started</title>\n'},
}


def baseline_sites(site, scratch):
    """{name: folder} of the baseline pages, each the page's folder with its own files put in."""
    folders = {}
    for name, files in BASELINES.items():
        folder = os.path.join(scratch, "baseline-" + name)
        shutil.copytree(site, folder)
        for file_name, text in files.items():
            with open(os.path.join(folder, file_name), "w") as f:
                f.write(text)
        folders[name] = folder
    return folders


class Browser:
    def __init__(self, site, scratch, baselines=None):
        self.scratch = scratch
        self.downloads = os.path.join(scratch, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.server = web_server.make_server(site, 0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.address = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.baselines = {}
        for name, folder in (baselines or {}).items():
            self.baselines[name] = web_server.make_server(folder, 0)
            threading.Thread(target=self.baselines[name].serve_forever, daemon=True).start()
        self.driver = web_server.start_chromium(os.path.join(scratch, "profile-%d" % time.time_ns()),
                                                self.downloads)
        self.driver.get(self.address)
        self.wait(lambda: self.text("status") == "Ready.", "the page")

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        for server in self.baselines.values():
            server.shutdown()

    def processes(self):
        """The browser's processes: chromedriver's descendants."""
        pid = self.driver.service.process.pid
        found, stack = [], [pid]
        while stack:
            current = stack.pop()
            try:
                # A process's children are listed under the thread that started each.
                for task in os.listdir("/proc/%d/task" % current):
                    with open("/proc/%d/task/%s/children" % (current, task)) as f:
                        stack += [int(c) for c in f.read().split()]
            except (OSError, ValueError):
                pass
            if current != pid:
                found.append(current)
        return found

    def cpu(self):
        """{pid: CPU seconds so far} of the browser's processes."""
        taken = {}
        for pid in self.processes():
            try:
                taken[pid] = cpu_seconds(pid)
            except (OSError, ValueError, IndexError):
                pass
        return taken

    def loading_cpu(self, url, loaded):
        """CPU seconds the browser takes to open `url` until `loaded()`, and for one second
        after it (work a page leaves for later counts too)."""
        before = self.cpu()
        self.driver.get(url)
        self.wait(loaded, "the page at " + url)
        time.sleep(1)
        after = self.cpu()
        return sum(seconds - before.get(pid, 0) for pid, seconds in after.items())

    def page_cpu(self):
        return self.loading_cpu(self.address, lambda: self.text("status") == "Ready.")

    def baseline_cpu(self, name):
        server = self.baselines[name]
        if name == "no-engine":
            return self.loading_cpu("http://127.0.0.1:%d/" % server.server_address[1],
                                    lambda: self.text("status") == "Ready.")
        return self.loading_cpu("http://127.0.0.1:%d/" % server.server_address[1],
                                lambda: self.driver.title == "started")

    def ready_seconds(self):
        """Seconds from the page's opening (its navigation's start) to "Ready.", fresh."""
        self.driver.get(self.address)
        self.wait(lambda: self.text("status") == "Ready.", "the page")
        return self.driver.execute_script("return performance.getEntriesByName('ready')[0].startTime;") / 1000

    def text(self, element_id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent;", element_id)

    def wait(self, condition, what, timeout=120, step=0.002):
        deadline = time.perf_counter() + timeout
        while time.perf_counter() < deadline:
            if condition():
                return time.perf_counter()
            time.sleep(step)
        raise RuntimeError("timed out waiting for " + what)

    def measure(self, name):
        """The page's own last measure of `name` (performance.measure), in seconds."""
        return self.driver.execute_script(
            "var m = performance.getEntriesByName(arguments[0]); return m.length ? m[m.length - 1].duration : null;",
            name) / 1000

    def rss(self):
        """Resident bytes of the browser's processes, memory that several of them share
        counted once."""
        total = 0
        for pid in self.processes():
            try:
                total += proportional_size(pid)
            except (OSError, ValueError):
                pass
        return total

    def peak_during(self, action):
        """(result of action(), peak resident bytes above those before it), sampled every 5 ms."""
        before = self.rss()
        peak = [before]
        done = threading.Event()

        def sample():
            while not done.is_set():
                peak[0] = max(peak[0], self.rss())
                time.sleep(0.005)
        sampler = threading.Thread(target=sample)
        sampler.start()
        try:
            result = action()
        finally:
            done.set()
            sampler.join()
        return result, peak[0] - before

    def take_download(self, name):
        path = os.path.join(self.downloads, name)
        partial = path + ".crdownload"
        self.wait(lambda: os.path.exists(path) and not os.path.exists(partial), "the download " + name, step=0.001)
        finished = time.time()
        with open(path, "rb") as f:
            data = f.read()
        os.remove(path)
        return finished, data


def page_make(browser, paths, at_once):
    """{"disk": seconds from the click to the whole download, "handover": from the click to
    the bytes handed to the download, "picked": from the pick to those bytes}, and the bytes,
    with a fresh page. The click comes `at_once` after the pick, as WebDriver delivers it,
    or once the page lists the files."""
    browser.driver.get(browser.address)
    browser.wait(lambda: browser.text("status") == "Ready.", "the page")
    browser.driver.find_element(By.ID, "make-files").send_keys("\n".join(paths))
    if not at_once:
        listed = "return document.querySelectorAll('#make-list li').length;"
        browser.wait(lambda: browser.driver.execute_script(listed) == len(paths), "the list of files")
    browser.driver.find_element(By.ID, "make-button").click()
    finished, data = browser.take_download("setup.exe")
    # From the page's own moments of the pick and the click (its clock is the system's), so
    # that the time WebDriver takes to deliver them does not count.
    moments = browser.driver.execute_script(
        "function at(name) { return (performance.timeOrigin + performance.getEntriesByName(name)[0].startTime) / 1000; }"
        "var made = performance.getEntriesByName('make')[0];"
        "return [at('make-pick'), at('make-start'), (performance.timeOrigin + made.startTime + made.duration) / 1000];")
    picked, clicked, handed = moments
    return {"disk": finished - clicked, "handover": handed - clicked, "picked": handed - picked}, data


def page_open(browser, path):
    """Seconds from the pick to the shown listing, as the page measures them."""
    browser.driver.execute_script("document.getElementById('setup-title').textContent = '';")
    browser.driver.find_element(By.ID, "open-file").send_keys(path)
    name = os.path.basename(path)
    browser.wait(lambda: browser.text("setup-title") == name and browser.text("status") == "Ready.", "the listing")
    return browser.measure("open")


def page_add(browser, paths):
    browser.driver.find_element(By.ID, "add-files").send_keys("\n".join(paths))
    browser.driver.find_element(By.ID, "add-button").click()
    return browser.take_download("large.exe")


def median_text(values):
    return "%.0f ms" % (1000 * statistics.median(values))


def spread_text(values):
    return "%.0f ms" % (1000 * min(values)), "%.0f ms" % (1000 * max(values))


def run(options):
    load = os.getloadavg()
    scratch = tempfile.mkdtemp(prefix="packwright-bench-web-")
    runs = 2 if options.smoke else options.runs
    large_size = 4 * MIB if options.smoke else 200 * MIB
    try:
        small = write_inputs(os.path.join(scratch, "small"), 100, 4096, 65536, 1)
        large_folder = os.path.join(scratch, "large")
        large_files = write_inputs(large_folder, 4, large_size // 4 - 400, large_size // 4 - 400, 2)
        subprocess.run([options.native, "new", "large.exe"], check=True, cwd=large_folder)
        subprocess.run([options.native, "compile", "large.exe", "commands.txt"], check=True, cwd=large_folder,
                       stdout=subprocess.DEVNULL)
        large = os.path.join(large_folder, "large.exe")
        large_bytes = os.path.getsize(large)
        extra = write_inputs(os.path.join(scratch, "extra"), 1, 4096, 4096, 3)

        browser = Browser(options.site, scratch, baseline_sites(options.site, scratch))
        figures = {key: [] for key in ("native", "disk", "handover", "picked", "open", "ready", "page_cpu")
                   + tuple(BASELINES)}
        try:
            for i in range(runs + 1):  # the first of each is a warm-up
                native_seconds, expected = native_make(options.native, os.path.dirname(small[0]))
                clicked, made = page_make(browser, small, at_once=False)
                if made != expected:
                    raise RuntimeError("the page's setup differs from the native tool's")
                picked, made = page_make(browser, small, at_once=True)
                if made != expected:
                    raise RuntimeError("the page's setup, clicked at once, differs from the native tool's")
                opened = page_open(browser, large)
                ready = browser.ready_seconds()
                cpu = {"page_cpu": browser.page_cpu()}
                cpu.update({name: browser.baseline_cpu(name) for name in BASELINES})
                if i > 0:
                    for key, value in (("native", native_seconds), ("disk", clicked["disk"]),
                                       ("handover", clicked["handover"]), ("picked", picked["picked"]),
                                       ("open", opened), ("ready", ready)) + tuple(cpu.items()):
                        figures[key].append(value)
                print("run %d: click %.0f ms, pick %.0f ms (native %.0f ms), open %.0f ms, ready %.0f ms, "
                      "loading CPU %s" % (
                          i, 1000 * clicked["handover"], 1000 * picked["picked"], 1000 * native_seconds,
                          1000 * opened, 1000 * ready,
                          ", ".join("%s %.0f ms" % (k, 1000 * v) for k, v in cpu.items())), flush=True)
        finally:
            browser.close()
        # Memory in a browser of its own, so that nothing before counts.
        browser = Browser(options.site, scratch)
        try:
            _, open_peak = browser.peak_during(lambda: page_open(browser, large))
            (_, added), add_peak = browser.peak_during(lambda: page_add(browser, extra))
            if len(added) != large_bytes + 272 + os.path.getsize(extra[0]):
                raise RuntimeError("the grown setup has %d bytes" % len(added))
        finally:
            browser.close()
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    figures.update({"runs": runs, "open_peak": open_peak, "add_peak": add_peak, "large": large_bytes, "load": load})
    return figures


def report(figures, options):
    size = figures["large"]
    median = {key: statistics.median(figures[key]) for key in
              ("native", "disk", "handover", "picked", "open", "ready", "page_cpu") + tuple(BASELINES)}
    lines = ["Run of tools/bench.sh --web on %s, %d runs after one warm-up; %s, headless; "
             "load average (1 min) before and after %.2f, %.2f on %d cores." % (
                 time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), figures["runs"], chromium_version(),
                 figures["load"][0], os.getloadavg()[0], os.cpu_count()), "",
        "| figure | median | min | max |", "|---|---|---|---|"]
    for title, key in (("native tool: one `compile` process, 100 files of 4–64 KiB", "native"),
                       ("page: click on \"Make setup.exe\" to the setup's bytes handed to the download", "handover"),
                       ("page: the same, to the downloaded file's last byte on the disk", "disk"),
                       ("page: pick of the 100 files, the click at once, to the setup's bytes handed to the download",
                        "picked"),
                       ("page: opening to \"Ready.\"", "ready"),
                       ("page: CPU time of all the browser's processes loading it, and for 1 s after",
                        "page_cpu"),
                       ("the same page with an engine that does nothing: the same", "no-engine"),
                       ("a page that only starts one module: the same", "one-module"),
                       ("an empty page: the same", "empty"),
                       ("page: pick of a %d MiB setup to its listing, verify and every checksum included" % (size // MIB),
                        "open")):
        values = figures[key]
        lines.append("| %s | %s | %s | %s |" % ((title, median_text(values)) + spread_text(values)))

    # The engine's share of loading the page, and one module's share of loading a page.
    engine_cpu = median["page_cpu"] - median["no-engine"]
    module_cpu = median["one-module"] - median["empty"]

    def met(ok):
        return "yes" if ok else "no"
    lines += ["", "| goal | measured | met |", "|---|---|---|",
              "| click to the download of 100 files ≤ 100 ms | %.0f ms | %s |" % (
                  1000 * median["handover"], met(median["handover"] <= 0.1)),
              "| pick and click to the download ≤ 300 ms | %.0f ms | %s |" % (
                  1000 * median["picked"], met(median["picked"] <= 0.3)),
              "| page ready ≤ 1 s after opening | %.0f ms | %s |" % (1000 * median["ready"], met(median["ready"] <= 1)),
              "| CPU while loading: the engine's share ≤ starting one module | %.0f ms against %.0f ms | %s |" % (
                  1000 * engine_cpu, 1000 * module_cpu, met(engine_cpu <= module_cpu)),
              "| opening and listing %d MiB ≤ 1 s | %.0f ms | %s |" % (size // MIB, 1000 * median["open"],
                                                                     met(median["open"] <= 1)),
              "| peak memory opening it < 2× its size | %.0f MiB (%.2f×) | %s |" % (
                  figures["open_peak"] / MIB, figures["open_peak"] / size, met(figures["open_peak"] < 2 * size)),
              "",
              "Beside the goals: the peak memory adding a file of 4 KiB to that setup, %.0f MiB (%.2f× its size)." % (
                  figures["add_peak"] / MIB, figures["add_peak"] / size),
              ""]
    return lines


def chromium_version():
    try:
        return subprocess.run(["chromium", "--version"], capture_output=True, text=True, timeout=30).stdout.strip()
    except OSError:
        return "unknown"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--native", required=True)
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--output", default="docs/benchmarks.md")
    parser.add_argument("--smoke", action="store_true", help="small inputs, two runs, nothing written")
    options = parser.parse_args()
    options.native = os.path.abspath(options.native)
    options.site = os.path.abspath(options.site)
    figures = run(options)
    lines = report(figures, options)
    print("\n".join(lines))
    if not options.smoke:
        write_report(options.output, lines, (BEGIN_MARK, END_MARK), "## The browser page")


if __name__ == "__main__":
    main()
