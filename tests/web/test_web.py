"""test_web.py: the browser page in headless Chromium, driven through Selenium as a person
uses it: files picked, buttons pressed, downloads read back. The page's answers are held
against the native packwright tool's for the same files, byte for byte where bytes come
out. Runs the served page and the single file opened from the disk.

    /usr/bin/python3 -m tests.web.test_web --site build/web/site --single build/web/packwright.html
        --tool build/host/cli/packwright [--screenshots DIR] [-k WORD]
"""
import argparse
import base64
import http.client
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from tests.support.checks import (FIXTURES as PALM, REPO, Failure, check, check_equal, read_bytes,
                                  text_area_columns, write_bytes)
from tests.support.runner import collect_tests, run_tests
from tests.support.setup_format import (REC_BRANDING, REC_FILE, REC_INFORMATION, REC_LICENSE, REC_TITLE,
                                        STUB_LENGTH, parse_records, record)
from tools import web_server

HOSTILE = "<img src=x onerror=alert(1)>"
# What the page may ask its server for: its own files and nothing else.
OWN_FILES = {"/", "/index.html", "/app.js", "/engine.js", "/style.css", "/favicon.ico",
             "/packwright_web.js", "/packwright_web.wasm"}


# Runs in every document before the page's own scripts: notes each download the page offers
# (a click on a link with a download name), with the link's address, which Chromium's event
# for the download then gives back.
OFFER_WATCH = """
window.offeredDownloads = [];
document.addEventListener('click', function (event) {
  var link = event.target;
  if (link instanceof HTMLAnchorElement && link.hasAttribute('download'))
    window.offeredDownloads.push({ name: link.download, url: link.href });
}, true);
"""


class Run:
    """The browser, the server, the native tool and a scratch folder for one test run.

    A test's downloads are followed one by one: the page's offer of each (OFFER_WATCH),
    Chromium's start and end of it (its Page.download* events, matched to the offer by the
    link's address), and the file it wrote, named by the download's own id in a folder of
    the test's own. So a test takes exactly the downloads it caused, whatever the names and
    however late another test's would come."""

    def __init__(self, options):
        self.options = options
        self.tool = os.path.abspath(options.tool)
        self.scratch = tempfile.mkdtemp(prefix="packwright-web-")
        self.requests = []
        self.server = web_server.make_server(os.path.abspath(options.site), 0, self.requests)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.address = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.downloads = os.path.join(self.scratch, "downloads-0")
        os.makedirs(self.downloads)
        self.driver = web_server.start_chromium(os.path.join(self.scratch, "profile"), self.downloads,
                                                page_events=True)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": OFFER_WATCH})
        # Policy violations are collected from the first moment each page runs, before its
        # own scripts and style: one that blocks the style sheet happens while it is parsed.
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source":
            "window.violations = [];"
            "document.addEventListener('securitypolicyviolation',"
            " function (e) { window.violations.push(e.violatedDirective + ' ' + e.blockedURI); });"})
        self.tests_begun = 0
        self.begun = {}     # the address of each download Chromium began to {guid, folder}
        self.ended = {}     # the guid of each download Chromium ended to its last event
        self.offers = []    # the test's offers, {name, url}, in order, from every document it loaded
        self.seen = 0       # how many of the current document's offers are in self.offers
        self.taken = 0      # how many of self.offers the test has taken

    def close(self):
        self.driver.quit()
        self.server.shutdown()
        shutil.rmtree(self.scratch, ignore_errors=True)

    # --- downloads ------------------------------------------------------------------------

    def begin_test(self):
        """A fresh download folder for the next test, which starts with nothing offered."""
        self.tests_begun += 1
        self.downloads = os.path.join(self.scratch, "downloads-%d" % self.tests_begun)
        os.makedirs(self.downloads)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allowAndName", "downloadPath": self.downloads})
        # The offers of the document still shown are the last test's, and have ended.
        self.offers, self.taken = [], 0

    def end_test(self, passed):
        """Waits for every download the test caused to end, so that none is pending when the
        next test starts; a test that passed must have taken each of them."""
        try:
            self.settle_downloads()
        except Failure:
            if passed:
                raise
        if passed:
            untaken = [offer["name"] for offer in self.offers[self.taken:]]
            check_equal(untaken, [], "downloads the test caused and did not take")
        shutil.rmtree(self.downloads, ignore_errors=True)

    def _collect(self):
        """Takes in the current document's new offers and Chromium's download events."""
        offers = self.driver.execute_script("return window.offeredDownloads || [];")
        self.offers += offers[self.seen:]
        self.seen = len(offers)
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message.get("params", {})
            if message.get("method") == "Page.downloadWillBegin":
                self.begun[params["url"]] = {"guid": params["guid"], "folder": self.downloads}
            elif message.get("method") == "Page.downloadProgress" and params["state"] != "inProgress":
                self.ended[params["guid"]] = params

    def _whole(self, offer):
        """The file of the download of `offer` once Chromium has ended it and the file holds
        every byte; None before. Fails when the download was cancelled."""
        begun = self.begun.get(offer["url"])
        end = begun and self.ended.get(begun["guid"])
        if not end:
            return None
        if end["state"] != "completed":
            raise Failure("the download of %s ended %s" % (offer["name"], end["state"]))
        path = os.path.join(begun["folder"], begun["guid"])
        if not os.path.exists(path) or os.path.getsize(path) != end["receivedBytes"]:
            return None
        return path

    def offered(self):
        """The names of the downloads the page offered in this test so far."""
        self._collect()
        return [offer["name"] for offer in self.offers]

    def take_downloads(self, names, timeout=30):
        """Waits for the next len(names) downloads the page offers in this test to be whole,
        and checks that they are named `names` (in any order); their (name, bytes) in the
        order offered."""
        deadline = time.time() + timeout
        while True:
            self._collect()
            wanted = self.offers[self.taken:self.taken + len(names)]
            whole = [self._whole(offer) for offer in wanted]
            if len(wanted) == len(names) and None not in whole:
                break
            if time.time() > deadline:
                raise Failure("downloads: expected %s, offered %s, whole %d" % (
                    names, [offer["name"] for offer in self.offers[self.taken:]],
                    len([w for w in whole if w is not None])))
            time.sleep(0.05)
        self.taken += len(names)
        check_equal(sorted(offer["name"] for offer in wanted), sorted(names), "names of the downloads")
        return [(offer["name"], read_bytes(path)) for offer, path in zip(wanted, whole)]

    def take_download(self, name, timeout=30):
        """The bytes of the next download the page offers, which must be named `name`."""
        return self.take_downloads([name], timeout)[0][1]

    def settle_downloads(self, timeout=60):
        """Waits until every download offered in this test has ended."""
        deadline = time.time() + timeout
        while True:
            self._collect()
            pending = [offer["name"] for offer in self.offers if self._whole(offer) is None]
            if not pending:
                return
            if time.time() > deadline:
                raise Failure("downloads still pending: %s" % pending)
            time.sleep(0.05)

    # --- the page -------------------------------------------------------------------------

    def load(self, single=False):
        """Opens the served page (or the single file from the disk) afresh and waits for it."""
        url = "file://" + os.path.abspath(self.options.single) if single else self.address
        # The document left behind takes its offers with it, so they are counted first, and
        # its downloads are let end rather than cut off.
        self.settle_downloads()
        self.driver.get(url)
        self.seen = 0
        self.wait_status("Ready.")

    def element(self, element_id):
        return self.driver.find_element(By.ID, element_id)

    def text(self, element_id):
        return self.driver.execute_script("return document.getElementById(arguments[0]).textContent;",
                                          element_id)

    def wait_status(self, expected, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            status = self.text("status")
            if status == expected:
                return
            if status.startswith("The page could not finish"):
                raise Failure(status)
            time.sleep(0.05)
        raise Failure("status: expected %r, still %r" % (expected, self.text("status")))

    def pick(self, input_id, paths):
        self.element(input_id).send_keys("\n".join(os.path.abspath(p) for p in paths))

    def open_setup(self, path):
        """Picks `path` in "Open a setup" and waits until the page has shown it."""
        self.driver.execute_script("document.getElementById('setup-title').textContent = '';")
        self.pick("open-file", [path])
        self.wait_for(lambda: self.text("setup-title") == os.path.basename(path), "the setup shown")
        self.wait_status("Ready.")

    def wait_for(self, condition, what, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if condition():
                return
            time.sleep(0.05)
        raise Failure("timed out waiting for " + what)

    def facts(self):
        """The setup's facts as {term: value}."""
        return self.driver.execute_script(
            "var f = {}; var dts = document.querySelectorAll('#setup-facts dt');"
            "dts.forEach(function (dt) { f[dt.textContent] = dt.nextElementSibling.textContent; });"
            "return f;")

    def rows(self):
        """The records table as lists of cell texts."""
        return self.driver.execute_script(
            "return Array.from(document.querySelectorAll('#records tbody tr')).map(function (r) {"
            " return Array.from(r.cells).map(function (c) { return c.textContent; }); });")

    def output_lines(self, element_id):
        text = self.text(element_id)
        return text.rstrip("\n").split("\n") if text else []

    def screenshot(self, name):
        """The whole page, as tall as it is, into the screenshots folder."""
        if not self.options.screenshots:
            return
        os.makedirs(self.options.screenshots, exist_ok=True)
        size = self.driver.get_window_size()
        height = self.driver.execute_script("return document.documentElement.scrollHeight;")
        self.driver.set_window_size(size["width"], height + size["height"] - self.driver.execute_script(
            "return window.innerHeight;"))
        try:
            self.driver.save_screenshot(os.path.join(self.options.screenshots, name + ".png"))
        finally:
            self.driver.set_window_size(size["width"], size["height"])

    # --- the native tool and fixtures -----------------------------------------------------

    def folder(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path, exist_ok=True)
        return path

    def native(self, folder, *arguments):
        """Runs the native tool in `folder`: (exit status, stdout lines, stderr lines)."""
        done = subprocess.run([self.tool] + list(arguments), cwd=folder, capture_output=True, timeout=60)
        return (done.returncode, done.stdout.decode("utf-8").splitlines(),
                done.stderr.decode("utf-8").splitlines())

    def compiled(self, folder, commands, files=("hello-v1.prc", "ToDoDB.pdb"), name="setup.exe",
                 encoding="utf-8"):
        """`name` in `folder`, made by the native tool from the command text `commands` with
        the real Palm files `files` beside it."""
        for file in files:
            shutil.copy(os.path.join(PALM, file), folder)
        with open(os.path.join(folder, "commands.txt"), "w", encoding=encoding, newline="") as f:
            f.write(commands)
        self.native(folder, "new", "--force", name)
        status, out, err = self.native(folder, "compile", name, "commands.txt")
        check_equal(status, 0, "native compile: %s" % (out + err))
        return os.path.join(folder, name)

    def violations(self):
        return self.driver.execute_script("return window.violations;")


EXAMPLE = ("~LICENSE\nThis software is provided as is.\n~INFORMATION\nSynchronise to install.\n"
           "~ADD\nhello-v1.prc\nToDoDB.pdb\n")


def example_setup(run, folder_name="example"):
    return run.compiled(run.folder(folder_name), EXAMPLE)


def banner_bitmap(width=325):
    """A 24-bit bitmap file of `width` x 51 pixels, bottom row first, each pixel of its own
    colour (row r, column c: blue c, green r * 5, red 255 - c), and its pixels as the page
    draws them: top row first, red, green, blue, alpha."""
    row_size = (width * 3 + 3) // 4 * 4
    rows = [b"".join(bytes((c & 255, r * 5, (255 - c) & 255)) for c in range(width)).ljust(row_size, b"\0")
            for r in range(51)]
    pixels = b"".join(rows)
    bitmap = (b"BM" + struct.pack("<IiI", 54 + len(pixels), 0, 54)
              + struct.pack("<iiiHHiiiiii", 40, width, 51, 1, 24, 0, len(pixels), 0, 0, 0, 0) + pixels)
    return bitmap


def shown_pixel(row_from_top, column):
    """The RGBA the page should draw at a point of banner_bitmap()."""
    r = 50 - row_from_top
    return [(255 - column) & 255, r * 5, column & 255, 255]


def branding_data(notice, web, banner=None):
    """A branding record's data as the compiler writes it."""
    parts = 1 | (2 if banner else 0)
    data = struct.pack("<i", parts) + notice.encode("cp1252").ljust(256, b"\0") + web.encode("cp1252").ljust(256, b"\0")
    return data + (banner[54:] if banner else b"")


def decoded_output(data):
    """The tool's output bytes as the page shows them: UTF-8 where they are well formed, each
    other byte as its Windows-1252 character."""
    text, rest = "", data
    while rest:
        try:
            text += rest.decode("utf-8")
            break
        except UnicodeDecodeError as error:
            text += rest[:error.start].decode("utf-8") + rest[error.start:error.start + 1].decode("cp1252")
            rest = rest[error.start + 1:]
    return text.splitlines()


# --- tests ------------------------------------------------------------------------------

def test_open_real_setup_shows_what_the_tool_shows(run):
    setup = example_setup(run)
    run.load()
    run.open_setup(setup)
    facts = run.facts()
    check_equal(facts["Signed"], "no", "signed")
    check_equal(facts["How the records end"], "The records end exactly at the end of the file (offset 105250).",
                "walk")
    check_equal(run.native(os.path.dirname(setup), "list", "setup.exe")[1][-1], facts["How the records end"],
                "the tool's own sentence")
    rows = run.rows()
    check_equal([r[:4] for r in rows], [
        ["1", "licence", "", "33 bytes"],
        ["2", "information", "", "24 bytes"],
        ["3", "file", "hello-v1.prc", "859 bytes"],
        ["4", "file", "ToDoDB.pdb", "846 bytes"]], "records")
    check_equal([r[5] for r in rows], ["ok"] * 4, "checksums")
    check_equal(rows[2][4], '"Hello, World", type appl, creator WRLD, 5 resources', "Palm database of hello-v1.prc")
    check_equal(rows[3][4], '"ToDoDB", type DATA, creator todo, 10 records', "Palm database of ToDoDB.pdb")
    check_equal(run.output_lines("verify-output"), run.native(os.path.dirname(setup), "verify", "setup.exe")[1],
                "verify")
    texts = run.driver.execute_script("return Array.from(document.querySelectorAll('#texts pre'))"
                                      ".map(function (p) { return p.textContent; });")
    check_equal(texts, ["This software is provided as is.\n", "Synchronise to install.\n"], "texts")
    run.screenshot("web-open")


def test_save_one_file_and_all_files(run):
    setup = example_setup(run)
    run.load()
    run.open_setup(setup)
    run.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Save ToDoDB.pdb']").click()
    check_equal(run.take_download("ToDoDB.pdb"), read_bytes(os.path.join(PALM, "ToDoDB.pdb")), "saved file")
    run.element("save-all").click()
    saved = dict(run.take_downloads(["hello-v1.prc", "ToDoDB.pdb"]))
    check_equal(saved, {name: read_bytes(os.path.join(PALM, name)) for name in ("hello-v1.prc", "ToDoDB.pdb")},
                "all files saved")
    check_equal(run.output_lines("extract-output"), ["hello-v1.prc (extracted)", "ToDoDB.pdb (extracted)"],
                "extract lines")


def test_dropped_setup_and_files_of_one_name(run):
    """A setup dropped on the page is opened; of two files of one name only the last, the
    one an install leaves, can be saved, and its bytes are the ones saved."""
    program = read_bytes(example_setup(run, "same-source"))[:STUB_LENGTH]
    data = [read_bytes(os.path.join(PALM, name)) for name in ("hello-v1.prc", "ToDoDB.pdb")]
    setup = (program + record(REC_LICENSE, "", b"Terms.\n") + record(REC_FILE, "same.pdb", data[0]) +
             record(REC_FILE, "other.pdb", data[0]) + record(REC_FILE, "same.pdb", data[1]))
    run.load()
    run.driver.execute_script(
        "var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });"
        "var transfer = new DataTransfer();"
        "transfer.items.add(new File([bytes], 'dropped.exe'));"
        "var drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });"
        "document.getElementById('open-drop').dispatchEvent(drop);", base64.b64encode(setup).decode())
    run.wait_for(lambda: run.text("setup-title") == "dropped.exe", "the dropped setup")
    run.wait_status("Ready.")
    check_equal([row[6] for row in run.rows()], ["", "replaced by record 4", "Save", "Save"], "save cells")
    run.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Save same.pdb']").click()
    check_equal(run.take_download("same.pdb"), data[1], "saved file")


def damaged_setups(run):
    """(name, bytes) of setups each with one fault, made from a real compiled one."""
    good = read_bytes(example_setup(run, "damage-source"))
    hello_data = good.index(read_bytes(os.path.join(PALM, "hello-v1.prc")))
    flipped = bytearray(good)
    flipped[hello_data + 100] ^= 0xFF
    return [("cut.exe", good[:-400]),                       # the last record's data runs past the end
            ("tail.exe", good + b"\0" * 100),                # too few bytes for a header
            ("flipped.exe", bytes(flipped)),                 # a file's data no longer matches its CRC-32
            ("short.exe", good[:5000])]                      # not even the program


def test_damaged_setups_show_the_tools_verdicts(run):
    folder = run.folder("damaged")
    run.load()
    for name, data in damaged_setups(run):
        path = os.path.join(folder, name)
        write_bytes(path, data)
        run.open_setup(path)
        status, out, err = run.native(folder, "verify", name)
        check(status != 0, "the native verify passes %s" % name)
        shown = run.output_lines("verify-output")
        check_equal(shown[:-1], out + err, "verify of %s" % name)
        check(shown[-1].startswith("verify: the setup is not whole"), "verdict of %s: %r" % (name, shown[-1]))
        if name != "short.exe":
            check_equal(run.facts()["How the records end"], run.native(folder, "list", name)[1][-1],
                        "walk of %s" % name)
        if name == "flipped.exe":
            check(any("hello-v1.prc" in line and "CRC" in line for line in shown),
                  "no line blames hello-v1.prc's checksum: %r" % shown)
        expected_checksums = {"cut.exe": ["ok", "ok", "ok", "bad"], "tail.exe": ["ok"] * 4,
                              "flipped.exe": ["ok", "ok", "bad", "ok"], "short.exe": []}[name]
        check_equal([row[5] for row in run.rows()], expected_checksums, "checksums of %s" % name)


def signer(run):
    folder = run.folder("signer")
    key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    if not os.path.exists(certificate):
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                               "-out", certificate, "-days", "2", "-subj", "/CN=Packwright test signer",
                               "-addext", "extendedKeyUsage=codeSigning"], capture_output=True, timeout=60)
        check(made.returncode == 0, "openssl: %s" % made.stderr.decode(errors="replace"))
    return key, certificate


def sign(run, path):
    key, certificate = signer(run)
    done = subprocess.run(["osslsigncode", "sign", "-certs", certificate, "-key", key, "-n", "Packwright test",
                           "-h", "sha256", "-in", path, "-out", path + ".signed"], capture_output=True, timeout=60)
    check(done.returncode == 0, "osslsigncode: %s" % done.stdout.decode(errors="replace"))
    os.replace(path + ".signed", path)


def test_signed_setup_listed_and_added_to_as_the_builder_does(run):
    folder = run.folder("signed")
    setup = run.compiled(folder, EXAMPLE)
    sign(run, setup)
    signed_bytes = read_bytes(setup)
    run.load()
    run.open_setup(setup)
    check_equal(run.facts()["Signed"], "yes", "signed")
    check_equal(run.facts()["How the records end"], run.native(folder, "list", "setup.exe")[1][-1], "walk")
    check_equal(run.output_lines("verify-output"), run.native(folder, "verify", "setup.exe")[1], "verify")
    # Added in the page...
    run.pick("add-files", [os.path.join(PALM, "ToDoDB.pdb")])
    run.element("add-button").click()
    page_bytes = run.take_download("setup.exe")
    run.wait_for(lambda: run.text("add-output") != "", "the add report")
    lines = run.output_lines("add-output")
    # ... and by the native tool, from a command file that adds the same file.
    expected_folder = run.folder("signed-native")
    expected = os.path.join(expected_folder, "setup.exe")
    write_bytes(expected, signed_bytes)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), expected_folder)
    with open(os.path.join(expected_folder, "add.txt"), "w") as f:
        f.write("~ADD\nToDoDB.pdb\n")
    status, out, _ = run.native(expected_folder, "compile", "setup.exe", "add.txt")
    check_equal(status, 0, "native add")
    check_equal(page_bytes, read_bytes(expected), "setup with the file added")
    check_equal(lines, out[:-1] + ["Saved as setup.exe."], "add report")
    check(any("signature" in line for line in lines), "no line about the removed signature: %r" % lines)
    # The page shows the grown setup: unsigned now, five records.
    check_equal(run.facts()["Signed"], "no", "signed after adding")
    check_equal(len(run.rows()), 5, "records after adding")


def test_make_setup_is_byte_for_byte_the_tools(run):
    files = [os.path.join(PALM, "ToDoDB.pdb"), os.path.join(PALM, "hello-v1.prc")]
    licence = "Café licence: 5 €.\n\n  Indented line.\nLast line without a line feed"
    information = "Sync now."
    run.load()
    run.pick("make-files", files)
    # Order: hello-v1.prc moved up, above ToDoDB.pdb, with the keyboard.
    up = run.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Up hello-v1.prc']")
    up.send_keys(Keys.ENTER)
    check_equal(run.driver.execute_script("return Array.from(document.querySelectorAll('#make-list .name'))"
                                          ".map(function (s) { return s.textContent; });"),
                ["hello-v1.prc (859 bytes)", "ToDoDB.pdb (846 bytes)"], "order")
    run.element("make-licence").send_keys(licence)
    run.element("make-information").send_keys(information)
    run.element("make-button").send_keys(Keys.ENTER)
    made = run.take_download("setup.exe")
    expected = run.compiled(run.folder("make-native"),
                            "~LICENSE\n%s\n~INFORMATION\n%s\n~ADD\nhello-v1.prc\nToDoDB.pdb\n" % (licence, information))
    check_equal(made, read_bytes(expected), "made setup")
    # Made again from the same picks: the files' bytes went to the engine the first time.
    run.element("make-button").click()
    check_equal(run.take_download("setup.exe"), made, "setup made a second time")
    lines = run.output_lines("make-output")
    size_line = "setup.exe: %.1f KiB (%d bytes)." % (len(made) / 1024, len(made))
    check(lines[-1].startswith(size_line), "size line %r" % lines[-1])
    # The page says so when the texts it stored are not the ones typed.
    stored = [data.decode("cp1252", errors="replace") for kind, _, data in parse_records(made)
              if kind in (REC_LICENSE, REC_INFORMATION)]
    check_equal("differs from the one typed" in lines[-1], stored != [licence + "\n", information + "\n"],
                "a note on changed texts in %r" % lines[-1])
    check("hello-v1.prc (added)" in lines and "Success : Command file processed" in lines, "report %r" % lines)
    run.screenshot("web-make")


def test_make_setup_holds_the_files_listed_at_the_click(run):
    """The setup holds what is listed at the click: a removed file is gone, and one picked
    later under a removed one's name gives its own bytes."""
    run.load()
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc"), os.path.join(PALM, "ToDoDB.pdb")])
    run.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Remove hello-v1.prc']").click()
    other = run.folder("same-name")
    write_bytes(os.path.join(other, "hello-v1.prc"), read_bytes(os.path.join(PALM, "ToDoDB.pdb")))
    run.pick("make-files", [os.path.join(other, "hello-v1.prc")])
    run.element("make-button").click()
    made = run.take_download("setup.exe")
    check_equal(made, read_bytes(run.compiled(other, "~ADD\nToDoDB.pdb\nhello-v1.prc\n", files=("ToDoDB.pdb",))),
                "setup after the removal and the new pick")


def test_make_setup_of_large_files_in_the_worker(run):
    """Files of 18 MiB in all are made into a setup in the worker, and made again from the
    same picks, two clicks at once each making one."""
    folder = run.folder("large-make")
    names = ["big-a.pdb", "big-b.pdb"]
    for i, name in enumerate(names):
        write_bytes(os.path.join(folder, name), bytes([i + 1]) * (9 * 1024 * 1024))
    run.load()
    run.pick("make-files", [os.path.join(folder, name) for name in names])
    run.element("make-button").click()
    made = run.take_download("setup.exe", timeout=60)
    expected = read_bytes(run.compiled(folder, "~ADD\nbig-a.pdb\nbig-b.pdb\n", files=()))
    check_equal(made, expected, "setup of large files")
    # Twice more, the second click while the first setup is made: both are made (each
    # offered setup is measured as "make"), and both downloads of the one name hold the
    # same bytes.
    offered = "return performance.getEntriesByName('make').length;"
    run.driver.execute_script("var button = document.getElementById('make-button');"
                              "button.click(); button.click();")
    again = run.take_downloads(["setup.exe", "setup.exe"], timeout=60)
    check_equal([data == expected for _, data in again], [True, True], "made again, twice")
    check_equal(run.driver.execute_script(offered), 3, "setups measured as made")


def test_make_refuses_names_a_command_file_cannot_hold(run):
    """Files whose names the compiler would not read back from an ~ADD line as they are, or
    two of one name, are refused before anything is made, with the name."""
    cases = [(["hello.prc", "my file.pdb"], 'The name "my file.pdb" holds a blank: a command file names a file '
              'by its first word, so rename the file first.'),
             (["tab\tname.pdb"], 'The name "tab\tname.pdb" holds a blank: a command file names a file by its '
              'first word, so rename the file first.'),
             (["a.pdb", "b.pdb", "a.pdb"], 'Two files are named "a.pdb": a setup installs its files by name.')]
    for names, refusal in cases:
        run.load()
        run.driver.execute_script(
            "var transfer = new DataTransfer();"
            "arguments[0].forEach(function (name) { transfer.items.add(new File([new Uint8Array(100)], name)); });"
            "var drop = new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true });"
            "document.getElementById('make-drop').dispatchEvent(drop);", names)
        run.element("make-button").click()
        run.wait_for(lambda: run.text("make-output") != "", "the refusal of %r" % names)
        check_equal(run.output_lines("make-output"), [refusal], "refusal of %r" % names)
        check_equal(run.offered(), [], "downloads after the refusal")
    # A character above ASCII is no blank to the compiler, nor to the page.
    run.load()
    folder = run.folder("no-blank")
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), os.path.join(folder, "to\u00a0do.pdb"))
    run.pick("make-files", [os.path.join(folder, "to\u00a0do.pdb")])
    run.element("make-button").click()
    made = run.take_download("setup.exe")
    check_equal(made, read_bytes(run.compiled(folder, "~ADD\nto\u00a0do.pdb\n", files=())), "setup of to\u00a0do.pdb")


def test_make_setup_says_when_a_text_was_cut(run):
    """A licence of 100 lines of 60 bytes keeps 83 of them, as a command file's does, and the
    page says that the licence differs from the one typed."""
    licence = "".join("%02d %s\n" % (i, "x" * 56) for i in range(100))
    run.load()
    run.driver.execute_script("document.getElementById('make-licence').value = arguments[0];", licence)
    run.element("make-button").click()
    made = run.take_download("setup.exe")
    check_equal([data for kind, _, data in parse_records(made)], [licence[:83 * 60].encode()], "stored licence")
    check(run.output_lines("make-output")[-1].endswith(
        "The licence text in it differs from the one typed: a text holds at most 4999 bytes, lines that "
        "no longer fit are left out, and characters Windows-1252 lacks become \"?\". Open setup.exe above "
        "to see it as stored."), "note %r" % run.output_lines("make-output")[-1])


def test_make_setup_from_a_command_file(run):
    run.load()
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc"), os.path.join(PALM, "ToDoDB.pdb")])
    run.driver.execute_script("document.getElementById('command-details').open = true;")
    run.pick("command-file", [os.path.join(REPO, "examples", "commands.txt")])
    run.element("make-button").click()
    made = run.take_download("setup.exe")
    with open(os.path.join(REPO, "examples", "commands.txt")) as f:
        commands = f.read()
    check_equal(made, read_bytes(run.compiled(run.folder("command-native"), commands)), "setup from commands.txt")


def test_failed_make_offers_nothing(run):
    run.load()
    run.driver.execute_script("document.getElementById('command-details').open = true;")
    folder = run.folder("missing")
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write("~ADD\nmissing.prc\n~BANNER missing.bmp\n")
    run.pick("command-file", [os.path.join(folder, "commands.txt")])
    run.element("make-button").click()
    run.wait_for(lambda: run.text("make-output") != "", "the make report")
    run.native(folder, "new", "setup.exe")
    status, out, err = run.native(folder, "compile", "setup.exe", "commands.txt")
    check(status != 0, "the native compile passes")
    lines = run.output_lines("make-output")
    check_equal(lines[:2], ["setup.exe was not made: the command file names %s, which is not among the picked "
                            "files: pick it too." % name for name in ("missing.prc", "missing.bmp")], "verdict")
    check(out[0] in lines[2:] and all(e in lines[2:] for e in err), "the tool's lines %r in %r" % (out + err, lines))
    # A setup made is offered before its report is drawn.
    check_equal(run.offered(), [], "downloads offered")


def test_typed_text_line_that_reads_as_a_keyword(run):
    """A typed line the compiler would take for a keyword is refused; one that only looks
    like one is text, as in a command file."""
    cases = [("Terms\n  ~INFORMATION of a kind\nmore", "Line 2 of the licence text starts with ~INFORMATION, "
              "which a command file reads as a keyword, not as text. Change that line."),
             ("Terms\n~ADDX is no keyword", None)]
    for licence, refusal in cases:
        run.load()
        run.element("make-licence").send_keys(licence)
        run.element("make-button").click()
        if refusal:
            run.wait_for(lambda: run.text("make-output") != "", "the refusal")
            check_equal(run.output_lines("make-output"), [refusal], "refusal of %r" % licence)
            check_equal(run.offered(), [], "downloads offered with the refusal")
        else:
            made = run.take_download("setup.exe")
            expected = run.compiled(run.folder("keyword-native"), "~LICENSE\n%s\n" % licence, files=())
            check_equal(made, read_bytes(expected), "setup of %r" % licence)


def test_hostile_names_are_shown_as_text(run):
    folder = run.folder("hostile")
    palm = bytearray(read_bytes(os.path.join(PALM, "ToDoDB.pdb")))
    palm[0:32] = HOSTILE[:31].encode().ljust(32, b"\0")
    path = os.path.join(folder, "hostile.exe")
    write_bytes(path, read_bytes(example_setup(run, "hostile-source"))[:STUB_LENGTH] +
                record(REC_FILE, HOSTILE, bytes(palm), checksum=False))
    run.load()
    run.open_setup(path)
    row = run.rows()[0]
    check_equal(row[2], HOSTILE, "name cell")
    check_equal(row[5], "none", "checksum of a record written without one")
    check(row[4].startswith('"' + HOSTILE[:31] + '"'), "Palm name cell %r" % row[4])
    check_equal(run.driver.execute_script("return document.querySelectorAll('img').length;"), 0, "images")
    try:
        run.driver.switch_to.alert.dismiss()
        raise Failure("an alert ran")
    except NoAlertPresentException:
        pass
    run.driver.find_element(By.CSS_SELECTOR, "button[aria-label='Save %s']" % HOSTILE.replace("'", "\\'")).click()
    run.wait_for(lambda: run.text("extract-output") != "", "the save report")
    status, out, err = run.native(folder, "extract", "hostile.exe", "out")
    check_equal(run.output_lines("extract-output"), out + err, "the tool's refusal of that name")


def test_page_asks_for_its_own_files_only(run):
    del run.requests[:]
    run.load()
    run.open_setup(example_setup(run, "requests"))
    check(run.requests, "no request was logged")
    check_equal(sorted(set(run.requests) - OWN_FILES), [], "requests for other files")
    origin = run.address.rstrip("/")
    foreign = run.driver.execute_script(
        "var origin = arguments[0] + '/';"
        "return performance.getEntriesByType('resource').map(function (e) { return e.name; })"
        ".filter(function (n) { return n.indexOf(origin) !== 0; });", origin)
    check_equal(foreign, [], "resources from elsewhere")
    check_equal(run.violations(), [], "policy violations")
    policy = run.driver.execute_script(
        "return document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content;")
    check("default-src 'self'" in policy and "script-src 'self' 'wasm-unsafe-eval'" in policy, policy)


def test_single_file_page_is_styled_as_the_served_one(run):
    """The single file's policy lets its own style sheet apply: no violation while it loads,
    and its computed style is the served page's."""
    style = ("var b = getComputedStyle(document.body), h = getComputedStyle(document.querySelector('.drop'));"
             "return [b.maxWidth, b.fontFamily, b.paddingLeft, h.borderTopStyle, h.borderTopWidth];")
    run.load()
    served = run.driver.execute_script(style)
    check_equal(run.violations(), [], "policy violations of the served page")
    run.load(single=True)
    check_equal(run.violations(), [], "policy violations of the single file")
    check_equal(run.driver.execute_script(style), served, "computed style of the single file")
    check_equal(served[0], "960px", "the body's maximum width")


def test_single_file_page_from_the_disk(run):
    setup = example_setup(run, "single")
    run.load(single=True)
    run.open_setup(setup)
    check_equal(run.output_lines("verify-output"), run.native(os.path.dirname(setup), "verify", "setup.exe")[1],
                "verify")
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc"), os.path.join(PALM, "ToDoDB.pdb")])
    run.element("make-licence").send_keys("This software is provided as is.")
    run.element("make-information").send_keys("Synchronise to install.")
    run.element("make-button").click()
    check_equal(run.take_download("setup.exe"), read_bytes(setup), "made setup")
    check_equal(run.violations(), [], "policy violations")
    check_equal(run.driver.execute_script("return performance.getEntriesByType('resource').length;"), 0,
                "resources loaded")


def test_too_large_setup_is_refused_at_once(run):
    path = os.path.join(run.folder("large"), "large.exe")
    with open(path, "wb") as f:
        f.truncate(1024 * 1024 * 1024 + 1)   # sparse: nothing is read before the refusal
    run.load()
    started = time.time()
    run.pick("open-file", [path])
    run.wait_for(lambda: run.text("status").startswith("large.exe is"), "the refusal", timeout=10)
    check_equal(run.text("status"), "large.exe is 1024.0 MiB (1073741825 bytes): the page takes at most 1 GiB "
                "at a time. The packwright tool takes larger setups.", "refusal")
    check(time.time() - started < 5, "the refusal took %.1f s" % (time.time() - started))


def test_labelled_controls_and_phone_width(run):
    run.load()
    unlabelled = run.driver.execute_script(
        "return Array.from(document.querySelectorAll('input, textarea, button')).filter(function (c) {"
        " return !(c.labels && c.labels.length) && !c.getAttribute('aria-label') && !c.textContent.trim(); })"
        ".map(function (c) { return c.id || c.outerHTML; });")
    check_equal(unlabelled, [], "controls without a label")
    run.driver.set_window_size(390, 844)
    try:
        run.open_setup(example_setup(run, "phone"))
        overflow = run.driver.execute_script(
            "return document.documentElement.scrollWidth - document.documentElement.clientWidth;")
        check(overflow <= 0, "the page is %d pixels wider than a phone's window" % overflow)
        run.screenshot("web-phone")
    finally:
        run.driver.set_window_size(1200, 1000)


def test_open_shows_the_banner_and_lines_where_the_installer_does(run):
    """The banner is drawn as the installer shows it and the lines at the foot; a second
    branding record, or a first one the installer passes over, is said to be unused."""
    program = read_bytes(example_setup(run, "branding-source"))[:STUB_LENGTH]
    bitmap = banner_bitmap()
    used = branding_data("Ann's Palm tools, 2026", "ann.example.org/palm", bitmap)
    bad_parts = struct.pack("<i", 2) + used[4:516]           # says "banner" but holds none
    folder = run.folder("branding")
    cases = [("both.exe", [record(REC_LICENSE, "", b"Terms.\n"), record(REC_BRANDING, "", used),
                           record(REC_BRANDING, "", branding_data("second", "never shown"))],
              True, ["Ann's Palm tools, 2026", "ann.example.org/palm"], [None, "the banner", "unused: "]),
             ("broken.exe", [record(REC_BRANDING, "", bad_parts)], False, [], ["unused: "]),
             ("lines.exe", [record(REC_BRANDING, "", branding_data("Lines only", ""))], False,
              ["Lines only", ""], ["the banner"])]
    # The served page draws in its worker's results, the single file in its own.
    for single, (name, records, has_banner, lines, words) in [(False, c) for c in cases] + [(True, cases[0])]:
        run.load(single)
        path = os.path.join(folder, name)
        write_bytes(path, program + b"".join(records))
        run.open_setup(path)
        state = run.driver.execute_script(
            "var c = document.getElementById('banner-picture');"
            "return {lines: Array.from(document.querySelectorAll('#branding .foot-line')).map(function (p) {"
            " return p.textContent; }), text: document.getElementById('branding').textContent,"
            " size: c ? [c.width, c.height] : null,"
            " pixels: c ? [[0, 0], [0, 324], [50, 0], [20, 100]].map(function (p) {"
            "  return Array.from(c.getContext('2d').getImageData(p[1], p[0], 1, 1).data); }) : null};")
        check_equal(state["lines"], lines, "lines shown of %s" % name)
        check_equal(state["size"], [325, 51] if has_banner else None, "banner of %s" % name)
        if has_banner:
            check_equal(state["pixels"], [shown_pixel(0, 0), shown_pixel(0, 324), shown_pixel(50, 0),
                                          shown_pixel(20, 100)], "banner pixels of %s" % name)
        else:
            check("The program's own banner" in state["text"], "own banner said of %s: %r" % (name, state["text"]))
        check_equal("does not use" in state["text"], name == "broken.exe", "unused said of %s" % name)
        cells = [row[4] for row in run.rows() if row[1] == "branding"]
        check_equal(len(cells), len([w for w in words if w]), "branding rows of %s" % name)
        for cell, word in zip(cells, [w for w in words if w]):
            check(cell.startswith(word), "branding cell of %s: %r" % (name, cell))
        if name == "both.exe" and not single:
            run.screenshot("web-banner")
    check_equal(run.violations(), [], "policy violations of the single file")


def test_open_shows_the_title_the_installer_captions_its_windows_with(run):
    """The used title is the caption over the dialog's picture and its row says so; one the
    installer passes over keeps "Packwright" and its row says why."""
    program = read_bytes(example_setup(run, "title-source"))[:STUB_LENGTH]
    folder = run.folder("title")
    cases = [("titled.exe", [record(REC_TITLE, "", "Café 2.1".encode("cp1252")), record(REC_TITLE, "", b"Later")],
              "Café 2.1", ["the caption of the installer's windows", "unused: only the first title record counts"]),
             ("empty.exe", [record(REC_TITLE, "", b"")], "Packwright", ["unused: its length is 0 bytes, not 1 to 255"]),
             ("none.exe", [record(REC_LICENSE, "", b"Terms.\n")], "Packwright", [])]
    for name, records, caption, words in cases:
        run.load()
        path = os.path.join(folder, name)
        write_bytes(path, program + b"".join(records))
        run.open_setup(path)
        check_equal(run.driver.execute_script("return document.getElementById('window-caption').textContent;"),
                    caption, "caption shown of %s" % name)
        check_equal([row[4] for row in run.rows() if row[1] == "title"], words, "title rows of %s" % name)


def test_make_setup_with_the_authors_banner_and_lines(run):
    """A picked banner and typed lines make the native tool's setup for the same command file,
    a bitmap dropped among the Palm files is taken as the banner, and a bitmap of another
    size is refused in the page's words before anything is made."""
    folder = run.folder("make-banner")
    write_bytes(os.path.join(folder, "banner.bmp"), banner_bitmap())
    write_bytes(os.path.join(folder, "small.bmp"), banner_bitmap(324))
    run.load()
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc")])
    run.pick("make-banner", [os.path.join(folder, "banner.bmp")])
    run.element("make-notice").send_keys("Ann's Palm tools, 2026")
    run.element("make-web").send_keys("ann.example.org/palm")
    run.element("make-button").click()
    made = run.take_download("setup.exe")
    expected = run.compiled(folder, "~ADD\nhello-v1.prc\n~BANNER banner.bmp\n~NOTICE\nAnn's Palm tools, 2026\n"
                            "ann.example.org/palm\n", files=("hello-v1.prc",))
    check_equal(made, read_bytes(expected), "setup with the banner and lines")
    # Opened, it shows what was made.
    path = os.path.join(folder, "made.exe")
    write_bytes(path, made)
    run.open_setup(path)
    check_equal(run.driver.execute_script("return document.getElementById('banner-picture').width;"), 325, "banner")
    # Dropped among the Palm files, a bitmap is the banner, not a file to install.
    run.load()
    run.driver.execute_script(
        "var transfer = new DataTransfer();"
        "transfer.items.add(new File([Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); })],"
        " 'banner.bmp'));"
        "transfer.items.add(new File([Uint8Array.from(atob(arguments[1]), function (c) { return c.charCodeAt(0); })],"
        " 'hello-v1.prc'));"
        "document.getElementById('make-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer,"
        " bubbles: true, cancelable: true }));",
        base64.b64encode(banner_bitmap()).decode(), base64.b64encode(read_bytes(os.path.join(PALM, "hello-v1.prc"))).decode())
    check_equal(run.driver.execute_script("return Array.from(document.querySelectorAll('#make-list .name'))"
                                          ".map(function (s) { return s.textContent; });"),
                ["hello-v1.prc (859 bytes)"], "files listed")
    run.element("make-button").click()
    expected = run.compiled(folder, "~ADD\nhello-v1.prc\n~BANNER banner.bmp\n", files=("hello-v1.prc",))
    check_equal(run.take_download("setup.exe"), read_bytes(expected), "setup with the dropped banner")
    check(".bmp" in run.element("make-banner").get_attribute("accept").split(","), "the picker offers .bmp")
    # A bitmap of 324 x 51 is refused before anything is made.
    offered_before = len(run.offered())
    run.load()
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc")])
    run.pick("make-banner", [os.path.join(folder, "small.bmp")])
    run.element("make-button").click()
    run.wait_for(lambda: run.text("make-output") != "", "the refusal of small.bmp")
    check_equal(run.output_lines("make-output"), ["The banner small.bmp is not a bitmap of 325 × 51 pixels in "
                "24-bit or 32-bit colour, uncompressed or with bit fields: save it so from a paint program, or "
                "pick another."], "refusal")
    # A notice line the compiler would read as a keyword is refused, as a typed text's line is.
    run.load()
    run.pick("make-files", [os.path.join(PALM, "hello-v1.prc")])
    run.element("make-web").send_keys("~ADD more")
    run.element("make-button").click()
    run.wait_for(lambda: run.text("make-output") != "", "the refusal of the web line")
    check_equal(run.output_lines("make-output"), ["The web line starts with ~ADD, which a command file reads as a "
                                                  "keyword, not as text. Change that line."], "refusal")
    check_equal(run.offered()[offered_before:], [], "downloads after the refusals")


def test_make_refuses_a_setup_of_nothing(run):
    run.load()
    run.element("make-button").click()
    run.wait_for(lambda: run.text("make-output") != "", "the refusal")
    check_equal(run.output_lines("make-output"), ["Pick a Palm file, or type a licence or an information text."],
                "refusal")
    check_equal(run.offered(), [], "downloads after the refusal")
    # A text alone is something to make.
    run.element("make-information").send_keys("Nothing to install yet.")
    run.element("make-button").click()
    expected = run.compiled(run.folder("text-only"), "~INFORMATION\nNothing to install yet.\n", files=())
    check_equal(run.take_download("setup.exe"), read_bytes(expected), "setup of a text")


def test_opening_what_is_no_setup_clears_the_setup_before(run):
    folder = run.folder("no-setup")
    setup = example_setup(run, "before-no-setup")
    short = os.path.join(folder, "short.exe")
    write_bytes(short, read_bytes(setup)[:5000])
    run.load()
    run.open_setup(setup)
    run.element("save-all").click()
    run.take_downloads(["hello-v1.prc", "ToDoDB.pdb"])
    run.pick("add-files", [os.path.join(PALM, "ToDoDB.pdb")])
    run.open_setup(short)
    state = run.driver.execute_script(
        "function shown(id) { var e = document.getElementById(id); return e.offsetParent !== null; }"
        "return {save: shown('save-all'), add: shown('add-button'), addFiles: shown('add-files'),"
        " extract: shown('extract-output') || document.getElementById('extract-output').textContent !== '',"
        " records: document.querySelectorAll('#records tbody tr').length,"
        " texts: document.getElementById('texts').textContent,"
        " disabled: document.getElementById('add-button').disabled};")
    check_equal(state, {"save": False, "add": False, "addFiles": False, "extract": False, "records": 0, "texts": "",
                        "disabled": True}, "what stays of the setup before")
    check_equal(run.output_lines("verify-output")[:-1], run.native(folder, "verify", "short.exe")[1], "verify")


def test_bytes_that_are_no_utf8_show_as_windows_1252(run):
    """A file of a Windows-1252 command file is named by its bytes, which are no UTF-8; the
    tool shows each such byte as its Windows-1252 character, and so does the page."""
    folder = run.folder("cp1252")
    write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\ncaf\xe9.pdb\n")
    run.native(folder, "new", "setup.exe")
    done = subprocess.run([run.tool, "compile", "setup.exe", "commands.txt"], cwd=folder, capture_output=True,
                          timeout=60)
    check("café.pdb".encode() in done.stdout + done.stderr, "the tool's name in %r" % (done.stdout + done.stderr))
    for single in (False, True):
        run.load(single)
        run.driver.execute_script("document.getElementById('command-details').open = true;")
        run.pick("command-file", [os.path.join(folder, "commands.txt")])
        run.element("make-button").click()
        run.wait_for(lambda: run.text("make-output") != "", "the make report")
        lines = run.output_lines("make-output")
        check_equal(lines[0], "setup.exe was not made: the command file names café.pdb, which is not among the "
                    "picked files: pick it too.", "the page's words")
        for line in decoded_output(done.stdout) + decoded_output(done.stderr):
            check(line in lines, "the tool's line %r in %r" % (line, lines))


def test_long_lines_get_the_warning_of_the_text_area(run):
    columns = text_area_columns()
    licence = "Short line.\n" + "x" * 100 + "\n" + "y" * (columns + 1)
    run.load()
    run.driver.execute_script("document.getElementById('make-licence').value = arguments[0];", licence)
    run.element("make-information").send_keys("z" * columns)
    run.element("make-button").click()
    run.take_downloads(["setup.exe"])
    run.wait_for(lambda: run.text("make-output") != "", "the make report")
    warning = ("packwright: warning: ~LICENSE text: line 2 has 100 characters, and the installer's text area "
               "shows %d of a line (1 more line is longer too)." % columns)
    check(warning in run.output_lines("make-output"), "the warning in %r" % run.output_lines("make-output"))
    check(not any("~INFORMATION text" in line for line in run.output_lines("make-output")),
          "a warning for a line of %d: %r" % (columns, run.output_lines("make-output")))
    # An opened setup's texts get it too, from the native tool's setup of the same text.
    setup = run.compiled(run.folder("wide-open"), "~INFORMATION\n%s\n~LICENSE\n%s\n" % ("w" * 90, licence), files=())
    run.open_setup(setup)
    check_equal(run.driver.execute_script("return Array.from(document.querySelectorAll('#texts p.note'))"
                                          ".map(function (p) { return p.textContent; });"),
                ["~INFORMATION text: line 1 has 90 characters, and the installer's text area shows %d of a line."
                 % columns,
                 "~LICENSE text: line 2 has 100 characters, and the installer's text area shows %d of a line "
                 "(1 more line is longer too)." % columns], "warnings of the opened setup")


def test_records_readable_at_a_phone_width_of_360(run):
    """At 360 pixels no record needs a horizontal scroll: every cell lies within the window,
    and a name is not cut mid-word."""
    folder = run.folder("phone-360")
    data = read_bytes(os.path.join(PALM, "ToDoDB.pdb"))
    setup = os.path.join(folder, "names.exe")
    write_bytes(setup, read_bytes(example_setup(run, "phone-360-source"))[:STUB_LENGTH] +
                record(REC_FILE, "AddressBookBackup-2026.pdb", data))
    run.driver.set_window_size(360, 800)
    try:
        run.load()
        run.open_setup(setup)
        layout = run.driver.execute_script(
            "var width = document.documentElement.clientWidth;"
            "var cells = Array.from(document.querySelectorAll('#records td, #records td button'));"
            "var name = document.querySelector('#records td.name');"
            "var range = document.createRange(); range.selectNodeContents(name);"
            "return {overflow: document.documentElement.scrollWidth - width,"
            " outside: cells.filter(function (c) { var r = c.getBoundingClientRect();"
            "  return r.left < 0 || r.right > width; }).length,"
            " wrap: document.querySelector('.table-wrap').scrollWidth - document.querySelector('.table-wrap').clientWidth,"
            " nameLines: new Set(Array.from(range.getClientRects()).map(function (r) { return Math.round(r.top); })).size,"
            " save: document.querySelector('#records button').getBoundingClientRect().right <= width};")
        check_equal(layout, {"overflow": 0, "outside": 0, "wrap": 0, "nameLines": 1, "save": True}, "layout at 360 px")
    finally:
        run.driver.set_window_size(1200, 1000)


def test_server_sends_nosniff_and_answers_its_own_address_only(run):
    port = run.server.server_address[1]
    cases = [("127.0.0.1:%d" % port, 200), ("localhost:%d" % port, 200), ("LOCALHOST:%d" % port, 200),
             ("attacker.example:%d" % port, 421), ("127.0.0.1:%d" % (port + 1), 421), ("127.0.0.1", 421), (None, 421)]
    for host, status in cases:
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        try:
            connection.putrequest("GET", "/index.html", skip_host=True)
            if host is not None:
                connection.putheader("Host", host)
            connection.endheaders()
            answer = connection.getresponse()
            answer.read()
            check_equal(answer.status, status, "status for Host %r" % host)
            check_equal(answer.getheader("X-Content-Type-Options"), "nosniff", "nosniff for Host %r" % host)
        finally:
            connection.close()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", required=True)
    parser.add_argument("--single", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--screenshots")
    parser.add_argument("-k", dest="only")
    options = parser.parse_args()
    tests = collect_tests([sys.modules[__name__]], options.only)
    try:
        run = Run(options)
    except Exception as error:  # no browser: every test fails, and says why
        return run_tests(tests, None, "the browser did not start: %s" % error)

    def run_one(test):
        run.begin_test()
        passed = False
        try:
            test(run)
            passed = True
        finally:
            run.end_test(passed)
    try:
        return run_tests(tests, run_one)
    finally:
        run.close()


if __name__ == "__main__":
    sys.exit(main())
