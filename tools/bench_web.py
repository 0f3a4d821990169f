#!/usr/bin/env python3
"""bench_web.py: times the browser page in headless Chromium against the native tool, on
this machine: making a setup of 100 files of 4–64 KiB (from the click on "Make setup.exe"
to the setup's bytes handed to the download, and to the downloaded file's last byte, against
`packwright new` and `compile` of the same files), opening a 200 MiB setup (from the pick to the shown listing, verify included), and
the browser's peak memory (proportional set size) while it opens and adds to that setup. Writes its part of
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
    """Seconds for `new` and `compile` of folder/commands.txt, and the setup's bytes."""
    setup = os.path.join(folder, "setup.exe")
    if os.path.exists(setup):
        os.remove(setup)
    started = time.perf_counter()
    subprocess.run([native, "new", setup], check=True, cwd=folder)
    subprocess.run([native, "compile", setup, "commands.txt"], check=True, cwd=folder, stdout=subprocess.DEVNULL)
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


class Browser:
    def __init__(self, site, scratch):
        self.scratch = scratch
        self.downloads = os.path.join(scratch, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        self.server = web_server.make_server(site, 0)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.driver = web_server.start_chromium(os.path.join(scratch, "profile-%d" % time.time_ns()),
                                                self.downloads)
        self.driver.get("http://127.0.0.1:%d/" % self.server.server_address[1])
        self.wait(lambda: self.text("status") == "Ready.", "the page")

    def close(self):
        self.driver.quit()
        self.server.shutdown()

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
        """Resident bytes of the browser's processes (chromedriver's descendants), memory
        that several of them share counted once."""
        pid = self.driver.service.process.pid
        total, stack = 0, [pid]
        while stack:
            current = stack.pop()
            try:
                # A process's children are listed under the thread that started each.
                for task in os.listdir("/proc/%d/task" % current):
                    with open("/proc/%d/task/%s/children" % (current, task)) as f:
                        stack += [int(c) for c in f.read().split()]
                if current != pid:
                    total += proportional_size(current)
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


def page_make(browser, paths):
    """(seconds from the click to the whole download, seconds the page took to hand over the
    bytes, bytes), with a fresh list of files."""
    browser.driver.refresh()
    browser.wait(lambda: browser.text("status") == "Ready.", "the page")
    browser.driver.find_element(By.ID, "make-files").send_keys("\n".join(paths))
    time.sleep(0.5)  # a person takes longer to reach the button
    browser.driver.find_element(By.ID, "make-button").click()
    finished, data = browser.take_download("setup.exe")
    # From the page's own moment of the click (its clock is the system's), so that the time
    # WebDriver takes to deliver the click does not count.
    clicked = browser.driver.execute_script(
        "return (performance.timeOrigin + performance.getEntriesByName('make-start')[0].startTime) / 1000;")
    return finished - clicked, browser.measure("make"), data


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
    return "%.3f s" % statistics.median(values)


def spread_text(values):
    return "%.3f s" % min(values), "%.3f s" % max(values)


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

        browser = Browser(options.site, scratch)
        native_times, page_times, handover_times, open_times = [], [], [], []
        try:
            for i in range(runs + 1):  # the first of each is a warm-up
                native_seconds, expected = native_make(options.native, os.path.dirname(small[0]))
                seconds, handover, made = page_make(browser, small)
                if made != expected:
                    raise RuntimeError("the page's setup differs from the native tool's")
                opened = page_open(browser, large)
                if i > 0:
                    native_times.append(native_seconds)
                    page_times.append(seconds)
                    handover_times.append(handover)
                    open_times.append(opened)
                print("run %d: make %.3f s (native %.3f s), open %.3f s" % (i, seconds, native_seconds, opened),
                      flush=True)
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
    return {"runs": runs, "native": native_times, "page": page_times, "handover": handover_times,
            "open": open_times, "open_peak": open_peak, "add_peak": add_peak, "large": large_bytes, "load": load}


def report(figures, options):
    size = figures["large"]
    # The goal's end, the download's bytes: the moment the page hands the finished setup to
    # the download; Chromium's writing of it to the disk after that is beside it.
    ratio = statistics.median(figures["handover"]) / statistics.median(figures["native"])
    disk_ratio = statistics.median(figures["page"]) / statistics.median(figures["native"])
    open_median = statistics.median(figures["open"])
    lines = ["Run of tools/bench.sh --web on %s, %d runs after one warm-up; %s, headless; "
             "load average (1 min) before and after %.2f, %.2f on %d cores." % (
                 time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()), figures["runs"], chromium_version(),
                 figures["load"][0], os.getloadavg()[0], os.cpu_count()), "",
        "| figure | median | min | max |", "|---|---|---|---|"]
    for title, key in (("native tool: `new` + `compile`, 100 files of 4–64 KiB", "native"),
                       ("page: click on \"Make setup.exe\" to the downloaded file's last byte", "page"),
                       ("page: click to the setup's bytes handed to the download (a Blob's address on the download link)", "handover"),
                       ("page: pick of a %d MiB setup to its listing, verify and every checksum included" % (size // MIB), "open")):
        values = figures[key]
        lines.append("| %s | %s | %s | %s |" % ((title, median_text(values)) + spread_text(values)))
    lines += ["", "| goal | measured | met |", "|---|---|---|",
              "| making 100 files ≤ 2× the native tool, click to the download's bytes | %.2f× | %s |" % (
                  ratio, "yes" if ratio <= 2 else "no"),
              "| (the same, to the downloaded file on the disk) | %.2f× | %s |" % (
                  disk_ratio, "yes" if disk_ratio <= 2 else "no"),
              "| opening and listing %d MiB ≤ 1 s | %.3f s | %s |" % (size // MIB, open_median,
                                                                    "yes" if open_median <= 1 else "no"),
              "| peak memory opening it < 3× its size | %.0f MiB (%.2f×) | %s |" % (
                  figures["open_peak"] / MIB, figures["open_peak"] / size, "yes" if figures["open_peak"] < 3 * size else "no"),
              "| peak memory adding a file to it < 3× its size | %.0f MiB (%.2f×) | %s |" % (
                  figures["add_peak"] / MIB, figures["add_peak"] / size, "yes" if figures["add_peak"] < 3 * size else "no"),
              ""]
    return lines


def chromium_version():
    try:
        return subprocess.run(["chromium", "--version"], capture_output=True, text=True, timeout=30).stdout.strip()
    except OSError:
        return "unknown"


def write_report(path, lines):
    generated = "\n".join([BEGIN_MARK, ""] + lines + [END_MARK]) + "\n"
    with open(path, encoding="utf-8") as f:
        old = f.read()
    if BEGIN_MARK in old and END_MARK in old:
        text = old[:old.index(BEGIN_MARK)] + generated + old[old.index(END_MARK) + len(END_MARK):].lstrip("\n")
    else:
        text = old.rstrip("\n") + "\n\n## The browser page\n\n" + generated
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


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
        write_report(options.output, lines)


if __name__ == "__main__":
    main()
