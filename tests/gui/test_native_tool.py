"""test_native_tool.py: the native packwright tool and the Windows program compile the same
command file into the same bytes. One rich command file (licence, several information texts,
files, and the edge cases of the command-file format that decide what is appended) is
compiled with packwright.exe -c under Wine and with the native tool, each in a folder of its
own holding the same files, and the two setups are compared byte for byte. Random command
files then go through both the same way, their log lines compared as well. The native tool
is the host build's (PACKWRIGHT_TOOL names another)."""
import os
import random
import shutil
import struct
import subprocess

from tests.support.bitmaps import editor_banners, record_rows
from tests.support.checks import FIXTURES, REPO, check, check_equal, read_bytes, write_bytes
from tests.support.dialogs import (check_records, compile_run, copy_fixtures, fixture_record,
                                   parse_setup, write_setup)
from tests.support.setup_format import REC_BRANDING, REC_FILE, REC_INFORMATION, REC_LICENSE

session = None

NATIVE_TOOL = os.environ.get("PACKWRIGHT_TOOL", os.path.join(REPO, "build", "host", "cli", "packwright"))
# A file name outside ASCII: Windows-1252 bytes under Wine, UTF-8 on the native side.
ACCENTED = "Café€.prc"


def rich_command_file():
    """The command file as text, its line ends already chosen: CR LF in most places (a
    text-mode read drops the CR), bare LF and a lone CR elsewhere."""
    licence_lines = ["Licence of the test setup", "", "   indented, with a\ttab", "~ADDX does not end it"]
    filler = ["%02d " % i + "x" * 56 for i in range(90)]  # 60 bytes each: a text holds 83 of them
    parts = [
        "lines before the first keyword are ignored\r\n",
        "  ~LICENSE words after the keyword are ignored\r\n",
        "".join(line + "\r\n" for line in licence_lines),
        "~AGREE\r\n", "an ~AGREE section leaves no trace\r\n",
        "~INFORMATION\r\n", "First information text.\r\n",
        "L" * 600 + "\r\n",  # read as a piece of 511 characters and one of 89
        "~ADD\r\n", "hello-v1.prc\r\n", "%s second-name-ignored\r\n" % ACCENTED,
        "\r\n",
        "missing.prc\r\n",  # cannot be added: the rest of this section is skipped
        "ToDoDB.pdb\r\n", "~ADDX is still inside the skipped section\r\n",
        "~INFORMATION\n", "Second text, bare line feeds,\n", "a lone\rcarriage return.\n",
        "~ADD\n", "ToDoDB.pdb\n",
        "~LICENSE\r\n", "".join(line + "\r\n" for line in filler),
        "~INFORMATION\r\n", "the last text ends without a line feed",
        "\x1a",  # Ctrl-Z: nothing after it is read
        "\r\n~ADD\r\nhello-v1.prc\r\n",
    ]
    return "".join(parts)


def prepare_folder(name, encoding):
    folder = session.temp_dir(name)
    copy_fixtures(folder)
    shutil.copyfile(os.path.join(FIXTURES, "ToDoDB.pdb"), os.path.join(folder, ACCENTED))
    with open(os.path.join(folder, "commands.txt"), "wb") as f:
        f.write(rich_command_file().encode(encoding))
    return folder


def test_native_tool_compiles_the_same_bytes_as_the_windows_program():
    check(os.access(NATIVE_TOOL, os.X_OK), "no native tool at %s" % NATIVE_TOOL)
    windows = prepare_folder("windows-compile", "cp1252")
    session.copy_program(windows)
    session.copy_program(windows, "setup.exe")
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], windows)
    check_equal(code, 1, "the Windows program's exit code")

    native = prepare_folder("native-compile", "utf-8")
    subprocess.run([NATIVE_TOOL, "new", "setup.exe"], cwd=native, check=True, timeout=60)
    done = subprocess.run([NATIVE_TOOL, "compile", "setup.exe", "commands.txt"], cwd=native,
                          capture_output=True, timeout=60)
    check_equal(done.returncode, 1, "the native tool's exit status (missing.prc was not added)")

    windows_setup = read_bytes(os.path.join(windows, "setup.exe"))
    native_setup = read_bytes(os.path.join(native, "setup.exe"))
    check_equal(len(native_setup), len(windows_setup), "setup lengths")
    first_difference = next((i for i, (a, b) in enumerate(zip(windows_setup, native_setup)) if a != b), None)
    check(first_difference is None, "the setups differ first at byte %s" % first_difference)

    # What both appended, read independently, so that a fault the two share shows too.
    filler = "".join("%02d " % i + "x" * 56 + "\n" for i in range(83))
    expected = [
        (REC_LICENSE, "", b"Licence of the test setup\n\n   indented, with a\ttab\n~ADDX does not end it\n"),
        (REC_INFORMATION, "", b"First information text.\n" + b"L" * 600 + b"\n"),
        (REC_FILE, "hello-v1.prc", read_bytes(os.path.join(FIXTURES, "hello-v1.prc"))),
        (REC_FILE, ACCENTED, read_bytes(os.path.join(FIXTURES, "ToDoDB.pdb"))),
        (REC_INFORMATION, "", b"Second text, bare line feeds,\na lone\rcarriage return.\n"),
        (REC_FILE, "ToDoDB.pdb", read_bytes(os.path.join(FIXTURES, "ToDoDB.pdb"))),
        (REC_LICENSE, "", filler.encode()),
        (REC_INFORMATION, "", b"the last text ends without a line feed"),
    ]
    check_records(parse_setup(os.path.join(native, "setup.exe")), expected, "the native setup")

    # The same log, line for line: the report's entries end in "\r\r\n", the tool's in "\n".
    lines = ["hello-v1.prc (added)", "%s (added)" % ACCENTED, "Packwright Error - Could not open file.",
             "missing.prc", " ", "ToDoDB.pdb (added)", "Success : Command file processed"]
    check_equal(report, "".join(line + "\r\r\n" for line in lines), "the Windows report")
    check_equal(done.stdout.decode("utf-8"), "".join(line + "\n" for line in lines), "the native tool's output")


def test_banners_as_editors_save_them_give_the_same_setup_on_both():
    """Each form ImageMagick writes a banner in, and both row orders, compiled with its lines
    by packwright.exe -c under Wine and by the native tool: the same setup bytes, whose record
    holds the 24-bit bottom-up file's rows; a banner of another size is refused by both with
    its size named."""
    check(os.access(NATIVE_TOOL, os.X_OK), "no native tool at %s" % NATIVE_TOOL)
    windows, native = session.temp_dir("banners-windows"), session.temp_dir("banners-native")
    banners = editor_banners(windows)
    subprocess.run(["convert", "picture.png", "-resize", "320x50!", "-alpha", "off", "BMP3:small.bmp"], cwd=windows,
                   check=True, timeout=120)
    for name in os.listdir(windows):
        shutil.copyfile(os.path.join(windows, name), os.path.join(native, name))
    session.copy_program(windows)
    pixels = record_rows(os.path.join(windows, "b24.bmp"))
    lines = b"by Ann".ljust(256, b"\0") + b"ann.example.org".ljust(256, b"\0")
    for what, name in banners + [("another size", "small.bmp")]:
        commands = ("~NOTICE\nby Ann\nann.example.org\n~BANNER %s\n" % name).encode()
        for folder in (windows, native):
            write_bytes(os.path.join(folder, "commands.txt"), commands)
        session.copy_program(windows, "setup.exe")
        report, code = compile_run(["-c", "setup.exe", "commands.txt"], windows)
        session.end_test()
        subprocess.run([NATIVE_TOOL, "new", "--force", "setup.exe"], cwd=native, check=True, timeout=60)
        done = subprocess.run([NATIVE_TOOL, "compile", "setup.exe", "commands.txt"], cwd=native,
                              capture_output=True, timeout=60)
        refused = ["Banner refused: small.bmp is 320 x 50 pixels, not 325 x 51."] if name == "small.bmp" else []
        shown = refused + ["Success : Command file processed"]
        # The Windows compiler's exit code is 1 whatever happened.
        check_equal((code, report.split("\r\r\n")[:-1]), (1, shown), "the Windows report, %s" % what)
        check_equal((done.returncode, done.stdout.decode().split("\n")[:-1]), (len(refused), shown),
                    "the native tool's lines, %s" % what)
        check(read_bytes(os.path.join(windows, "setup.exe")) == read_bytes(os.path.join(native, "setup.exe")),
              "the setups differ, %s" % what)
        check_records(parse_setup(os.path.join(native, "setup.exe")),
                      [] if refused else [(REC_BRANDING, "", struct.pack("<i", 3) + lines + pixels)],
                      "the record of %s" % what)


# --- a differential of random command files ---------------------------------------------------

# How many random command files, and from which seed; a longer search sets them, e.g.
# PACKWRIGHT_DIFFERENTIAL_RUNS=1000 PACKWRIGHT_DIFFERENTIAL_SEED=7.
DIFFERENTIAL_RUNS = int(os.environ.get("PACKWRIGHT_DIFFERENTIAL_RUNS", "12"))
DIFFERENTIAL_SEED = int(os.environ.get("PACKWRIGHT_DIFFERENTIAL_SEED", "1"))

# Names that mean the same on both systems: files, a folder, the setup and the command file
# themselves, paths through a sub-folder, a missing file, devices and names no file can hold.
# Left out, since the two systems rightly read them apart: a backslash or a colon (a path on
# Windows, part of a name natively), a trailing dot or blank (Windows drops it), another
# letter case, bytes above 127 (the command file is Windows-1252 there, UTF-8 here), and
# paths near 260 bytes (the two folders' names differ in length).
DIFFERENTIAL_NAMES = [b"hello-v1.prc", b"ToDoDB.pdb", b"empty.pdb", b"odd.pqa", b"commands.txt", b"setup.exe",
                      b"sub/inner.pdb", b"sub/../ToDoDB.pdb", b"./empty.pdb", b"missing.prc", b"sub/missing.pdb",
                      b"folder", b"sub", b"NUL", b"nul.pdb", b"aux.pdb", b"CON", b"COM1", b"lpt3.prc", b"q?.pdb",
                      b"st*r.prc", b"a<b.pdb", b"p|q.pdb", b'h".prc', b"bell\x07.pdb", b"esc\x1b[1m.pdb"]
KEYWORDS = [b"~LICENSE", b"~INFORMATION", b"~AGREE", b"~ADD"]


def random_line(rng, in_add):
    """One line's content, without its end: a file name (most lines inside ~ADD), a keyword
    look-alike, a blank or NUL-bearing line, a long one read in pieces, or text. Inside ~ADD
    every first token keeps to what DIFFERENTIAL_NAMES may hold."""
    pick = rng.random()
    if in_add and pick < 0.6:
        name = rng.choice(DIFFERENTIAL_NAMES)
        return rng.choice([b"", b" ", b"\t"]) + name + rng.choice([b"", b" second.prc", b"\t"])
    if pick < 0.7:
        return rng.choice([b"", b"   ", b"~ADDX", b"~add", b"text ~ADD", b"a\x00~ADD", b"\x0b\x0c",
                           b"a lone\rreturn"])
    letters = b"ab ~\t" if in_add else b"ab ~\t\x80\xe9"
    if pick < 0.8:
        return bytes(rng.choice(letters) for _ in range(rng.choice([300, 508, 509, 510, 511, 600])))
    if in_add:
        return bytes(rng.choice(b"xyz09-_~") for _ in range(rng.randrange(1, 12)))
    return bytes(rng.randrange(32, 256) for _ in range(rng.randrange(0, 40)))


def random_command_file(rng):
    """Sections in any order, lines ending in CR LF or LF (a lone CR ends no line), now and
    then a Ctrl-Z."""
    parts = []
    for _ in range(rng.randrange(1, 9)):
        keyword = rng.choice(KEYWORDS)
        parts.append(rng.choice([b"", b"  ", b"\r\t"]) + keyword + rng.choice([b"", b" ignored"]))
        parts += [random_line(rng, keyword == b"~ADD") for _ in range(rng.randrange(0, 7))]
    ends = [rng.choice([b"\r\n", b"\n"]) for _ in parts]
    data = b"".join(part + end for part, end in zip(parts, ends))
    if rng.random() < 0.1:
        at = rng.randrange(len(data) + 1)
        data = data[:at] + b"\x1a" + data[at:]
    return data


def prepare_differential_folder(name):
    folder = session.temp_dir(name)
    copy_fixtures(folder)
    os.makedirs(os.path.join(folder, "folder"))
    os.makedirs(os.path.join(folder, "sub"))
    for path, data in (("empty.pdb", b""), ("odd.pqa", bytes(range(256)) * 3), ("sub/inner.pdb", b"inner")):
        with open(os.path.join(folder, path), "wb") as f:
            f.write(data)
    return folder


def test_random_command_files_log_and_write_the_same_on_both():
    from tests.gui import test_names
    check(os.access(NATIVE_TOOL, os.X_OK), "no native tool at %s" % NATIVE_TOOL)
    ports = test_names.repoint_ports(session.temp_dir("ports"))
    try:
        windows = prepare_differential_folder("differential-windows")
        session.copy_program(windows)
        native = prepare_differential_folder("differential-native")
        # Setups that already hold 99 and 100 files: the last one that fits, and none.
        full = [fixture_record("f%03d.pdb" % i, "hello-v1.prc") for i in range(100)]
        starts = {"bare": [], "99 files": full[:99], "100 files": full}
        # The case a longer search found first: a folder on a full setup is still a file that
        # cannot be opened.
        cases = [("100 files", b"~ADD\nfolder\nToDoDB.pdb\n")]
        rng = random.Random(DIFFERENTIAL_SEED)
        cases += [(rng.choice(sorted(starts)), random_command_file(rng)) for _ in range(DIFFERENTIAL_RUNS)]
        for number, (start, commands) in enumerate(cases):
            what = "command file %d (%s setup) %r" % (number, start, commands[:200])
            for folder in (windows, native):
                write_setup(os.path.join(folder, "setup.exe"), starts[start])
                with open(os.path.join(folder, "commands.txt"), "wb") as f:
                    f.write(commands)
            report, _ = compile_run(["-c", "setup.exe", "commands.txt"], windows)
            session.end_test()
            done = subprocess.run([NATIVE_TOOL, "compile", "setup.exe", "commands.txt"], cwd=native,
                                  capture_output=True, timeout=60)
            printed = done.stdout.decode("cp1252").split("\n")
            check_equal(printed[-1], "", "the native output's end, %s" % what)
            check_equal(printed[:-1], report.split("\r\r\n")[:-1], "the log lines, %s" % what)
            check(read_bytes(os.path.join(windows, "setup.exe")) == read_bytes(os.path.join(native, "setup.exe")),
                  "the setups differ after %s" % what)
        test_names.check_ports_untouched(ports)
    finally:
        test_names.restore_ports(ports)


def test_names_outside_ascii_give_the_same_setup_and_lines_on_both():
    """A Windows-1252 command file naming Café.pdb by the byte 0xE9, and a UTF-8 one naming a
    file with U+009B (a terminal's CSI) in its name, each compiled by both in folders that
    hold the same files under their UTF-8 names, as Wine spells them: the same setup bytes,
    and the same lines, the control character shown as '?' by both."""
    check(os.access(NATIVE_TOOL, os.X_OK), "no native tool at %s" % NATIVE_TOOL)
    csi = "a\u009b31m.pdb"
    cases = [
        ("Windows-1252", b"~ADD\nCaf\xe9.pdb\nhello-v1.prc\n",
         ["Café.pdb (added)", "hello-v1.prc (added)", "Success : Command file processed"]),
        ("UTF-8", ("~ADD\nhello-v1.prc\n%s\nToDoDB.pdb\n" % csi).encode(),
         ["hello-v1.prc (added)", "Packwright Error - Could not open file.", "a?31m.pdb", " ",
          "The file's name cannot be spelt in Windows-1252, the code page of record names.",
          "Success : Command file processed"]),
    ]
    for what, commands, lines in cases:
        folders = []
        for side in ("windows", "native"):
            folder = session.temp_dir("names-%s-%s" % (side, what))
            copy_fixtures(folder)
            shutil.copyfile(os.path.join(FIXTURES, "ToDoDB.pdb"), os.path.join(folder, "Café.pdb"))
            shutil.copyfile(os.path.join(FIXTURES, "ToDoDB.pdb"), os.path.join(folder, csi))
            with open(os.path.join(folder, "commands.txt"), "wb") as f:
                f.write(commands)
            folders.append(folder)
        windows, native = folders
        session.copy_program(windows)
        session.copy_program(windows, "setup.exe")
        report, _ = compile_run(["-c", "setup.exe", "commands.txt"], windows)
        session.end_test()
        subprocess.run([NATIVE_TOOL, "new", "setup.exe"], cwd=native, check=True, timeout=60)
        done = subprocess.run([NATIVE_TOOL, "compile", "setup.exe", "commands.txt"], cwd=native,
                              capture_output=True, timeout=60)
        check_equal(report.split("\r\r\n")[:-1], lines, "the Windows report, %s" % what)
        check_equal(done.stdout.decode("utf-8").split("\n")[:-1], lines, "the native tool's lines, %s" % what)
        check(read_bytes(os.path.join(windows, "setup.exe")) == read_bytes(os.path.join(native, "setup.exe")),
              "the setups differ, %s" % what)
