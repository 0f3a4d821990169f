"""test_cli.py: runs the native packwright tool (the sanitized host build) as an author
would, on real Palm files, and checks its output, its exit status and the bytes it writes.
Setups are built and parsed here byte by byte, independently of the tool's own core.

    python3 -m tests.cli.test_cli --tool build/host/cli/packwright --program build/windows/packwright.exe [-k WORD]
"""
import argparse
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

from tests.support.bitmaps import editor_banners, record_rows
from tests.support.checks import (FIXTURES, REPO, Failure, check, check_equal, read_bytes,  # noqa: F401
                                  text_area_columns, write_bytes)
from tests.support.runner import collect_tests, run_tests
from tests.support.setup_format import (DATA_CHECKSUM_MARK, HEADER_SIZE, REC_BRANDING, REC_FILE,  # noqa: F401
                                        REC_INFORMATION, REC_LICENSE, REC_TITLE, STUB_LENGTH, header,
                                        parse_records,
                                        record)

HERE = os.path.dirname(os.path.abspath(__file__))
PALM = FIXTURES

TOOL = None
PROGRAM = None
# The warning of a command file that adds no file.
NOTHING_TO_INSTALL = b"packwright: warning: the setup would install nothing: no ~ADD section names a file\n"


def palm_file(name):
    return read_bytes(os.path.join(PALM, name))


def run(args, cwd, unprivileged=False):
    """Runs the tool; (exit status, standard output, standard error) as bytes. Unprivileged,
    a run as root drops to nobody, so that file permissions hold for it."""
    prefix = []
    if unprivileged and os.geteuid() == 0:
        prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        os.chmod(cwd, 0o777)
    done = subprocess.run(prefix + [TOOL] + args, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def error_lines(err):
    return err.decode("utf-8", errors="replace").splitlines()


def foreign_program():
    """A Windows program that is not a setup's: the program's own headers, its last section
    made to run on to byte 400000, as a larger program's would."""
    data = bytearray(read_bytes(PROGRAM).ljust(400000, b"\x90"))
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    last = pe + 24 + optional_size + 40 * (count - 1)
    start = struct.unpack_from("<I", data, last + 20)[0]
    struct.pack_into("<I", data, last + 16, 400000 - start)
    return bytes(data)


def make_setup(folder, payload, name="setup.exe"):
    path = os.path.join(folder, name)
    write_bytes(path, read_bytes(PROGRAM) + payload)
    return path


def json_list(folder, setup, status=0):
    code, out, err = run(["list", setup, "--json"], folder)
    check_equal(code, status, "list --json exit status (%s)" % err.decode(errors="replace"))
    return json.loads(out.decode("utf-8"))


# --- new and compile -------------------------------------------------------------------------

def test_new_writes_the_embedded_program_and_replaces_records_only_when_forced(folder):
    program = read_bytes(PROGRAM)
    with_records = program + record(REC_FILE, b"a.prc", b"x")
    write_bytes(os.path.join(folder, "bare.exe"), program)
    write_bytes(os.path.join(folder, "empty.exe"), b"")
    for target in ("fresh.exe", "bare.exe", "empty.exe"):
        code, out, err = run(["new", target], folder)
        check_equal((code, out, err), (0, b"", b""), "new %s" % target)
        check_equal(read_bytes(os.path.join(folder, target)), program, target)
    refused = [
        ("setup.exe", with_records, "packwright: setup.exe holds %d bytes after the program (records, or a "
         "signature); 'new --force' replaces it" % (len(with_records) - STUB_LENGTH)),
        ("notes.txt", b"an author's notes\n", "packwright: notes.txt exists and is not a bare program; "
         "'new --force' replaces it"),
    ]
    for target, data, message in refused:
        write_bytes(os.path.join(folder, target), data)
        code, out, err = run(["new", target], folder)
        check_equal((code, out, error_lines(err)), (1, b"", [message]), "new over %s" % target)
        check_equal(read_bytes(os.path.join(folder, target)), data, "%s kept" % target)
        check_equal(run(["new", "--force", target], folder)[0], 0, "new --force over %s" % target)
        check_equal(read_bytes(os.path.join(folder, target)), program, "%s replaced when forced" % target)
    code, _, err = run(["new", "no/such/folder/setup.exe"], folder)
    check_equal((code, error_lines(err)), (1, ["packwright: cannot write no/such/folder/setup.exe: "
                                               "No such file or directory"]), "new into a missing folder")
    check_equal(sorted(os.listdir(folder)), ["bare.exe", "empty.exe", "fresh.exe", "notes.txt", "setup.exe"],
                "files left (no temporary file)")


def test_compile_onto_a_missing_setup_writes_the_program_first(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    write_bytes(os.path.join(folder, "commands.txt"), b"~LICENSE\nL\n~ADD\nhello-v1.prc\n")
    code, out, err = run(["compile", "typo.exe", "commands.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (0, b"hello-v1.prc (added)\nSuccess : Command file processed\n",
                 ["packwright: typo.exe did not exist: wrote the bare program there first, as 'packwright new' does"]),
                "compile onto a missing setup")
    data = read_bytes(os.path.join(folder, "typo.exe"))
    check_equal(data[:STUB_LENGTH], read_bytes(PROGRAM), "the program in front")
    check_equal(parse_records(data), [(REC_LICENSE, b"", b"L\n"), (REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc"))],
                "then the records")
    check_equal(run(["verify", "typo.exe"], folder)[0], 0, "a setup that verifies")
    code, out, err = run(["compile", "no/such/setup.exe", "commands.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"", ["packwright: cannot write no/such/setup.exe: No such file or directory"]),
                "a setup in a missing folder")
    code, out, err = run(["compile", "other.exe", "none.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"Error in processing command file.\n",
                 ["packwright: cannot open the command file none.txt: No such file or directory"]),
                "a missing command file writes no setup either")
    check_equal(sorted(os.listdir(folder)), ["commands.txt", "hello-v1.prc", "typo.exe"], "files left")


def test_compile_appends_what_the_command_file_lists(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    write_bytes(os.path.join(folder, "commands.txt"),
                b"~LICENSE\r\nYou may install these.\r\n\r\n~INFORMATION\nRead me.\n"
                b"~ADD\nhello-v1.prc extra\nToDoDB.pdb\n")
    check_equal(run(["new", "setup.exe"], folder)[0], 0, "new")
    # The second run appends the same files again, as the Windows program does, and says so.
    again = b"".join(b"packwright: warning: setup.exe already held a file named %s; the installer will write "
                     b"the later one, appended now\n" % name for name in (b"hello-v1.prc", b"ToDoDB.pdb"))
    for command, errors in (("compile", b""), ("-c", again)):
        code, out, err = run([command, "setup.exe", "commands.txt"], folder)
        check_equal(out, b"hello-v1.prc (added)\nToDoDB.pdb (added)\nSuccess : Command file processed\n",
                    "%s output" % command)
        check_equal((code, err), (0, errors), "%s status and errors" % command)
    once = [(REC_LICENSE, b"", b"You may install these.\n\n"), (REC_INFORMATION, b"", b"Read me.\n"),
            (REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc")), (REC_FILE, b"ToDoDB.pdb", palm_file("ToDoDB.pdb"))]
    check_equal(parse_records(read_bytes(os.path.join(folder, "setup.exe"))), once + once, "records")


def test_build_writes_the_setup_afresh_and_the_same_bytes_each_time(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    write_bytes(os.path.join(folder, "commands.txt"), b"~LICENSE\nL\n~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    expected = [(REC_LICENSE, b"", b"L\n"), (REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc")),
                (REC_FILE, b"ToDoDB.pdb", palm_file("ToDoDB.pdb"))]
    # Onto nothing, onto a setup with records of its own, and onto its own result.
    make_setup(folder, sample_payload(), "old.exe")
    builds = []
    for setup in ("setup.exe", "old.exe", "setup.exe"):
        code, out, err = run(["build", setup, "commands.txt"], folder)
        check_equal((code, out, err), (0, b"hello-v1.prc (added)\nToDoDB.pdb (added)\nSuccess : Command file processed\n",
                                       b""), "build %s" % setup)
        builds.append(read_bytes(os.path.join(folder, setup)))
        check_equal(builds[-1][:STUB_LENGTH], read_bytes(PROGRAM), "the program in front of %s" % setup)
        check_equal(parse_records(builds[-1]), expected, "the records of %s, once" % setup)
    check(builds[0] == builds[1] == builds[2], "every build gives the same bytes")
    # The same bytes as new and compile make.
    run(["new", "fresh.exe"], folder)
    run(["compile", "fresh.exe", "commands.txt"], folder)
    check_equal(read_bytes(os.path.join(folder, "fresh.exe")), builds[0], "new and compile give those bytes too")
    check_equal(run(["verify", "setup.exe"], folder)[0], 0, "the setup verifies")
    check_equal(sorted(os.listdir(folder)), ["ToDoDB.pdb", "commands.txt", "fresh.exe", "hello-v1.prc", "old.exe",
                                             "setup.exe"], "no temporary left")


def test_a_failed_build_leaves_the_setup_byte_for_byte(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    write_bytes(os.path.join(folder, "bad.bmp"), b"BM not a bitmap")
    commands = {
        "missing.txt": None,
        "gone.txt": b"~LICENSE\nL\n~ADD\nhello-v1.prc\nmissing.prc\n",
        "device.txt": b"~ADD\nhello-v1.prc\nCON.prc\n",
        "banner.txt": b"~BANNER bad.bmp\nA line\n~ADD\nhello-v1.prc\n",
        "folder.txt": b"~ADD\nhello-v1.prc\n.\n",
    }
    for name, text in commands.items():
        if text is not None:
            write_bytes(os.path.join(folder, name), text)
    cases = [
        ("missing.txt", 1, "packwright: cannot open the command file missing.txt: No such file or directory"),
        ("gone.txt", 1, "packwright: cannot add missing.prc: No such file or directory"),
        ("device.txt", 1, "packwright: cannot add CON.prc: the installer would not write a file of this name"),
        ("banner.txt", 1, "packwright: cannot use the banner bad.bmp"),
        ("folder.txt", 1, "packwright: cannot add .:"),
    ]
    old = make_setup(folder, sample_payload())
    before = read_bytes(old)
    names = sorted(os.listdir(folder))
    for commands_file, status, first in cases:
        for setup in ("setup.exe", "new.exe"):
            code, out, err = run(["build", setup, commands_file], folder)
            lines = error_lines(err)
            check_equal(code, status, "build %s %s: %r" % (setup, commands_file, lines))
            check(lines and lines[0].startswith(first), "%s: %r starts %r" % (commands_file, lines, first))
            if commands_file != "missing.txt":
                check_equal(lines[-1], "packwright: nothing was written to %s" % setup, "%s: the last line" % commands_file)
            check_equal(read_bytes(old), before, "%s: setup.exe byte for byte" % commands_file)
            check_equal(sorted(os.listdir(folder)), names, "%s: no temporary, no new.exe" % commands_file)
    # A write that fails (a file size limit, as a full disk would): the report and the errors
    # name the setup, not the temporary.
    write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\nhello-v1.prc\n")
    limited = "trap '' XFSZ; ulimit -f %d; exec %s build setup.exe commands.txt" % (STUB_LENGTH // 1024 + 1, TOOL)
    done = subprocess.run(["bash", "-c", limited], cwd=folder, capture_output=True, timeout=120)
    check_equal((done.returncode, done.stdout, error_lines(done.stderr)),
                (1, b"Packwright Error - Could not open file.\nsetup.exe\n \nSuccess : Command file processed\n",
                 ["packwright: cannot add hello-v1.prc: writing to the setup failed: File too large",
                  "packwright: 1 record could not be appended", "packwright: nothing was written to setup.exe"]),
                "a build whose write fails")
    check_equal(read_bytes(old), before, "after a failed write: setup.exe byte for byte")
    check_equal(sorted(os.listdir(folder)), sorted(names + ["commands.txt"]), "after a failed write: no temporary")
    # What stands where the setup goes and is no setup is kept, a command file given first say.
    code, out, err = run(["build", "commands.txt", "commands.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"", ["packwright: commands.txt exists and is not a setup; build replaces only a setup"]),
                "build over a command file")
    check_equal(read_bytes(os.path.join(folder, "commands.txt")), b"~ADD\nhello-v1.prc\n", "the command file kept")
    code, out, err = run(["build", "no/such/setup.exe", "commands.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"", ["packwright: cannot write no/such/setup.exe: No such file or directory"]),
                "a setup in a missing folder")


def test_compile_warns_of_a_name_the_setup_holds_and_verify_notes_it(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    os.mkdir(os.path.join(folder, "v2"))
    # Another file that the installer writes to the same place: Windows matches names in any case.
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), os.path.join(folder, "v2", "HELLO-V1.PRC"))
    write_bytes(os.path.join(folder, "first.txt"), b"~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    write_bytes(os.path.join(folder, "again.txt"), b"~ADD\nv2/HELLO-V1.PRC\n")
    code, out, err = run(["build", "setup.exe", "first.txt"], folder)
    check_equal((code, err), (0, b""), "the first build")
    code, out, err = run(["verify", "setup.exe"], folder)
    check_equal((code, len(out.splitlines())), (0, 1), "no note without a name twice: %r" % out)
    code, out, err = run(["compile", "setup.exe", "again.txt"], folder)
    check_equal((code, out), (0, b"HELLO-V1.PRC (added)\nSuccess : Command file processed\n"), "appended")
    check_equal(error_lines(err), ["packwright: warning: setup.exe already held a file named HELLO-V1.PRC; the "
                                   "installer will write the later one, appended now"], "the warning")
    code, out, err = run(["verify", "setup.exe"], folder)
    lines = out.decode().splitlines()
    check_equal((code, err, lines[0]),
                (0, b"", "setup.exe: record 3 (HELLO-V1.PRC): record 1 has this name too; the installer writes "
                         "both, and this later one stays"), "verify notes it")
    check(len(lines) == 2 and "the records end exactly at the end" in lines[1], "and passes: %r" % lines)


def test_compile_says_why_each_record_could_not_be_appended(folder):
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    os.mkdir(os.path.join(folder, "sub"))
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), os.path.join(folder, "locked.pdb"))
    os.chmod(os.path.join(folder, "locked.pdb"), 0)
    with open(os.path.join(folder, "big.pdb"), "wb") as f:
        f.truncate(2 ** 31)  # sparse: the limit is passed before a byte is read
    run(["new", "setup.exe"], folder)
    os.chmod(os.path.join(folder, "setup.exe"), 0o666)
    program = read_bytes(os.path.join(folder, "setup.exe"))
    could_not_open = b"Packwright Error - Could not open file.\n%s\n \n"
    success = b"Success : Command file processed\n"
    # The log's lines stay as the program writes them; standard error says why.
    cases = [
        ("missing.prc", could_not_open % b"missing.prc",
         ["packwright: cannot add missing.prc: No such file or directory"]),
        ("sub", could_not_open % b"sub", ["packwright: cannot add sub: Is a directory"]),
        ("locked.pdb", could_not_open % b"locked.pdb", ["packwright: cannot add locked.pdb: Permission denied"]),
        ("big.pdb", could_not_open % b"big.pdb",
         ["packwright: cannot add big.pdb: the setup would grow past 2147483647 bytes, the most a setup holds"]),
    ]
    for name, log, reasons in cases:
        write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\n%s\n" % name.encode())
        code, out, err = run(["compile", "setup.exe", "commands.txt"], folder, unprivileged=True)
        check_equal((code, out, error_lines(err)), (1, log + success, reasons + ["packwright: 1 record could not be appended"]),
                    "compile of %s" % name)
        check_equal(read_bytes(os.path.join(folder, "setup.exe")), program, "nothing appended for %s" % name)

    # A failed file ends its section: each file after it is named, and all are counted.
    write_bytes(os.path.join(folder, "commands.txt"),
                b"~ADD\nhello-v1.prc\nmissing.prc\nToDoDB.pdb\n\n  hello-v1.prc  x\n~ADD\nToDoDB.pdb\n")
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"hello-v1.prc (added)\n" + could_not_open % b"missing.prc" + b"ToDoDB.pdb (added)\n" + success,
                 ["packwright: warning: line 6: hello-v1.prc is added on line 2 already; the installer will write "
                  "the later one",
                  "packwright: warning: line 8: ToDoDB.pdb is added on line 4 already; the installer will write the "
                  "later one",
                  "packwright: cannot add missing.prc: No such file or directory",
                  "packwright: skipped ToDoDB.pdb: its ~ADD section stops at the failure before it",
                  "packwright: skipped hello-v1.prc: its ~ADD section stops at the failure before it",
                  "packwright: 3 records could not be appended"]), "a section cut short")
    check_equal([r[1] for r in parse_records(read_bytes(os.path.join(folder, "setup.exe")))],
                [b"hello-v1.prc", b"ToDoDB.pdb"], "what was appended")

    # A setup that cannot be written: every record of the command file fails, each one named.
    os.chmod(os.path.join(folder, "setup.exe"), 0o444)
    before = read_bytes(os.path.join(folder, "setup.exe"))
    write_bytes(os.path.join(folder, "commands.txt"), b"~LICENSE\nL\n~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder, unprivileged=True)
    check_equal((code, out, error_lines(err)),
                (1, 2 * (could_not_open % b"setup.exe") + success,
                 ["packwright: cannot append to setup.exe: Permission denied"] * 2 +
                 ["packwright: cannot add hello-v1.prc: the setup setup.exe could not be written: Permission denied",
                  "packwright: cannot add ToDoDB.pdb: the setup setup.exe could not be written: Permission denied",
                  "packwright: 3 records could not be appended"]), "a read-only setup")
    check_equal(read_bytes(os.path.join(folder, "setup.exe")), before, "the read-only setup as it was")


def test_compile_and_check_read_a_command_file_given_as_a_pipe(folder):
    """/dev/stdin fed by a pipe, and a pipe by its /dev/fd name as a shell's <(...) gives it:
    read once, as a file is; a device that never ends is still refused."""
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    commands = "~LICENSE\nCaf\u00e9\n~ADD\nhello-v1.prc\n".encode()
    write_bytes(os.path.join(folder, "commands.txt"), commands)
    check_equal(run(["compile", "from-file.exe", "commands.txt"], folder)[0], 0, "compile of the file")
    checked = run(["check", "commands.txt"], folder)
    check_equal(checked[0], 0, "check of the file")

    def run_fed(args, read_end=None):
        done = subprocess.run([TOOL] + args, cwd=folder, input=None if read_end else commands,
                              pass_fds=(read_end,) if read_end else (), capture_output=True, timeout=60)
        return done.returncode, done.stdout, done.stderr

    def pipe_name():
        read_end, write_end = os.pipe()
        os.write(write_end, commands)
        os.close(write_end)
        return read_end, "/dev/fd/%d" % read_end

    for name in ("/dev/stdin", "a pipe's /dev/fd name"):
        read_end, path = (None, "/dev/stdin") if name == "/dev/stdin" else pipe_name()
        code, out, err = run_fed(["compile", "setup.exe", path], read_end)
        check_equal((code, out), (0, b"hello-v1.prc (added)\nSuccess : Command file processed\n"), "compile from %s" % name)
        check_equal(read_bytes(os.path.join(folder, "setup.exe")), read_bytes(os.path.join(folder, "from-file.exe")),
                    "the setup compiled from %s" % name)
        os.remove(os.path.join(folder, "setup.exe"))
        if read_end:
            os.close(read_end)
        read_end, path = (None, "/dev/stdin") if name == "/dev/stdin" else pipe_name()
        code, out, err = run_fed(["check", path], read_end)
        check_equal((code, out.decode().splitlines()[:-1], err), (0, checked[1].decode().splitlines()[:-1], b""),
                    "check from %s" % name)
        if read_end:
            os.close(read_end)
    code, out, err = run(["check", "/dev/zero"], folder)
    check_equal((code, error_lines(err)), (1, ["packwright: cannot open the command file /dev/zero: Invalid argument"]),
                "a device that never ends")


def test_compile_refuses_what_is_no_whole_setup(folder):
    write_bytes(os.path.join(folder, "commands.txt"), b"~LICENSE\nL\n~ADD\nhello-v1.prc\n")
    whole = record(REC_LICENSE, b"", b"Licence\n")
    cases = [
        ("notes.txt", b"an author's notes\n",
         "notes.txt: not a setup: 18 bytes long, shorter than the 102400-byte program a setup starts with."),
        ("other.exe", foreign_program(),
         "other.exe: not a setup: a Windows program of its own, whose sections run to byte 400000, past the "
         "102400 bytes of a setup's program."),
        ("cut.exe", read_bytes(PROGRAM) + whole[:-3],
         "cut.exe: damaged at offset 102400: The data of record 1 runs past the end of the file (offset %d)."
         % (STUB_LENGTH + len(whole) - 3)),
    ]
    for name, data, line in cases:
        write_bytes(os.path.join(folder, name), data)
        code, out, err = run(["compile", name, "commands.txt"], folder)
        check_equal((code, out, error_lines(err)), (1, b"", ["packwright: %s Nothing was appended." % line]),
                    "compile onto %s" % name)
        check_equal(read_bytes(os.path.join(folder, name)), data, "%s as it was" % name)


def test_compile_prints_every_line_beyond_the_logs_5000_bytes(folder):
    names = []
    for i in range(40):
        name = "%02d-%s.pdb" % (i, "n" * 200)
        names.append(name)
        shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), os.path.join(folder, name))
    write_bytes(os.path.join(folder, "commands.txt"), ("~ADD\n" + "\n".join(names) + "\n").encode())
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    expected = "".join(name + " (added)\n" for name in names) + "Success : Command file processed\n"
    check(len(expected) > 5000, "the output outgrows the program's log")
    check_equal((code, out.decode(), err), (0, expected, b""), "compile of 40 long names")


def test_names_are_stored_in_windows_1252_and_refused_without_a_spelling(folder):
    hello = palm_file("hello-v1.prc")
    write_bytes(os.path.join(folder, "Café€.prc"), hello)
    write_bytes(os.path.join(folder, "日本.prc"), hello)
    write_bytes(os.path.join(folder, "good.txt"), "~ADD\nCafé€.prc\n".encode())
    write_bytes(os.path.join(folder, "bad.txt"), "~ADD\n日本.prc\nCafé€.prc\n".encode())
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "good.txt"], folder)
    check_equal((code, out.decode()), (0, "Café€.prc (added)\nSuccess : Command file processed\n"), "good name")
    before = read_bytes(os.path.join(folder, "setup.exe"))
    check_equal(parse_records(before), [(REC_FILE, "Café€.prc".encode("cp1252"), hello)], "stored name")
    code, out, err = run(["compile", "setup.exe", "bad.txt"], folder)
    check_equal(code, 1, "a name with no Windows-1252 spelling")
    check("The file's name cannot be spelt in Windows-1252, the code page of record names.\n" in out.decode(),
          "its message: %r" % out)
    check_equal(read_bytes(os.path.join(folder, "setup.exe")), before, "nothing appended, the section ended")
    listed = json_list(folder, "setup.exe")
    check_equal(listed["records"][0]["name"], "Café€.prc", "list gives the name in UTF-8")
    code, out, err = run(["extract", "setup.exe", "out"], folder)
    check_equal((code, out.decode()), (0, "Café€.prc (extracted)\n"), "extract")
    check_equal(read_bytes(os.path.join(folder, "out", "Café€.prc")), hello, "the extracted file, in UTF-8")


def test_a_windows_1252_command_file_names_files_as_the_windows_program_does(folder):
    """Its byte 0xE9 is 'é': the record stores that byte, as packwright.exe -c does, the file
    is looked for under its UTF-8 name, as Wine and this system spell it, or else under the
    byte itself, and the output is UTF-8."""
    todo, hello = palm_file("ToDoDB.pdb"), palm_file("hello-v1.prc")
    write_bytes(os.path.join(folder, "Café.pdb"), todo)
    write_bytes(os.path.join(folder.encode(), b"Tr\xe8s.prc"), hello)
    write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\nCaf\xe9.pdb\nTr\xe8s.prc\n")
    code, out, err = run(["check", "commands.txt"], folder)
    check_equal((code, out.decode().splitlines()[:2], err),
                (0, ['Café.pdb (846 bytes; Palm record database "ToDoDB", type DATA, creator todo, 10 records)',
                     'Très.prc (859 bytes; Palm resource database "Hello, World", type appl, creator WRLD, 5 resources)'],
                 b""), "check")
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out.decode(), err), (0, "Café.pdb (added)\nTrès.prc (added)\nSuccess : Command file processed\n",
                                           b"packwright: setup.exe did not exist: wrote the bare program there first, "
                                           b"as 'packwright new' does\n"), "compile")
    check_equal(parse_records(read_bytes(os.path.join(folder, "setup.exe"))),
                [(REC_FILE, b"Caf\xe9.pdb", todo), (REC_FILE, b"Tr\xe8s.prc", hello)], "the records")
    write_bytes(os.path.join(folder, "missing.txt"), b"~ADD\nNul\xe9.pdb\nTr\xe8s.prc\n")
    code, out, err = run(["compile", "setup.exe", "missing.txt"], folder)
    check_equal((code, out.decode(), error_lines(err)),
                (1, "Packwright Error - Could not open file.\nNulé.pdb\n \nSuccess : Command file processed\n",
                 ["packwright: cannot add Nulé.pdb: No such file or directory",
                  "packwright: skipped Très.prc: its ~ADD section stops at the failure before it",
                  "packwright: 2 records could not be appended"]), "a missing file")


def test_control_characters_of_utf8_names_are_shown_as_the_report_shows_them(folder):
    """C1 control characters (U+009B is a terminal's CSI), as C0 ones: each one '?', on
    standard output and on standard error, by compile and check."""
    for name, shown in (("a\u009b31mb.pdb", "a?31mb.pdb"), ("c\u0085d\u001b[1m.pdb", "c?d?[1m.pdb")):
        write_bytes(os.path.join(folder, name), b"data")
        write_bytes(os.path.join(folder, "commands.txt"), ("~ADD\n%s\n%s\n" % (name, name)).encode())
        told = ["packwright: cannot add %s: its name cannot be spelt in Windows-1252, the code page of record names"
                % shown, "packwright: skipped %s: its ~ADD section stops at the failure before it" % shown]
        code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
        check_equal((code, out.decode(), error_lines(err)[-3:]),
                    (1, "Packwright Error - Could not open file.\n%s\n \nThe file's name cannot be spelt in "
                     "Windows-1252, the code page of record names.\nSuccess : Command file processed\n" % shown,
                     told + ["packwright: 2 records could not be appended"]), "compile of %r" % name)
        code, out, err = run(["check", "commands.txt"], folder)
        twice = "packwright: warning: line 3: %s is added on line 2 already; the installer will write the later one" % shown
        check_equal((code, out, error_lines(err)),
                    (1, b"", [twice] + told + ["packwright: commands.txt: 2 problems; compile would not append all it lists"]),
                    "check of %r" % name)


def test_compile_refuses_what_no_installer_would_write(folder):
    """Names Windows would not take for a plain file, and what is no regular file: each is
    refused with exit status 1 and nothing appended, without waiting on a pipe; control
    characters in the lines printed appear as '?', as in the program's report."""
    write_bytes(os.path.join(folder, "b.pdb"), b"B")  # what "a\\b.pdb" would have become
    os.mkfifo(os.path.join(folder, "pipe.pdb"))
    refused_name = b"The installer would not write a file of this name.\n"
    cases = [(name, refused_name) for name in (
        b"aux.pdb", b"x:y.pdb", b"trail.", b"q?.pdb", "com\u00b9.pdb".encode(), b"a\\b.pdb",
        b"bell\x07.pdb", b"esc\x1b[31m.pdb")]
    for name, _ in cases:
        write_bytes(os.path.join(folder, name.decode()), b"data")
    cases += [(path, b"") for path in (b"pipe.pdb", b"/dev/zero", b"/proc/self/status", b"/proc/sys")]
    run(["new", "setup.exe"], folder)
    for path, reason in cases:
        write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\n" + path + b"\nb.pdb\n")
        done = subprocess.run([TOOL, "compile", "setup.exe", "commands.txt"], cwd=folder,
                              capture_output=True, timeout=30)
        shown_path = bytes(b"?"[0] if c < 32 else c for c in path)
        check_equal((done.returncode, done.stdout),
                    (1, b"Packwright Error - Could not open file.\n" + shown_path + b"\n \n" + reason
                     + b"Success : Command file processed\n"), "compile of %r" % path)
        check_equal(read_bytes(os.path.join(folder, "setup.exe")), read_bytes(PROGRAM), "setup after %r" % path)
    os.mkdir(os.path.join(folder, "commands"))
    code, out, err = run(["compile", "setup.exe", "commands"], folder)
    check_equal((code, out), (1, b"Error in processing command file.\n"), "a folder as the command file")


def test_compile_warns_about_a_file_that_is_no_palm_database(folder):
    write_bytes(os.path.join(folder, "notes.pdb"), b"just some text, not a database\n" * 4)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    write_bytes(os.path.join(folder, "commands.txt"), b"~ADD\nToDoDB.pdb\nnotes.pdb\n")
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out), (0, b"ToDoDB.pdb (added)\nnotes.pdb (added)\nSuccess : Command file processed\n"),
                "the file is still appended")
    check_equal(err, b"packwright: warning: notes.pdb is not a well-formed Palm database: "
                     b"the database name has no NUL within its 32 bytes\n", "the warning, for that file only")


def test_compile_writes_the_authors_banner_and_lines_and_list_names_them(folder):
    row = bytes((x * 3) & 255 for x in range(975)) + b"\0"  # 325 pixels and the row's padding
    pixels = row * 51
    bitmap = (b"BM" + struct.pack("<IiI", 54 + len(pixels), 0, 54)
              + struct.pack("<iiiHHiiiiii", 40, 325, 51, 1, 24, 0, len(pixels), 0, 0, 0, 0) + pixels)
    write_bytes(os.path.join(folder, "banner.bmp"), bitmap)
    write_bytes(os.path.join(folder, "small.bmp"), bitmap[:18] + struct.pack("<i", 324) + bitmap[22:])
    write_bytes(os.path.join(folder, "commands.txt"), b"~NOTICE\nby Ann\nann.example.org\n~BANNER banner.bmp\n")
    write_bytes(os.path.join(folder, "bad.txt"), b"~BANNER small.bmp\n")
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out), (0, b"Success : Command file processed\n"), "compile")
    lines = [b"by Ann", b"ann.example.org"]
    check_equal(parse_records(read_bytes(os.path.join(folder, "setup.exe"))),
                [(5, b"", struct.pack("<i", 3) + b"".join(l.ljust(256, b"\0") for l in lines) + pixels)],
                "the branding record")
    code, out, err = run(["list", "setup.exe"], folder)
    check_equal(out.decode().splitlines()[1].split(), ["1", "102400", "branding", str(4 + 512 + len(pixels)), "ok"],
                "the branding line of list")
    check_equal(json_list(folder, "setup.exe")["records"][0]["type_name"], "branding", "list --json")
    run(["new", "other.exe"], folder)
    code, out, err = run(["compile", "other.exe", "bad.txt"], folder)
    check_equal((code, out), (1, b"Banner refused: small.bmp is 324 x 51 pixels, not 325 x 51.\n"
                                 b"Success : Command file processed\n"), "a banner of the wrong size")
    check_equal(parse_records(read_bytes(os.path.join(folder, "other.exe"))), [], "nothing written")


def test_check_fails_wherever_compile_refuses_a_banner(folder):
    """Each banner compile refuses fails check too, which says why on standard error; a path
    hundreds of bytes long is told whole, by both."""
    write_bytes(os.path.join(folder, "small.bmp"), b"BM" + b"\0" * 100)
    os.mkfifo(os.path.join(folder, "pipe.bmp"))
    deep = os.path.join(folder, *["\u00e9" * 120] * 3)
    os.makedirs(deep)
    long_path = os.path.join(deep, "notes.bmp")
    write_bytes(long_path, b"some notes, no bitmap")
    not_a_banner = "it is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour, uncompressed or with bit fields"
    cases = [
        ("small.bmp", "Banner refused: small.bmp is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour.",
         "cannot use the banner small.bmp: " + not_a_banner),
        ("missing.bmp", "Packwright Error - Could not open file.\nmissing.bmp\n ",
         "cannot use the banner missing.bmp: No such file or directory"),
        ("pipe.bmp", "Packwright Error - Could not open file.\npipe.bmp\n ",
         "cannot use the banner pipe.bmp: Invalid argument"),
        ("", "~BANNER needs the name of a bitmap file on its line.",
         "~BANNER names no bitmap file on its line"),
        (long_path, "Banner refused: %s is not a bitmap of 325 x 51 pixels in 24-bit or 32-bit colour." % long_path,
         "cannot use the banner %s: %s" % (long_path, not_a_banner)),
    ]
    for name, logged, reason in cases:
        write_bytes(os.path.join(folder, "commands.txt"), ("~NOTICE\nby Ann\n~BANNER %s\n" % name).encode())
        run(["new", "setup.exe"], folder)
        code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
        check_equal((code, out.decode(), error_lines(err)),
                    (1, logged + "\nSuccess : Command file processed\n",
                     ["packwright: warning: the setup would install nothing: no ~ADD section names a file",
                      "packwright: %s; no banner and lines are written" % reason,
                      "packwright: 1 record could not be appended"]), "compile with the banner %r" % name[-40:])
        check_equal(read_bytes(os.path.join(folder, "setup.exe")), read_bytes(PROGRAM), "nothing appended")
        code, out, err = run(["check", "commands.txt"], folder)
        check_equal((code, out, error_lines(err)),
                    (1, b"", ["packwright: warning: the setup would install nothing: no ~ADD section names a file",
                              "packwright: %s; no banner and lines are written" % reason,
                              "packwright: commands.txt: 1 problem; compile would not append all it lists"]),
                    "check with the banner %r" % name[-40:])


def branding_data(pixels, notice=b"", web=b""):
    parts = (1 if notice or web else 0) | (2 if pixels else 0)
    return struct.pack("<i", parts) + notice.ljust(256, b"\0") + web.ljust(256, b"\0") + pixels


def test_banners_as_editors_save_them_give_the_record_of_the_24_bit_bottom_up_one(folder):
    """ImageMagick's 24 and 32 bits, bit fields, headers of 40 and 124 bytes, either row
    order: one record, the 24-bit bottom-up file's rows; a bitmap of another size is named."""
    banners = editor_banners(folder)
    pixels = record_rows(os.path.join(folder, banners[0][1]))
    check_equal(len(pixels), 976 * 51, "the reference's rows")
    for what, name in banners:
        write_bytes(os.path.join(folder, "commands.txt"), ("~BANNER %s\n" % name).encode())
        setup = name + ".exe"
        run(["new", setup], folder)
        code, out, err = run(["compile", setup, "commands.txt"], folder)
        # No ~ADD: the one warning is that the setup would install nothing.
        check_equal((code, out, err), (0, b"Success : Command file processed\n", NOTHING_TO_INSTALL),
                    "compile %s" % what)
        check_equal(parse_records(read_bytes(os.path.join(folder, setup))),
                    [(REC_BRANDING, b"", branding_data(pixels))], "the record of %s" % what)
    subprocess.run(["convert", os.path.join(folder, "picture.png"), "-resize", "320x50!", "-alpha", "off",
                    "BMP3:" + os.path.join(folder, "small.bmp")], check=True, timeout=120)
    write_bytes(os.path.join(folder, "commands.txt"), b"~BANNER small.bmp\n")
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out.decode(), error_lines(err)),
                (1, "Banner refused: small.bmp is 320 x 50 pixels, not 325 x 51.\nSuccess : Command file processed\n",
                 [NOTHING_TO_INSTALL.decode().rstrip("\n"),
                  "packwright: cannot use the banner small.bmp: it is 320 x 50 pixels, not 325 x 51; "
                  "no banner and lines are written", "packwright: 1 record could not be appended"]),
                "a banner of another size")


# --- list and verify -------------------------------------------------------------------------

def sample_payload():
    return (record(REC_LICENSE, b"", b"Licence\n") + record(REC_INFORMATION, b"", b"Info\n")
            + record(REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc"))
            + record(REC_FILE, b"ToDoDB.pdb", palm_file("ToDoDB.pdb")))


def test_list_shows_each_record_and_the_walk_end(folder):
    make_setup(folder, sample_payload())
    code, out, err = run(["list", "setup.exe"], folder)
    check_equal(code, 0, "list status")
    lines = out.decode().splitlines()
    check_equal(len(lines), 6, "header, four records, walk end: %r" % lines)
    check_equal(lines[1].split(), ["1", "102400", "licence", "8", "ok"], "the licence line")
    check_equal(lines[3].split()[:6], ["3", str(102400 + 2 * HEADER_SIZE + 13), "file", "859", "ok", "hello-v1.prc"],
                "the first file line")
    check('(Palm resource database "Hello, World", type appl, creator WRLD, 5 resources)' in lines[3], lines[3])
    check('(Palm record database "ToDoDB", type DATA, creator todo, 10 records)' in lines[4], lines[4])
    check_equal(lines[5], "The records end exactly at the end of the file (offset %d)."
                % (STUB_LENGTH + len(sample_payload())), "the walk end")


# A disk that fails every read past the first record header of a file named *unreadable.exe,
# put in front of the C library's read() for the tool's run.
FAILING_READ = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

ssize_t read(int fd, void *buffer, size_t count)
{
    static ssize_t (*next)(int, void *, size_t);
    if (!next)
        next = (ssize_t (*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, path, sizeof path - 1);
    const char tail[] = "unreadable.exe";
    if (length >= (ssize_t)sizeof tail - 1 && memcmp(path + length - (sizeof tail - 1), tail, sizeof tail - 1) == 0 &&
        lseek(fd, 0, SEEK_CUR) > STUB_LENGTH) {
        errno = EIO;
        return -1;
    }
    return next(fd, buffer, count);
}
""".replace("STUB_LENGTH", str(STUB_LENGTH))


def test_list_of_a_setup_that_cannot_be_read_to_its_end_fails(folder):
    source = os.path.join(folder, "failing_read.c")
    shim = os.path.join(folder, "failing_read.so")
    write_bytes(source, FAILING_READ.encode())
    subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, source, "-ldl"], check=True, timeout=120)
    make_setup(folder, sample_payload(), "unreadable.exe")
    # The sanitizers' runtime would rather come first; the failing read must.
    env = dict(os.environ, LD_PRELOAD=shim, ASAN_OPTIONS="verify_asan_link_order=0")
    for args in (["list", "unreadable.exe", "--json"], ["list", "unreadable.exe"]):
        done = subprocess.run([TOOL] + args, cwd=folder, capture_output=True, timeout=120, env=env)
        check_equal(done.returncode, 1, "%s: exit status (%r)" % (args, done.stderr))
        if "--json" in args:
            walk = json.loads(done.stdout.decode())["walk"]
            check_equal(walk["end"], "unreadable", "the walk's end")
            text = walk["text"]
        else:
            text = done.stdout.decode().splitlines()[-1]
        check("could not be read" in text, "%s: %r" % (args, text))


def test_list_json_tells_every_walk_end(folder):
    payload = sample_payload()
    cases = [
        ("whole", payload, "at_end", 4),
        ("cut in the last data", payload[:-10], "past_end", 4),
        ("bytes too few for a header", payload + b"tail", "short_tail", 4),
        # The header no walk can pass is listed, as the installer lists it, and the walk ends there.
        ("a negative length", payload + header(REC_FILE, b"x.pdb", -5), "broken", 5),
    ]
    for what, data, end, count in cases:
        make_setup(folder, data)
        listed = json_list(folder, "setup.exe", 0 if end == "at_end" else 1)
        check_equal((listed["walk"]["end"], len(listed["records"])), (end, count), what)
        check_equal(listed["file_length"], STUB_LENGTH + len(data), what)
    first_file = listed["records"][2]
    check_equal(first_file["palm"], {"well_formed": True, "name": "Hello, World", "type": "appl",
                                     "creator": "WRLD", "records": 5, "resource": True}, "palm facts")
    check_equal((first_file["index"], first_file["type_name"], first_file["checksum"]), (3, "file", "ok"), "fields")
    make_setup(folder, record(REC_FILE, b"CON\x01\x9d\"\xe9.prc", b"x"))
    check_equal(json_list(folder, "setup.exe")["records"][0]["name"], "CON\u0001\ufffd\"\u00e9.prc",
                "a hostile name is a proper JSON string")


def test_reading_commands_fail_on_what_is_no_whole_setup(folder):
    """list, verify, extract and show exit 1 and say in one line what the file is instead."""
    good = sample_payload()
    file_start = STUB_LENGTH + 2 * HEADER_SIZE + len(b"Licence\n") + len(b"Info\n")
    second_start = file_start + HEADER_SIZE + len(palm_file("hello-v1.prc"))
    cases = [
        ("notes.txt", b"an author's notes\n",
         "not a setup: 18 bytes long, shorter than the 102400-byte program a setup starts with.", None),
        ("data.bin", b"\x00\x01" * 60000, "not a setup: it does not start with a Windows program.", None),
        ("other.exe", foreign_program(), "not a setup: a Windows program of its own, whose sections run to byte "
         "400000, past the 102400 bytes of a setup's program.", None),
        ("header-cut.exe", read_bytes(PROGRAM) + good + record(REC_FILE, b"late.prc", b"x")[:100],
         "damaged at offset %d: 100 bytes after the last record (offset %d) are too few for a record header."
         % (STUB_LENGTH + len(good), STUB_LENGTH + len(good)), []),
        ("data-cut.exe", read_bytes(PROGRAM) + good[:-100],
         "damaged at offset %d: The data of record 4 runs past the end of the file (offset %d)."
         % (second_start, STUB_LENGTH + len(good) - 100),
         ["packwright: could not extract ToDoDB.pdb: the record is damaged: its data runs past the end of the setup"]),
    ]
    for name, data, line, unreached in cases:
        write_bytes(os.path.join(folder, name), data)
        whole_line = "packwright: %s: %s" % (name, line)
        code, out, err = run(["list", name], folder)
        check_equal((code, error_lines(err)), (1, [whole_line]), "list %s" % name)
        check(out == b"" if unreached is None else out.decode().endswith(line.split(": ", 1)[1] + "\n"),
              "list %s prints no records of what is no setup, and all it reached of a damaged one: %r" % (name, out))
        code, out, err = run(["list", "--json", name], folder)
        check_equal((code, error_lines(err)), (1, [whole_line]), "list --json %s" % name)
        code, out, err = run(["verify", name], folder)
        check_equal(code, 1, "verify %s" % name)
        check_equal(out.decode().splitlines()[-1], "%s: %s" % (name, line), "verify %s says what it is" % name)
        code, out, err = run(["show", name], folder)
        check_equal((code, error_lines(err)), (1, [whole_line]), "show %s" % name)
        code, out, err = run(["extract", name, "out-" + name], folder)
        if unreached is None:
            check_equal((code, out, error_lines(err)), (1, b"", [whole_line]), "extract %s" % name)
            check(not os.path.exists(os.path.join(folder, "out-" + name)), "no folder made for %s" % name)
        else:
            check_equal((code, error_lines(err)),
                        (1, unreached + [whole_line + " Files after the damage cannot be reached."]), "extract %s" % name)
            check_equal(out, b"hello-v1.prc (extracted)\n" + (b"ToDoDB.pdb (extracted)\n" if not unreached else b""),
                        "extract %s writes what it reaches" % name)
    code, out, err = run(["extract", "header-cut.exe", "named", "late.prc", "hello-v1.prc"], folder)
    check_equal((code, out, error_lines(err)[1:]),
                (1, b"hello-v1.prc (extracted)\n",
                 ["packwright: could not extract late.prc: no file record of that name before the damage"]),
                "a file named that the damage hides")


def test_list_gives_the_path_as_given_and_every_digit_of_a_type(folder):
    make_setup(folder, record(-2147483648, b"", b"x") + record(2147483647, b"", b""), "café.exe")
    code, out, err = run(["list", "café.exe"], folder)
    lines = out.decode().splitlines()
    check_equal((code, lines[1].split()[:4], lines[2].split()[:4]),
                (0, ["1", "102400", "type", "-2147483648"], ["2", "102673", "type", "2147483647"]), "list")
    check_equal(json_list(folder, "café.exe")["setup"], "café.exe", "the setup's path in UTF-8, as given")
    os.rename(os.path.join(folder, "café.exe"), os.path.join(folder.encode(), b"caf\xe9.exe"))
    code, out, err = run(["list", "--json", os.fsdecode(b"caf\xe9.exe")], folder)
    check_equal(json.loads(out.decode("utf-8"))["setup"], "caf\ufffd.exe", "a byte that is no UTF-8 as U+FFFD")


def test_verify_passes_a_whole_setup_and_names_each_problem(folder):
    good = sample_payload()
    flipped = bytearray(good)
    flipped[-1] ^= 0x40
    cases = [
        ("whole", good, 0, []),
        ("the bare program", b"", 0, []),
        ("truncated", good[:-100], 1, ["setup.exe: damaged at offset %d: The data of record 4 runs past the end "
                                       "of the file" % (STUB_LENGTH + len(good) - HEADER_SIZE - 846)]),
        ("not a Palm database", good + record(REC_FILE, b"readme.pdb", b"plain text\n"), 1,
         ["setup.exe: record 5 (readme.pdb): not a well-formed Palm database: shorter than the 78-byte header"]),
        ("a device name", good + record(REC_FILE, b"CON.prc", palm_file("hello-v1.prc")), 1,
         ["setup.exe: record 5 (CON.prc): the name is not one the installer would write"]),
        ("a flipped bit", bytes(flipped), 1, ["setup.exe: record 4 (ToDoDB.pdb): the record does not match its CRC-32"]),
        ("trailing bytes", good + b"xyz", 1,
         ["setup.exe: damaged at offset %d: 3 bytes after the last record (offset %d) are too few for a record header."
          % (STUB_LENGTH + len(good), STUB_LENGTH + len(good))]),
    ]
    for what, payload, status, problems in cases:
        make_setup(folder, payload)
        code, out, err = run(["verify", "setup.exe"], folder)
        check_equal(code, status, "verify status, %s (%r)" % (what, out))
        lines = out.decode().splitlines()
        if status == 0:
            check(len(lines) == 1 and "the records end exactly at the end" in lines[0], "%s: %r" % (what, lines))
        else:
            check_equal(len(lines), len(problems), "%s: one line per problem: %r" % (what, lines))
            for line, problem in zip(lines, problems):
                check(line.startswith(problem), "%s: %r does not start %r" % (what, line, problem))


def verify_names_unused(folder, records, unused, what):
    """Makes setup.exe of `records` and checks that verify names each (index, reason) of
    `unused` as a record the installer passes over, and fails only then."""
    make_setup(folder, b"".join(records))
    code, out, err = run(["verify", "setup.exe"], folder)
    problems = ["setup.exe: record %d: not used by the installer: %s" % pair for pair in unused]
    check_equal((code, out.decode().splitlines() if unused else []), (1 if unused else 0, problems),
                "verify, %s" % what)


def test_verify_and_list_name_each_branding_record_the_installer_passes_over(folder):
    lines = b"by Ann".ljust(256, b"\0") + b"ann.example.org".ljust(256, b"\0")
    good = record(REC_BRANDING, b"", struct.pack("<i", 1) + lines)
    banner_only = "its parts value 2 does not fit its 516 bytes: 1 (the lines) goes with 516 bytes, 2 or 3 " \
                  "(with the banner) with 50292"
    cases = [
        ("the lines", [good], []),
        ("a part not known", [record(REC_BRANDING, b"", struct.pack("<i", 5) + lines)],
         [(1, "its parts value 5 does not fit its 516 bytes: 1 (the lines) goes with 516 bytes, 2 or 3 "
              "(with the banner) with 50292")]),
        ("the banner's part without its pixels", [record(REC_BRANDING, b"", struct.pack("<i", 2) + lines)],
         [(1, banner_only)]),
        ("515 bytes", [record(REC_BRANDING, b"", struct.pack("<i", 1) + lines[:-1])],
         [(1, "its length is 515 bytes, not 516 (the lines) or 50292 (the lines and the banner)")]),
        ("600 bytes", [record(REC_BRANDING, b"", struct.pack("<i", 1) + lines + bytes(84))],
         [(1, "its length is 600 bytes, not 516 (the lines) or 50292 (the lines and the banner)")]),
        ("a second record", [good, record(REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc")), good],
         [(3, "only the first branding record counts")]),
    ]
    for what, records, unused in cases:
        verify_names_unused(folder, records, unused, what)
        code, out, err = run(["list", "setup.exe"], folder)
        listed = out.decode().splitlines()[1:-1]
        for index, reason in unused:
            check(listed[index - 1].endswith("ok        (not used by the installer: %s)" % reason),
                  "list, %s: %r" % (what, listed[index - 1]))
        check_equal(sum("not used" in line for line in listed), len(unused), "list, %s: the lines marked" % what)
        branding = [r for r in json_list(folder, "setup.exe")["records"] if r["type_name"] == "branding"]
        check_equal([(r["used"], r.get("unused_because")) for r in branding],
                    [(not any(index == r["index"] for index, _ in unused),
                      dict(unused).get(r["index"])) for r in branding], "list --json, %s" % what)


def test_compile_writes_the_title_and_list_show_and_verify_read_it(folder):
    write_bytes(os.path.join(folder, "commands.txt"), "~TITLE  Café 2.1 \n~LICENSE\nL\n".encode("cp1252"))
    write_bytes(os.path.join(folder, "empty.txt"), b"~TITLE\n")
    run(["new", "setup.exe"], folder)
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out), (0, b"Success : Command file processed\n"), "compile")
    check_equal(parse_records(read_bytes(os.path.join(folder, "setup.exe"))),
                [(REC_LICENSE, b"", b"L\n"), (REC_TITLE, b"", "Café 2.1".encode("cp1252"))], "the title record")
    code, out, err = run(["list", "setup.exe"], folder)
    check_equal(out.decode().splitlines()[2], "    2     102674  title                8  ok        \"Café 2.1\"",
                "the title line of list")
    title = json_list(folder, "setup.exe")["records"][1]
    check_equal((title["type_name"], title["title"], title["used"]), ("title", "Café 2.1", True), "list --json")
    code, out, err = run(["show", "setup.exe"], folder)
    check_equal(out.decode(), "--- licence (record 1, 2 bytes) ---\nL\n--- title (record 2, 8 bytes) ---\nCafé 2.1\n"
                "--- banner and lines: the program's own ---\n", "show")
    code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
    check_equal((code, out), (1, b"The setup has a title already; a setup holds one title.\n"
                                 b"Success : Command file processed\n"), "a second title")
    code, out, err = run(["check", "empty.txt"], folder)
    check(code == 1 and "packwright: ~TITLE gives no title of 1 to 255 characters on its line; no title is written"
          in error_lines(err), "check of an empty title: %d, %r" % (code, error_lines(err)))

    good = record(REC_TITLE, b"", b"Hello")
    cases = [
        ("a title", [good], []),
        ("empty", [record(REC_TITLE, b"", b"")], [(1, "its length is 0 bytes, not 1 to 255")]),
        ("256 bytes", [record(REC_TITLE, b"", b"t" * 256)], [(1, "its length is 256 bytes, not 1 to 255")]),
        ("a NUL", [record(REC_TITLE, b"", b"He\0lo")], [(1, "it holds a NUL or a control character")]),
        ("a second record", [good, record(REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc")), good],
         [(3, "only the first title record counts")]),
    ]
    for what, records, unused in cases:
        verify_names_unused(folder, records, unused, what)
        listed = json_list(folder, "setup.exe")["records"]
        check_equal([(r["used"], r.get("unused_because"), r.get("title")) for r in listed if r["type_name"] == "title"],
                    [(not any(index == r["index"] for index, _ in unused), dict(unused).get(r["index"]),
                      None if dict(unused).get(r["index"]) else "Hello") for r in listed if r["type_name"] == "title"],
                    "list --json, %s" % what)


def test_list_checks_each_checksum_and_verify_names_the_records_without_one(folder):
    hello = palm_file("hello-v1.prc")
    type_flipped = bytearray(record(REC_FILE, b"", b"Shown as a text?"))
    type_flipped[260] = REC_INFORMATION  # the checksum covers the type: no longer a file's
    records = [
        (record(REC_FILE, b"good.prc", hello), "ok"),
        (record(REC_FILE, b"older.prc", hello, mark=DATA_CHECKSUM_MARK), "ok"),
        (record(REC_FILE, b"damaged.prc", hello, damaged_at=100), "bad"),
        (bytes(type_flipped), "bad"),
        (record(REC_FILE, b"plain.prc", hello, checksum=False), "none"),
    ]
    make_setup(folder, b"".join(data for data, _ in records))
    listed = json_list(folder, "setup.exe")
    check_equal([r["checksum"] for r in listed["records"]], [word for _, word in records], "the JSON words")
    code, out, err = run(["list", "setup.exe"], folder)
    check_equal([line.split()[4] for line in out.decode().splitlines()[1:-1]], [word for _, word in records],
                "the text column")
    code, out, err = run(["verify", "setup.exe"], folder)
    lines = out.decode().splitlines()
    check_equal(code, 1, "verify status")
    check("setup.exe: record 5 (plain.prc): carries no checksum; its bytes cannot be checked" in lines, lines)
    check_equal([line for line in lines if "CRC-32" in line],
                ["setup.exe: record 3 (damaged.prc): the record does not match its CRC-32",
                 "setup.exe: record 4: the record does not match its CRC-32"], "the mismatches")


def test_a_setup_from_the_project_files_verifies(folder):
    for name in ("hello-v1.prc", "ToDoDB.pdb"):
        shutil.copy(os.path.join(PALM, name), folder)
    write_bytes(os.path.join(folder, "commands.txt"), b"~LICENSE\nL\n~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    run(["new", "setup.exe"], folder)
    run(["compile", "setup.exe", "commands.txt"], folder)
    code, out, err = run(["verify", "setup.exe"], folder)
    check_equal((code, out.decode()), (0, "setup.exe: 3 records, 2 files; the records end exactly at the end, "
                                          "every file is a well-formed Palm database the installer would write.\n"),
                "verify")


def sign_setup(folder, unsigned, signed):
    """Signs `unsigned` into `signed` with a throwaway key and certificate, made here; the
    signer pads the file to 8 bytes."""
    if not os.path.exists(os.path.join(folder, "key.pem")):
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                        "-out", "cert.pem", "-subj", "/CN=Packwright test", "-days", "2"],
                       cwd=folder, check=True, capture_output=True)
    subprocess.run(["osslsigncode", "sign", "-certs", "cert.pem", "-key", "key.pem", "-in", unsigned,
                    "-out", signed], cwd=folder, check=True, capture_output=True)


def test_a_signed_setup_lists_verifies_and_takes_records(folder):
    payload = sample_payload()
    check((STUB_LENGTH + len(payload)) % 8 != 0, "the signer must pad this setup")
    make_setup(folder, payload, "unsigned.exe")
    sign_setup(folder, "unsigned.exe", "setup.exe")
    listed = json_list(folder, "setup.exe")
    end = STUB_LENGTH + len(payload)
    check_equal((listed["signed"], listed["walk"]["end"], listed["walk"]["walk_end"], len(listed["records"])),
                (True, "at_end", end, 4), "a signed setup's walk")
    check(listed["payload_end"] > end and listed["payload_end"] - end < 8, "padding before the table")
    code, out, _ = run(["verify", "setup.exe"], folder)
    check_equal(code, 0, "verify of a signed setup (%r)" % out)
    write_bytes(os.path.join(folder, "more.txt"), b"~INFORMATION\nAppended after signing.\n")
    code, out, err = run(["compile", "setup.exe", "more.txt"], folder)
    check_equal((code, out, err), (0, b"The signature of setup.exe was removed; sign the setup again.\n"
                                      b"Success : Command file processed\n", b""), "compile onto a signed setup")
    data = read_bytes(os.path.join(folder, "setup.exe"))
    check_equal(data[STUB_LENGTH:end], read_bytes(os.path.join(folder, "unsigned.exe"))[STUB_LENGTH:],
                "the old records, the certificate gone")
    check_equal(data[end:], record(REC_INFORMATION, b"", b"Appended after signing.\n"), "the new record follows directly")
    check_equal(run(["verify", "setup.exe"], folder)[0], 0, "verify after the compile")


def test_a_setup_signed_after_a_cut_append_lists_exactly_its_records(folder):
    # The cut header keeps its name, length and type; the signer's padding and table would
    # give it the rest of its 272 bytes.
    payload = sample_payload()
    cut = record(REC_FILE, b"late.prc", palm_file("hello-v1.prc"))[:264]
    make_setup(folder, payload + cut, "unsigned.exe")
    sign_setup(folder, "unsigned.exe", "setup.exe")
    at = STUB_LENGTH + len(payload)
    listed = json_list(folder, "setup.exe", 1)
    check_equal((listed["signed"], listed["walk"]["end"], listed["walk"]["walk_end"],
                 [r["name"] for r in listed["records"]]),
                (True, "short_tail", at, ["", "", "hello-v1.prc", "ToDoDB.pdb"]), "the records of the signed setup")
    table = listed["payload_end"]
    line = ("setup.exe: damaged at offset %d: %d bytes after the last record (offset %d) are too few for a "
            "record header." % (at, table - at, at))
    code, out, err = run(["verify", "setup.exe"], folder)
    check_equal((code, out.decode().splitlines()[-1]), (1, line), "verify names the cut header")
    code, out, err = run(["extract", "setup.exe", "out"], folder)
    check_equal(sorted(os.listdir(os.path.join(folder, "out"))), ["ToDoDB.pdb", "hello-v1.prc"],
                "extract writes only the whole files (%r)" % err)


def test_writers_keep_the_mode_of_the_file_they_replace(folder):
    """new --force, compile removing a signature, build, extract --force: each writes a new file and
    moves it over the old one, which keeps its permissions."""
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                    "-out", "cert.pem", "-subj", "/CN=Packwright test", "-days", "2"],
                   cwd=folder, check=True, capture_output=True)
    make_setup(folder, sample_payload(), "unsigned.exe")
    make_setup(folder, sample_payload(), "rebuilt.exe")
    subprocess.run(["osslsigncode", "sign", "-certs", "cert.pem", "-key", "key.pem", "-in", "unsigned.exe",
                    "-out", "signed.exe"], cwd=folder, check=True, capture_output=True)
    write_bytes(os.path.join(folder, "more.txt"), b"~INFORMATION\nAppended after signing.\n")
    write_bytes(os.path.join(folder, "notes.txt"), b"an author's notes\n")
    os.mkdir(os.path.join(folder, "out"))
    write_bytes(os.path.join(folder, "out", "ToDoDB.pdb"), b"an older copy")

    def mode(name):
        return os.stat(os.path.join(folder, name)).st_mode & 0o7777

    cases = [
        ("signed.exe", 0o700, ["compile", "signed.exe", "more.txt"]),
        ("rebuilt.exe", 0o750, ["build", "rebuilt.exe", "more.txt"]),
        ("notes.txt", 0o600, ["new", "--force", "notes.txt"]),
        ("out/ToDoDB.pdb", 0o640, ["extract", "--force", "unsigned.exe", "out", "ToDoDB.pdb"]),
    ]
    for name, kept, args in cases:
        before = read_bytes(os.path.join(folder, name))
        os.chmod(os.path.join(folder, name), kept)
        code, out, err = run(args, folder)
        # more.txt adds no file: build warns that the setup would install nothing.
        check_equal((code, err), (0, NOTHING_TO_INSTALL if args[0] == "build" else b""), " ".join(args))
        check(read_bytes(os.path.join(folder, name)) != before, "%s was written anew" % name)
        check_equal(oct(mode(name)), oct(kept), "the mode of %s" % name)


# --- check and show --------------------------------------------------------------------------

def test_check_tells_what_compile_would_append_and_writes_nothing(folder):
    hello, todo = palm_file("hello-v1.prc"), palm_file("ToDoDB.pdb")
    for name, data in (("hello-v1.prc", hello), ("ToDoDB.pdb", todo), ("Café.pdb", todo),
                       ("notes.pdb", b"plain text, no database\n" * 4), ("CON.prc", hello), ("日本.prc", hello)):
        write_bytes(os.path.join(folder, name), data)
    with open(os.path.join(folder, "big.pdb"), "wb") as f:
        f.truncate(2 ** 31)
    write_bytes(os.path.join(folder, "good.txt"),
                "~LICENSE\nYou may install these.\n~INFORMATION\nRead me.\n~ADD\nhello-v1.prc\nToDoDB.pdb\nCafé.pdb\n"
                .encode())
    before = sorted(os.listdir(folder))
    code, out, err = run(["check", "good.txt"], folder)
    length = STUB_LENGTH + 5 * HEADER_SIZE + 23 + 9 + len(hello) + 2 * len(todo)
    check_equal((code, err), (0, b""), "check of a sound command file")
    check_equal(out.decode().splitlines(), [
        "licence (23 bytes)", "information text (9 bytes)",
        'hello-v1.prc (859 bytes; Palm resource database "Hello, World", type appl, creator WRLD, 5 resources)',
        'ToDoDB.pdb (846 bytes; Palm record database "ToDoDB", type DATA, creator todo, 10 records)',
        'Café.pdb (846 bytes; Palm record database "ToDoDB", type DATA, creator todo, 10 records)',
        "good.txt: 5 records, 3 of them files; compiled onto the bare program they make a setup of %d bytes." % length,
    ], "what compile would append")
    # compile agrees: the same records, as long as check said.
    run(["new", "setup.exe"], folder)
    check_equal(run(["compile", "setup.exe", "good.txt"], folder)[0], 0, "compile of the checked file")
    check_equal(os.path.getsize(os.path.join(folder, "setup.exe")), length, "the setup check foretold")
    os.remove(os.path.join(folder, "setup.exe"))

    cases = [
        ("notes.pdb", ["packwright: notes.pdb is not a well-formed Palm database: the database name has no NUL "
                       "within its 32 bytes"]),
        ("CON.prc", ["packwright: cannot add CON.prc: the installer would not write a file of this name: a "
                     "device, a character Windows refuses, or a trailing dot or blank"]),
        ("日本.prc", ["packwright: cannot add 日本.prc: its name cannot be spelt in Windows-1252, the code page of "
                     "record names"]),
        ("missing.prc", ["packwright: cannot add missing.prc: No such file or directory"]),
        ("big.pdb", ["packwright: cannot add big.pdb: the setup would grow past 2147483647 bytes, the most a setup "
                     "holds"]),
    ]
    for name, problems in cases:
        write_bytes(os.path.join(folder, "bad.txt"), ("~ADD\nhello-v1.prc\n%s\n" % name).encode())
        code, out, err = run(["check", "bad.txt"], folder)
        check_equal((code, error_lines(err)), (1, problems + ["packwright: bad.txt: 1 problem; compile would not "
                                                               "append all it lists"]), "check of %s" % name)
        check(out.decode().startswith("hello-v1.prc (859 bytes; "), "check of %s: %r" % (name, out))
    write_bytes(os.path.join(folder, "bad.txt"), b"~ADD\nmissing.prc\nhello-v1.prc\n~ADD\nToDoDB.pdb\n")
    code, out, err = run(["check", "bad.txt"], folder)
    check_equal((code, error_lines(err)),
                (1, ["packwright: cannot add missing.prc: No such file or directory",
                     "packwright: skipped hello-v1.prc: its ~ADD section stops at the failure before it",
                     "packwright: bad.txt: 2 problems; compile would not append all it lists"]), "check of a cut section")
    check(out.decode().startswith("ToDoDB.pdb (846 bytes"), "the next section is checked: %r" % out)
    check_equal(sorted(os.listdir(folder)), sorted(before + ["bad.txt"]), "check wrote nothing")


def test_check_and_compile_warn_of_what_would_disappoint_and_strict_fails(folder):
    write_bytes(os.path.join(folder, "hello-v1.prc"), palm_file("hello-v1.prc"))
    os.mkdir(os.path.join(folder, "old"))
    write_bytes(os.path.join(folder, "old", "Hello-V1.prc"), palm_file("hello-v1.prc"))
    columns = text_area_columns()
    fits, wide = "x" * columns, "y" * (columns + 1)
    twice = "the installer will write the later one"
    cases = [
        ("characters that become '?'", "~LICENSE\nCafé, fine\n~NOTICE\nby Ann ☃\n~ADD\nhello-v1.prc\n"
         "~INFORMATION\nok\nsnow ☃\n",
         ["line 4: characters with no Windows-1252 spelling will show as '?'",
          "line 9: characters with no Windows-1252 spelling will show as '?'"]),
        ("a file named twice, in any case", "~ADD\nhello-v1.prc\n~ADD\nold/Hello-V1.prc\n",
         ["line 4: Hello-V1.prc is added on line 2 already; " + twice]),
        ("no file at all", "~LICENSE\nL\n~add\nhello-v1.prc\n",
         ['line 3: "~add" is not the keyword "~ADD" (keywords are in capitals), so the line is read as text',
          "the setup would install nothing: no ~ADD section names a file"]),
        ("a keyword in the wrong case", "~License\nL\n~ADD\nhello-v1.prc\n",
         ['line 1: "~License" is not the keyword "~LICENSE" (keywords are in capitals), so the line is read '
          "as text"]),
        ("lines wider than the text area", "~LICENSE\n%s\n%s\n%s\n~INFORMATION\n%s\n~ADD\nhello-v1.prc\n"
         % (fits, wide, wide + "z", fits), "~LICENSE text: line 2 has %d characters, and the installer's text area shows "
         "%d of a line (1 more line is longer too)." % (columns + 1, columns)),
    ]
    for topic, commands, warnings in cases:
        warnings = ["packwright: warning: " + w for w in ([warnings] if isinstance(warnings, str) else warnings)]
        write_bytes(os.path.join(folder, "commands.txt"), commands.encode())
        code, out, err = run(["check", "commands.txt"], folder)
        check_equal((code, error_lines(err)), (0, warnings), "check: %s" % topic)
        check("compiled onto the bare program" in out.decode(), "check still passes: %s" % topic)
        code, out, err = run(["check", "--strict", "commands.txt"], folder)
        strict = "packwright: commands.txt: %d warning%s, and --strict: " % (len(warnings), "s"[len(warnings) == 1:])
        check_equal((code, out, error_lines(err)), (1, out, warnings + [strict + "the check fails"]),
                    "check --strict: %s" % topic)
        # compile says the same first; --strict then appends nothing.
        run(["new", "--force", "setup.exe"], folder)
        code, out, err = run(["compile", "--strict", "setup.exe", "commands.txt"], folder)
        check_equal((code, out, error_lines(err)),
                    (1, b"Error in processing command file.\n", warnings + [strict + "nothing was appended"]),
                    "compile --strict: %s" % topic)
        check_equal(read_bytes(os.path.join(folder, "setup.exe")), read_bytes(PROGRAM), "nothing appended: %s" % topic)
        code, out, err = run(["compile", "setup.exe", "commands.txt"], folder)
        check_equal((code, error_lines(err)), (0, warnings), "compile: %s" % topic)
    # What neither disappoints nor fails: a line exactly as wide as the area, a file added
    # again onto a setup that holds files already, without ~ADD.
    write_bytes(os.path.join(folder, "commands.txt"), ("~LICENSE\n%s\n~ADD\nhello-v1.prc\n" % fits).encode())
    check_equal(run(["check", "--strict", "commands.txt"], folder)[::2], (0, b""), "a sound command file")
    write_bytes(os.path.join(folder, "more.txt"), b"~INFORMATION\nMore.\n")
    check_equal(run(["compile", "--strict", "setup.exe", "more.txt"], folder)[::2], (0, b""),
                "a text added to a setup that holds files")


def test_show_prints_the_texts_in_utf8_in_their_order(folder):
    hello = palm_file("hello-v1.prc")
    flipped = bytearray(record(REC_INFORMATION, b"", b"Damaged\n"))
    flipped[-2] ^= 1
    payload = (record(REC_INFORMATION, b"", "Before the licence: €5\n".encode("cp1252"))
               + record(REC_LICENSE, b"", "Café licence\n\nsecond paragraph".encode("cp1252"))
               + record(REC_FILE, b"hello-v1.prc", hello)
               + record(REC_INFORMATION, b"", b"Shown up to here\0 not this\x1b[2J")
               + record(REC_LICENSE, b"", b"A second licence\n"))
    make_setup(folder, payload)
    code, out, err = run(["show", "setup.exe"], folder)
    check_equal((code, err), (0, b""), "show")
    check_equal(out.decode("utf-8"), "--- information (record 1, 23 bytes) ---\nBefore the licence: €5\n"
                "--- licence (record 2, 30 bytes) ---\nCafé licence\n\nsecond paragraph\n"
                "--- information (record 4, 30 bytes) ---\nShown up to here\n"
                "--- licence (record 5, 17 bytes; the installer shows the first licence only) ---\n"
                "A second licence\n--- banner and lines: the program's own ---\n", "the texts")
    make_setup(folder, payload + bytes(flipped))
    code, out, err = run(["show", "setup.exe"], folder)
    check_equal(code, 1, "a text whose CRC-32 does not hold")
    check(out.decode().endswith("--- information (record 6, 8 bytes): its data does not match its CRC-32; "
                                "the installer passes over it ---\n--- banner and lines: the program's own ---\n"), out)


def test_show_prints_the_lines_and_says_whether_the_setup_has_a_banner(folder):
    pixels = bytes(range(256)) * 194 + bytes(112)
    lines = "--- banner and lines (record 2, %d bytes) ---\nnotice line: Ann’s tools\nweb line: ann.example.org\n"
    banner = "banner: the author's, 325 x 51 pixels (extract --banner FILE writes it)\n"
    own = "--- banner and lines: the program's own ---\n"
    text = record(REC_LICENSE, b"", b"L\n")
    notice, web = "Ann’s tools".encode("cp1252"), b"ann.example.org"
    damaged = record(REC_BRANDING, b"", branding_data(b"", notice, web), damaged_at=10)
    cases = [
        ("lines and banner", [record(REC_BRANDING, b"", branding_data(pixels, notice, web))], 0,
         lines % 50292 + banner),
        ("lines only", [record(REC_BRANDING, b"", branding_data(b"", notice, web))], 0,
         lines % 516 + "banner: the program's own\n"),
        ("banner only", [record(REC_BRANDING, b"", branding_data(pixels))], 0,
         "--- banner and lines (record 2, 50292 bytes) ---\nnotice and web line: the program's own\n" + banner),
        ("a later record too", [record(REC_BRANDING, b"", branding_data(b"", notice, web)),
                                record(REC_BRANDING, b"", branding_data(pixels))], 0,
         lines % 516 + "banner: the program's own\n--- banner and lines (record 3, 50292 bytes): only the first "
         "branding record counts; the installer passes over it ---\n"),
        ("a damaged record", [damaged], 1, "--- banner and lines (record 2, 516 bytes): it is cut short or does "
         "not match its CRC-32; the installer passes over it ---\n" + own),
        ("none", [], 0, own),
    ]
    for what, records, status, shown in cases:
        make_setup(folder, text + b"".join(records))
        code, out, err = run(["show", "setup.exe"], folder)
        check_equal((code, out.decode(), err), (status, "--- licence (record 1, 2 bytes) ---\nL\n" + shown, b""), what)


def test_extract_writes_the_banner_the_installer_shows_as_a_bitmap_file(folder):
    editor_banners(folder)
    pixels = record_rows(os.path.join(folder, "b24.bmp"))
    write_bytes(os.path.join(folder, "commands.txt"), b"~NOTICE\nby Ann\n~BANNER b32-top-down.bmp\n~ADD\nToDoDB.pdb\n")
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    run(["new", "setup.exe"], folder)
    check_equal(run(["compile", "setup.exe", "commands.txt"], folder)[0], 0, "compile")
    code, out, err = run(["extract", "--banner", "out.bmp", "setup.exe"], folder)
    check_equal((code, out, err), (0, b"out.bmp (the banner, extracted)\n", b""), "extract --banner")
    written = read_bytes(os.path.join(folder, "out.bmp"))
    check_equal(written[54:], pixels, "the record's rows after the headers")
    check_equal(written[:54], read_bytes(os.path.join(folder, "b24.bmp"))[:34] + struct.pack("<I", len(pixels))
                + written[38:54], "the headers of a 24-bit bottom-up bitmap, as convert writes them")
    colours = [subprocess.run(["convert", name, "-alpha", "off", "-depth", "8", "rgb:-"], cwd=folder,
                              capture_output=True, check=True, timeout=120).stdout for name in ("out.bmp", "b24.bmp")]
    check(len(colours[0]) == 325 * 51 * 3 and colours[0] == colours[1],
          "ImageMagick reads the written banner as it reads the one it wrote in 24 bits")
    # Beside the files, whole or not at all, and a file already there kept without --force.
    code, out, err = run(["extract", "setup.exe", "files", "--banner", "out.bmp"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"ToDoDB.pdb (extracted)\n", ["packwright: cannot write the banner to out.bmp: it exists; "
                                                  "--force replaces it"]), "out.bmp is there")
    os.remove(os.path.join(folder, "out.bmp"))
    code, out, err = run(["extract", "--force", "--banner=out.bmp", "setup.exe", "files"], folder)
    check_equal((code, out, err), (0, b"out.bmp (the banner, extracted)\nToDoDB.pdb (extracted)\n", b""), "both")
    check_equal(read_bytes(os.path.join(folder, "out.bmp")), written, "the same file")
    code, out, err = run(["extract", "--banner", "no/such/folder.bmp", "setup.exe"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"", ["packwright: cannot write the banner to no/such/folder.bmp: its temporary file "
                          "no/such/folder.bmp.packwright.tmp cannot be made: No such file or directory"]),
                "a folder that is not there")
    # A setup whose installer shows the program's own banner has none to write.
    write_bytes(os.path.join(folder, "commands.txt"), b"~NOTICE\nby Ann\n")
    run(["new", "lines.exe"], folder)
    run(["compile", "lines.exe", "commands.txt"], folder)
    for setup in ("lines.exe", "bare.exe"):
        run(["new", setup], folder)
        code, out, err = run(["extract", "--banner", "own.bmp", setup], folder)
        check_equal((code, out, error_lines(err)),
                    (1, b"", ["packwright: cannot extract the banner: %s holds none of its author's that the "
                              "installer shows (it shows the program's own)" % setup]), setup)
    check(not any(n.startswith("own.bmp") or n.endswith(".tmp") for n in os.listdir(folder)),
          "nothing left: %r" % os.listdir(folder))


# --- extract ---------------------------------------------------------------------------------

def test_extract_writes_whole_files_or_nothing(folder):
    hello, todo = palm_file("hello-v1.prc"), palm_file("ToDoDB.pdb")
    damaged = bytearray(record(REC_FILE, b"keep.pdb", todo))
    damaged[-1] ^= 1
    make_setup(folder, record(REC_LICENSE, b"", b"L\n") + record(REC_FILE, b"hello-v1.prc", hello)
               + bytes(damaged) + record(REC_FILE, b"NUL.prc", hello) + record(REC_FILE, b"ToDoDB.pdb", todo))
    out_dir = os.path.join(folder, "out")
    os.mkdir(out_dir)
    write_bytes(os.path.join(out_dir, "keep.pdb"), b"the file that was there")
    code, out, err = run(["extract", "--force", "setup.exe", "out"], folder)
    check_equal(code, 1, "extract status with two bad records")
    check_equal(out, b"hello-v1.prc (extracted)\nToDoDB.pdb (extracted)\n", "what was extracted")
    check_equal(error_lines(err), ["packwright: could not extract keep.pdb: the record is damaged: its data does not "
                                   "match its CRC-32",
                                   "packwright: could not extract NUL.prc: the name is not one the installer would write"],
                "why two files were not extracted")
    check_equal(sorted(os.listdir(out_dir)), ["ToDoDB.pdb", "hello-v1.prc", "keep.pdb"], "files in the folder")
    check_equal(read_bytes(os.path.join(out_dir, "keep.pdb")), b"the file that was there", "the old file kept")
    check_equal(read_bytes(os.path.join(out_dir, "hello-v1.prc")), hello, "hello-v1.prc")

    code, out, err = run(["extract", "setup.exe", "new-folder", "ToDoDB.pdb", "nothing.prc"], folder)
    check_equal((code, out), (1, b"ToDoDB.pdb (extracted)\n"), "extract by name")
    check(b"no file record is named nothing.prc" in err, err)
    check_equal(os.listdir(os.path.join(folder, "new-folder")), ["ToDoDB.pdb"], "only the named file")


def test_extract_keeps_files_already_there_unless_forced_and_says_why_it_cannot_write(folder):
    hello = palm_file("hello-v1.prc")
    make_setup(folder, record(REC_FILE, b"hello-v1.prc", hello) + record(REC_FILE, b"new.prc", hello))
    out_dir = os.path.join(folder, "out")
    os.mkdir(out_dir)
    write_bytes(os.path.join(out_dir, "hello-v1.prc"), b"the author's own copy")
    code, out, err = run(["extract", "setup.exe", "out"], folder)
    check_equal((code, out, error_lines(err)),
                (1, b"new.prc (extracted)\n",
                 ["packwright: could not extract hello-v1.prc: out/hello-v1.prc exists; --force replaces it"]),
                "extract over a file already there")
    check_equal(read_bytes(os.path.join(out_dir, "hello-v1.prc")), b"the author's own copy", "the file kept")
    code, out, err = run(["extract", "-f", "setup.exe", "out"], folder)
    check_equal((code, out, err), (0, b"hello-v1.prc (extracted)\nnew.prc (extracted)\n", b""), "extract --force")
    check_equal(read_bytes(os.path.join(out_dir, "hello-v1.prc")), hello, "the file replaced")
    # Of two records of one name, the later replaces what this run wrote, as in an install.
    todo = palm_file("ToDoDB.pdb")
    make_setup(folder, record(REC_FILE, b"same.pdb", hello) + record(REC_FILE, b"same.pdb", todo), "twice.exe")
    code, out, err = run(["extract", "twice.exe", "twice"], folder)
    check_equal((code, out, err), (0, b"same.pdb (extracted)\nsame.pdb (extracted)\n", b""), "two records of one name")
    check_equal(read_bytes(os.path.join(folder, "twice", "same.pdb")), todo, "the later record's bytes")
    os.mkdir(os.path.join(folder, "locked"))
    os.chmod(os.path.join(folder, "locked"), 0o555)
    code, out, err = run(["extract", "setup.exe", "locked"], folder, unprivileged=True)
    check_equal((code, out, error_lines(err)),
                (1, b"", ["packwright: could not extract %s: cannot write locked/%s: Permission denied" % (name, name)
                          for name in ("hello-v1.prc", "new.prc")]), "extract into a folder it cannot write to")



COMMANDS = ["build", "new", "compile", "-c", "check", "list", "verify", "extract", "show"]


def test_command_line_faults(folder):
    cases = [
        ([], 2, "Usage: packwright COMMAND [OPTION...] ARGUMENT..."),
        (["frobnicate"], 2, "packwright: unknown command 'frobnicate'"),
        (["--frobnicate"], 2, "packwright: unknown option '--frobnicate'"),
        (["new"], 2, "Usage: packwright new [--force] SETUP"),
        (["compile", "a"], 2, "Usage: packwright compile [--strict] SETUP COMMANDS"),
        (["build", "a"], 2, "Usage: packwright build [--strict] SETUP COMMANDS"),
        (["-c", "a"], 2, "Usage: packwright -c [--strict] SETUP COMMANDS"),
        (["check"], 2, "Usage: packwright check [--strict] COMMANDS"),
        (["list"], 2, "Usage: packwright list [--json] SETUP"),
        (["list", "a", "b"], 2, "Usage: packwright list [--json] SETUP"),
        (["list", "--jsn", "a"], 2, "packwright: list: unknown option '--jsn'"),
        (["list", "-x", "a"], 2, "packwright: list: unknown option '-x'"),
        (["verify", "--json", "a"], 2, "packwright: verify: unknown option '--json'"),
        (["new", "--force=yes", "a"], 2, "packwright: new: unknown option '--force=yes'"),
        (["extract", "a"], 2, "Usage: packwright extract [--force] [--banner FILE] SETUP [DIR [NAME...]]"),
        (["extract", "a", "--banner"], 2, "packwright: extract: option '--banner' needs a file name"),
        (["list", "--banner", "b", "a"], 2, "packwright: list: unknown option '--banner'"),
        (["show"], 2, "Usage: packwright show SETUP"),
        (["list", "missing.exe"], 1, "packwright: cannot read missing.exe: No such file or directory"),
        (["verify", "missing.exe"], 1, "packwright: cannot read missing.exe: No such file or directory"),
        (["extract", "missing.exe", "d"], 1, "packwright: cannot read missing.exe: No such file or directory"),
        (["show", "missing.exe"], 1, "packwright: cannot read missing.exe: No such file or directory"),
        (["check", "missing.txt"], 1, "packwright: cannot open the command file missing.txt: No such file or directory"),
    ]
    for args, status, first_line in cases:
        code, out, err = run(args, folder)
        check_equal((code, out, error_lines(err)[:1]), (status, b"", [first_line]), "packwright %s" % " ".join(args))
    check_equal(os.listdir(folder), [], "nothing written")


def test_help_version_and_the_man_page(folder):
    helps = {}
    for command in [None] + COMMANDS:
        args = ([command] if command else []) + ["--help"]
        code, out, err = run(args, folder)
        text = out.decode()
        check_equal((code, err), (0, b""), "packwright %s" % " ".join(args))
        check(text.startswith("Usage: packwright %s" % (command or "COMMAND")), "%s: %r" % (args, text[:80]))
        wide = [line for line in text.splitlines() if len(line) > 79]
        check(not wide, "%s fits 80 columns: %r" % (args, wide))
        helps[command] = text
    check("'packwright COMMAND --help'" in helps[None] and all(c in helps[None] for c in COMMANDS), "every command")
    code, out, _ = run(["list", "-h"], folder)
    check_equal((code, out.decode()), (0, helps["list"]), "-h as --help")
    code, out, _ = run(["--version"], folder)
    lines = out.decode().splitlines()
    sha = read_bytes(PROGRAM + ".sha256").split()[0].decode()
    check(code == 0 and lines[0].startswith("packwright ") and sha in lines[1], "--version names the program's SHA-256")
    check(lines[2].startswith("Copyright (C) ") and lines[3].startswith("License MIT"), "copyright and licence: %r" % lines)
    with open(os.path.join(REPO, "cli", "packwright.1")) as f:
        page = f.read()
    title = page.splitlines()[0].split('"')
    check(len(title) > 2 and title[1][:4].isdigit(), "the man page's title line carries a date: %r" % title)
    for section in ("AUTHORS", "REPORTING BUGS", "OPTIONS", "EXIT STATUS"):
        check(".SH %s" % section in page or '.SH "%s"' % section in page, "the man page has %s" % section)
    options = set(re.findall(r"--[a-z]+|(?<![\w-])-[a-zA-Z]\b", "".join(helps.values())))
    unlisted = sorted(option for option in options if option.replace("-", "\\-") not in page)
    check(not unlisted, "the man page documents every option: %r missing" % unlisted)


def test_options_end_at_a_double_dash(folder):
    make_setup(folder, sample_payload(), "-odd.exe")
    code, out, err = run(["list", "--", "-odd.exe"], folder)
    check_equal((code, err), (0, b""), "list -- -odd.exe")
    code, out, err = run(["list", "-odd.exe"], folder)
    check_equal(code, 2, "without --, -odd.exe is options")
    code, out, err = run(["list", "--json", "--", "-odd.exe"], folder)
    check_equal(json.loads(out.decode())["setup"], "-odd.exe", "options before --, the setup after it")


def readme_block(marker):
    """The indented lines of the README block after the comment that starts with `marker`,
    indent removed."""
    with open(os.path.join(REPO, "README.md"), encoding="utf-8") as f:
        text = f.read()
    start = text.index("<!-- " + marker)
    block = text[start:text.index("<!-- end of the", start)]
    return [line[4:] for line in block.splitlines() if line.startswith("    ")]


def test_the_readmes_quick_start_prints_what_it_shows(folder):
    """As an author runs it: from the top of the repository, in one shell, twice (a build can
    be run again)."""
    shutil.copytree(os.path.join(REPO, "examples"), os.path.join(folder, "examples"))
    shutil.copytree(PALM, os.path.join(folder, "tests", "data", "palm"))
    steps = []  # (command, the lines it prints)
    for line in readme_block("quick start:"):
        if line.startswith("$ "):
            steps.append((line[2:], []))
        else:
            steps[-1][1].append(line)
    check(len(steps) >= 4, "the quick start's commands: %r" % steps)
    # Each command's output ends with a line of its own that carries its exit status.
    mark = "--- step done: "
    # Standard error joins standard output as on a terminal: the tool's warnings, written
    # at once, come before what it prints to a pipe at its end.
    script = "".join("%s 2>&1\necho \"%s$?\"\n" % (command, mark) for command, shown in steps)
    environment = dict(os.environ, PATH=os.path.dirname(TOOL) + os.pathsep + os.environ["PATH"])
    setups = []
    for attempt in ("first", "second"):
        done = subprocess.run(["bash", "-c", script], cwd=folder, env=environment, capture_output=True, timeout=120)
        check_equal(done.stderr, b"", "the %s run's errors" % attempt)
        printed = [[]]
        for line in done.stdout.decode().splitlines():
            if line.startswith(mark):
                printed[-1] = (printed[-1], line[len(mark):])
                printed.append([])
            else:
                printed[-1].append(line)
        check_equal(printed[:-1], [(shown, "0") for command, shown in steps], "the %s run: %r" % (attempt, steps))
        setups.append(read_bytes(os.path.join(folder, "examples", "setup.exe")))
    check_equal(setups[1], setups[0], "the second run's setup")


# --- the Palm database check against an independent reader -----------------------------------

def palm_corpus(folder):
    """Real databases, documents from txt2pdbdoc, and cut and damaged copies of them."""
    corpus = {name: palm_file(name) for name in ("hello-v1.prc", "ToDoDB.pdb")}
    text = "".join("Line %d of a document for the handheld.\n" % i for i in range(2000))
    write_bytes(os.path.join(folder, "doc.txt"), text.encode())
    for flags, name in (([], "doc.pdb"), (["-c"], "doc-plain.pdb")):
        subprocess.run(["txt2pdbdoc"] + flags + ["A Document", "doc.txt", name], cwd=folder, check=True,
                       capture_output=True)
        corpus[name] = read_bytes(os.path.join(folder, name))
    for name, data in list(corpus.items()):
        if name == "hello-v1.prc":
            cuts = range(len(data))  # every length
        else:
            cuts = sorted(set(range(0, 120)) | set(range(0, len(data), max(1, len(data) // 40))))
        for cut in cuts:
            corpus["%s cut %d" % (name, cut)] = data[:cut]
        damages = {"no NUL": (0, b"N" * 32), "empty name": (0, b"\0"), "count 60000": (76, b"\xea\x60"),
                   "first offset 0": (78 + (6 if data[33] & 1 else 0), b"\0\0\0\0"),
                   "first offset huge": (78 + (6 if data[33] & 1 else 0), b"\x7f\0\0\0"),
                   "app info past the end": (52, b"\x7f\0\0\0")}
        for what, (at, value) in damages.items():
            corpus["%s %s" % (name, what)] = data[:at] + value + data[at + len(value):]
    return corpus


def test_palm_check_agrees_with_palm_pdb(folder):
    corpus = palm_corpus(folder)
    names = sorted(corpus)
    paths = []
    for i, name in enumerate(names):
        paths.append(os.path.join(folder, "db%04d" % i))
        write_bytes(paths[-1], corpus[name])
    reader = subprocess.run(["perl", os.path.join(HERE, "palm_pdb_read.pl")] + paths, capture_output=True, check=True)
    theirs = reader.stdout.decode("latin-1").splitlines()
    check_equal(len(theirs), len(names), "Palm::PDB's answers")
    # The same bytes as file records of setups, as the tool reads them there.
    ours = []
    for start in range(0, len(names), 400):
        make_setup(folder, b"".join(record(REC_FILE, b"db%04d" % i, corpus[names[i]])
                                    for i in range(start, min(start + 400, len(names)))))
        ours += [r["palm"] for r in json_list(folder, "setup.exe")["records"]]
    faults, rejected_by_both = [], 0
    for name, mine, line in zip(names, ours, theirs):
        fields = line.split("\t")
        if mine["well_formed"]:
            expected = ["ok", mine["name"], mine["type"], mine["creator"], str(mine["records"]),
                        "1" if mine["resource"] else "0"]
            if fields != expected:
                faults.append("%s: we read %r, Palm::PDB %r" % (name, expected[1:], fields))
        elif fields[0] == "fail":
            rejected_by_both += 1
        # Palm::PDB may accept what we refuse (it does not check type and creator, and reads a
        # cut header as zeros); it must never refuse what we accept.
    check(not faults, "; ".join(faults[:10]))
    check(rejected_by_both > len(names) // 2, "most damaged copies are refused by both (%d of %d)"
          % (rejected_by_both, len(names)))
    for name in ("hello-v1.prc", "ToDoDB.pdb", "doc.pdb", "doc-plain.pdb"):
        check(ours[names.index(name)]["well_formed"], "%s is well formed" % name)
        check(theirs[names.index(name)].startswith("ok\t"), "Palm::PDB reads %s" % name)


# --- the runner ------------------------------------------------------------------------------

def main():
    global TOOL, PROGRAM
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("-k", dest="word", default="")
    options = parser.parse_args()
    TOOL, PROGRAM = os.path.abspath(options.tool), os.path.abspath(options.program)

    def in_fresh_folder(test):
        folder = tempfile.mkdtemp(prefix="packwright-cli-")
        try:
            test(folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    return run_tests(collect_tests([sys.modules[__name__]], options.word), in_fresh_folder)


if __name__ == "__main__":
    sys.exit(main())
