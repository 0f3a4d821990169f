"""test_native_tool.py: the native packwright tool and the Windows program compile the same
command file into the same bytes. One rich command file (licence, several information texts,
files, and the edge cases of the command-file format that decide what is appended) is
compiled with packwright.exe -c under Wine and with the native tool, each in a folder of its
own holding the same files, and the two setups are compared byte for byte. The native tool
is the host build's (PACKWRIGHT_TOOL names another)."""
import os
import shutil
import subprocess

from tests.support.dialogs import *  # noqa: F401,F403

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
