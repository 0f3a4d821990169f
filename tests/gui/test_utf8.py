"""test_utf8.py: command files as editors save them today. One command file, saved in UTF-8
with the byte-order mark, in UTF-8 without it and in Windows-1252, is compiled with
packwright.exe -c under Wine and with the native tool, each in a folder of its own; the two
setups are the same bytes, the records are the Windows-1252 ones spelt out here, and the two
reports say the same. The installer then shows the licence's letters themselves, read from
its edit control in UTF-16."""
import os
import re
import shutil
import subprocess

from tests.support import harness
from tests.support.checks import FIXTURES, REPO, check, check_equal, fixture_bytes, read_bytes
from tests.support.dialogs import (CHOICE_CAPTION, check_records, compile_run, copy_fixtures,
                                   parse_setup, run_cases)
from tests.support.resource_ids import IDCANCEL, IDC_FILE_LIST, IDC_MESSAGE_TEXT, IDOK
from tests.support.setup_format import REC_FILE, REC_INFORMATION, REC_LICENSE

session = None

NATIVE_TOOL = os.environ.get("PACKWRIGHT_TOOL", os.path.join(REPO, "build", "host", "cli", "packwright"))
LICENCE = "Café … €5\r\n"
STORED_LICENCE = b"Caf\xe9 \x85 \x805\n"
NAMED = "Café.prc"           # spelt in Windows-1252 as Caf\xe9.prc
UNSPELLABLE = "Petőfi.prc"   # U+0151 has no Windows-1252 byte, and no best fit is taken
REPLACED = "~INFORMATION text: characters with no Windows-1252 spelling were stored as '?'."
UNSPELT_NAME = "The file's name cannot be spelt in Windows-1252, the code page of record names."
ADD_FAILED = "Packwright Error - Could not open file."
SUCCESS = "Success : Command file processed"

UTF8_COMMANDS = ("~LICENSE\r\n" + LICENCE + "~INFORMATION\r\nPetőfi\r\n"
                 "~ADD\r\n%s\r\nhello-v1.prc\r\n~ADD\r\n%s\r\n" % (NAMED, UNSPELLABLE))
UTF8_RECORDS = [(REC_LICENSE, "", STORED_LICENCE), (REC_INFORMATION, "", b"Pet?fi\n"),
                (REC_FILE, NAMED, fixture_bytes("ToDoDB.pdb")),
                (REC_FILE, "hello-v1.prc", fixture_bytes("hello-v1.prc"))]


def utf8_report(refused_as):
    return [REPLACED, NAMED + " (added)", "hello-v1.prc (added)", ADD_FAILED, refused_as, " ",
            UNSPELT_NAME, SUCCESS]


# (what, command file bytes, records, Windows report lines, native report lines). The
# Windows report spells a path from a UTF-8 file in Windows-1252 ('?' where it has no byte);
# the native tool prints it as it stands. A Windows-1252 file's paths are the ANSI code
# page's bytes, which the native tool cannot open by their UTF-8 names, so it names ASCII ones.
CASES = [
    ("UTF-8 with the byte-order mark", b"\xef\xbb\xbf" + UTF8_COMMANDS.encode("utf-8"), UTF8_RECORDS,
     utf8_report("Pet?fi.prc"), utf8_report(UNSPELLABLE)),
    ("UTF-8 without it", UTF8_COMMANDS.encode("utf-8"), UTF8_RECORDS,
     utf8_report("Pet?fi.prc"), utf8_report(UNSPELLABLE)),
    ("Windows-1252", ("~LICENSE\r\n" + LICENCE + "~INFORMATION\r\ncafé\r\n~ADD\r\nhello-v1.prc\r\n").encode("cp1252"),
     [(REC_LICENSE, "", STORED_LICENCE), (REC_INFORMATION, "", b"caf\xe9\n"),
      (REC_FILE, "hello-v1.prc", fixture_bytes("hello-v1.prc"))],
     ["hello-v1.prc (added)", SUCCESS], ["hello-v1.prc (added)", SUCCESS]),
]


def prepare_folder(name, commands):
    folder = session.temp_dir(name)
    copy_fixtures(folder)
    for fixture in (NAMED, UNSPELLABLE):
        shutil.copyfile(os.path.join(FIXTURES, "ToDoDB.pdb"), os.path.join(folder, fixture))
    with open(os.path.join(folder, "commands.txt"), "wb") as f:
        f.write(commands)
    return folder


def compile_both(commands):
    """Compiles `commands` with packwright.exe -c and with the native tool; returns both
    folders and reports, each report as its lines."""
    windows = prepare_folder("utf8-windows", commands)
    session.copy_program(windows)
    session.copy_program(windows, "setup.exe")
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], windows)
    check_equal(code, 1, "the Windows program's exit code")
    native = prepare_folder("utf8-native", commands)
    subprocess.run([NATIVE_TOOL, "new", "setup.exe"], cwd=native, check=True, timeout=60)
    done = subprocess.run([NATIVE_TOOL, "compile", "setup.exe", "commands.txt"], cwd=native,
                          capture_output=True, timeout=60)
    check(report.endswith("\r\r\n"), "the Windows report ends its last line")
    return (windows, report[:-3].split("\r\r\n"), native,
            done.stdout.decode("utf-8").rstrip("\n").split("\n"), done.returncode)


def test_both_compilers_store_utf8_and_windows1252_command_files_alike():
    check(os.access(NATIVE_TOOL, os.X_OK), "no native tool at %s" % NATIVE_TOOL)

    def run_case(what, commands, records, windows_lines, native_lines):
        windows, windows_report, native, native_report, status = compile_both(commands)
        windows_setup = read_bytes(os.path.join(windows, "setup.exe"))
        check(windows_setup == read_bytes(os.path.join(native, "setup.exe")), "the two setups differ")
        check_records(parse_setup(os.path.join(windows, "setup.exe")), records, "the setup")
        check_equal(windows_report, windows_lines, "the Windows report")
        check_equal(native_report, native_lines, "the native tool's output")
        check_equal(status, 1 if ADD_FAILED in native_lines else 0, "the native tool's exit status")
    run_cases(CASES, run_case)


def wide_text(window, control):
    """The control's text in UTF-16 as the driver answers it, \\uXXXX read back."""
    answer = harness._unescape(session.command("wtext %s %s" % (window, control)))
    return re.sub(r"\\u([0-9a-f]{4})", lambda m: chr(int(m.group(1), 16)), answer)


def test_installer_shows_the_letters_of_a_utf8_licence():
    windows, _, _, _, _ = compile_both(CASES[0][1])
    program = session.start_program(os.path.join(windows, "setup.exe"), cwd=windows)
    dialog = session.wait_dialog()
    check_equal(wide_text(dialog, IDC_MESSAGE_TEXT), LICENCE, "the licence as the edit control holds it")
    session.screenshot("licence-utf8")
    session.click(dialog, IDOK)
    choice = session.wait_window(CHOICE_CAPTION, IDC_FILE_LIST)
    check_equal(session.items(choice, IDC_FILE_LIST), [NAMED, "hello-v1.prc"], "the files offered")
    session.click(choice, IDCANCEL)
    check_equal(program.exit_code(), 0, "exit code after cancelling the file choice")
