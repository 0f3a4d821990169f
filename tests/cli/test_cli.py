"""test_cli.py: runs the native packwright tool (the sanitized host build) as an author
would, on real Palm files, and checks its output, its exit status and the bytes it writes.
Setups are built and parsed here byte by byte, independently of the tool's own core.

    python3 -m tests.cli.test_cli --tool build/host/cli/packwright --program build/windows/packwright.exe [-k WORD]
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import tempfile

from tests.support.checks import (FIXTURES, Failure, check, check_equal, read_bytes,  # noqa: F401
                                  write_bytes)
from tests.support.runner import collect_tests, run_tests
from tests.support.setup_format import (HEADER_SIZE, REC_FILE, REC_INFORMATION,  # noqa: F401
                                        REC_LICENSE, STUB_LENGTH, header, parse_records,
                                        record)

HERE = os.path.dirname(os.path.abspath(__file__))
PALM = FIXTURES

TOOL = None
PROGRAM = None


def palm_file(name):
    return read_bytes(os.path.join(PALM, name))


def run(args, cwd):
    """Runs the tool; (exit status, standard output, standard error) as bytes."""
    done = subprocess.run([TOOL] + args, cwd=cwd, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def make_setup(folder, payload, name="setup.exe"):
    path = os.path.join(folder, name)
    write_bytes(path, read_bytes(PROGRAM) + payload)
    return path


def json_list(folder, setup):
    code, out, err = run(["list", setup, "--json"], folder)
    check_equal(code, 0, "list --json exit status (%s)" % err.decode(errors="replace"))
    return json.loads(out.decode("utf-8"))


# --- new and compile -------------------------------------------------------------------------

def test_new_writes_the_embedded_program_byte_for_byte(folder):
    write_bytes(os.path.join(folder, "old.exe"), b"old setup with records" * 1000)
    for target in ("fresh.exe", "old.exe"):
        code, out, err = run(["new", target], folder)
        check_equal((code, out, err), (0, b"", b""), "new %s" % target)
        check_equal(read_bytes(os.path.join(folder, target)), read_bytes(PROGRAM), target)
    code, _, err = run(["new", "no/such/folder/setup.exe"], folder)
    check_equal(code, 1, "new into a missing folder")
    check(b"cannot write no/such/folder/setup.exe" in err, "its message: %r" % err)
    check_equal(sorted(os.listdir(folder)), ["fresh.exe", "old.exe"], "files left (no temporary file)")


def test_compile_appends_what_the_command_file_lists(folder):
    shutil.copy(os.path.join(PALM, "hello-v1.prc"), folder)
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    write_bytes(os.path.join(folder, "commands.txt"),
                b"~LICENSE\r\nYou may install these.\r\n\r\n~INFORMATION\nRead me.\n"
                b"~ADD\nhello-v1.prc extra\nToDoDB.pdb\n")
    check_equal(run(["new", "setup.exe"], folder)[0], 0, "new")
    for command in ("compile", "-c"):
        code, out, err = run([command, "setup.exe", "commands.txt"], folder)
        check_equal(out, b"hello-v1.prc (added)\nToDoDB.pdb (added)\nSuccess : Command file processed\n",
                    "%s output" % command)
        check_equal((code, err), (0, b""), "%s status and errors" % command)
    once = [(REC_LICENSE, b"", b"You may install these.\n\n"), (REC_INFORMATION, b"", b"Read me.\n"),
            (REC_FILE, b"hello-v1.prc", palm_file("hello-v1.prc")), (REC_FILE, b"ToDoDB.pdb", palm_file("ToDoDB.pdb"))]
    check_equal(parse_records(read_bytes(os.path.join(folder, "setup.exe"))), once + once, "records")


def test_compile_fails_when_a_record_cannot_be_appended(folder):
    shutil.copy(os.path.join(PALM, "ToDoDB.pdb"), folder)
    write_bytes(os.path.join(folder, "missing.txt"), b"~ADD\nmissing.prc\nToDoDB.pdb\n~ADD\nToDoDB.pdb\n")
    write_bytes(os.path.join(folder, "clean.txt"), b"~LICENSE\nL\n")
    run(["new", "setup.exe"], folder)
    cases = [
        (["setup.exe", "missing.txt"], 1,
         b"Packwright Error - Could not open file.\nmissing.prc\n \nToDoDB.pdb (added)\n"
         b"Success : Command file processed\n", b"1 record could not be appended"),
        (["setup.exe", "none.txt"], 1, b"Error in processing command file.\n", b"cannot open the command file none.txt"),
        (["no/such/setup.exe", "clean.txt"], 1,
         b"Packwright Error - Could not open file.\nno/such/setup.exe\n \nSuccess : Command file processed\n",
         b"1 record could not be appended"),
    ]
    for args, status, output, message in cases:
        code, out, err = run(["compile"] + args, folder)
        check_equal((code, out), (status, output), "compile %s" % " ".join(args))
        check(message in err, "compile %s: %r not in %r" % (" ".join(args), message, err))
    check_equal([r[1] for r in parse_records(read_bytes(os.path.join(folder, "setup.exe")))],
                [b"ToDoDB.pdb"], "what was appended")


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
    code, out, err = run(["compile", "missing.exe", "commands.txt"], folder)
    check(b"warning: missing.exe cannot be read" in err, "a missing setup is warned about: %r" % err)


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
    check_equal(lines[1].split(), ["1", "102400", "licence", "8"], "the licence line")
    check_equal(lines[3].split()[:5], ["3", str(102400 + 2 * HEADER_SIZE + 13), "file", "859", "hello-v1.prc"],
                "the first file line")
    check('(Palm resource database "Hello, World", type appl, creator WRLD, 5 resources)' in lines[3], lines[3])
    check('(Palm record database "ToDoDB", type DATA, creator todo, 10 records)' in lines[4], lines[4])
    check_equal(lines[5], "The records end exactly at the end of the file (offset %d)."
                % (STUB_LENGTH + len(sample_payload())), "the walk end")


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
        listed = json_list(folder, "setup.exe")
        check_equal((listed["walk"]["end"], len(listed["records"])), (end, count), what)
        check_equal(listed["file_length"], STUB_LENGTH + len(data), what)
    first_file = listed["records"][2]
    check_equal(first_file["palm"], {"well_formed": True, "name": "Hello, World", "type": "appl",
                                     "creator": "WRLD", "records": 5, "resource": True}, "palm facts")
    check_equal((first_file["index"], first_file["type_name"], first_file["checksum"]), (3, "file", True), "fields")
    make_setup(folder, record(REC_FILE, b"CON\x01\x9d\"\xe9.prc", b"x"))
    check_equal(json_list(folder, "setup.exe")["records"][0]["name"], "CON\u0001\ufffd\"\u00e9.prc",
                "a hostile name is a proper JSON string")


def test_verify_passes_a_whole_setup_and_names_each_problem(folder):
    good = sample_payload()
    flipped = bytearray(good)
    flipped[-1] ^= 0x40
    cases = [
        ("whole", good, 0, []),
        ("the bare program", b"", 0, []),
        ("truncated", good[:-100], 1, ["setup.exe: The data of record 4 runs past the end of the file"]),
        ("not a Palm database", good + record(REC_FILE, b"readme.pdb", b"plain text\n"), 1,
         ["setup.exe: record 5 (readme.pdb): not a well-formed Palm database: shorter than the 78-byte header"]),
        ("a device name", good + record(REC_FILE, b"CON.prc", palm_file("hello-v1.prc")), 1,
         ["setup.exe: record 5 (CON.prc): the name is not one the installer would write"]),
        ("a flipped bit", bytes(flipped), 1, ["setup.exe: record 4 (ToDoDB.pdb): the data does not match its CRC-32"]),
        ("trailing bytes", good + b"xyz", 1,
         ["setup.exe: 3 bytes after the last record (offset %d) are too few for a record header." % (STUB_LENGTH + len(good))]),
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
    write_bytes(os.path.join(folder, "short.exe"), b"MZ" + bytes(100))
    code, out, err = run(["verify", "short.exe"], folder)
    check_equal(code, 1, "a file shorter than the program")
    check(b"does not start with the program" in out, out)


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


def test_a_signed_setup_lists_verifies_and_takes_records(folder):
    # A throwaway key and certificate, made here; the signer pads the file to 8 bytes.
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem",
                    "-out", "cert.pem", "-subj", "/CN=Packwright test", "-days", "2"],
                   cwd=folder, check=True, capture_output=True)
    payload = sample_payload()
    check((STUB_LENGTH + len(payload)) % 8 != 0, "the signer must pad this setup")
    make_setup(folder, payload, "unsigned.exe")
    subprocess.run(["osslsigncode", "sign", "-certs", "cert.pem", "-key", "key.pem", "-in", "unsigned.exe",
                    "-out", "setup.exe"], cwd=folder, check=True, capture_output=True)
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
    code, out, err = run(["extract", "setup.exe", "out"], folder)
    check_equal(code, 1, "extract status with two bad records")
    check_equal(out, b"hello-v1.prc (extracted)\nToDoDB.pdb (extracted)\n", "what was extracted")
    check(b"could not extract keep.pdb" in err and b"could not extract NUL.prc: the name is not one the installer "
          b"would write" in err, err)
    check_equal(sorted(os.listdir(out_dir)), ["ToDoDB.pdb", "hello-v1.prc", "keep.pdb"], "files in the folder")
    check_equal(read_bytes(os.path.join(out_dir, "keep.pdb")), b"the file that was there", "the old file kept")
    check_equal(read_bytes(os.path.join(out_dir, "hello-v1.prc")), hello, "hello-v1.prc")

    code, out, err = run(["extract", "setup.exe", "new-folder", "ToDoDB.pdb", "nothing.prc"], folder)
    check_equal((code, out), (1, b"ToDoDB.pdb (extracted)\n"), "extract by name")
    check(b"no file record is named nothing.prc" in err, err)
    check_equal(os.listdir(os.path.join(folder, "new-folder")), ["ToDoDB.pdb"], "only the named file")


def test_command_line_faults(folder):
    cases = [([], 2), (["frobnicate"], 2), (["new"], 2), (["compile", "a"], 2), (["list"], 2),
             (["list", "a", "b"], 2), (["verify"], 2), (["extract", "a"], 2), (["list", "missing.exe"], 1),
             (["verify", "missing.exe"], 1), (["extract", "missing.exe", "d"], 1)]
    for args, status in cases:
        code, out, err = run(args, folder)
        check_equal((code, out), (status, b""), "packwright %s" % " ".join(args))
        check(err.startswith(b"packwright: ") or err.startswith(b"Usage: packwright"), "message for %r: %r" % (args, err))
    code, out, _ = run(["--help"], folder)
    check(code == 0 and b"extract SETUP DIR [NAME...]" in out, "--help")
    code, out, _ = run(["--version"], folder)
    sha = read_bytes(PROGRAM + ".sha256").split()[0]
    check(code == 0 and out.startswith(b"packwright ") and sha in out, "--version names the program's SHA-256")
    check_equal(os.listdir(folder), [], "nothing written")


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
