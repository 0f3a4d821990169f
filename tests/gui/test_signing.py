"""test_signing.py: setups signed the way authors sign them, with osslsigncode and a
throwaway key and certificate that the run makes with openssl (no key is kept anywhere).
A signature puts a certificate table behind the records; the program must never read it as
a record, must take a signed bare program for the builder, and must remove the signature
before it appends, so that the setup can be signed again."""
import os
import shutil
import struct
import subprocess

from tests.support import setup_format
from tests.support.checks import (FIXTURES, PALM_FILES, check, check_equal, fixture_bytes,
                                  read_bytes)
from tests.support.dialogs import (agree_licence, check_installed, check_records, compile_run,
                                   copy_fixtures, file_records, finish_report,
                                   install_palm_desktop, open_file_choice, open_users,
                                   parse_setup, pick_files, program_bytes, wait_text)
from tests.support.harness import win_path
from tests.support.resource_ids import (FILE_NAME_FIELD, IDCANCEL, IDC_BUTTON_BUILDER,
                                        IDC_MESSAGE_TEXT, IDOK)
from tests.support.setup_format import REC_FILE, REC_INFORMATION, STUB_LENGTH

session = None

SIGNATURE_REMOVED = "The signature of setup.exe was removed; sign the setup again.\r\r\n"
_signers = {}


def signer():
    """(key, certificate) PEM files for this run, made on first use: a self-signed
    certificate for code signing, good for two days."""
    if session not in _signers:
        folder = session.temp_dir("signer")
        key, certificate = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        made = subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                               "-keyout", key, "-out", certificate, "-days", "2",
                               "-subj", "/CN=Packwright test signer",
                               "-addext", "extendedKeyUsage=codeSigning"],
                              capture_output=True, timeout=60)
        check(made.returncode == 0, "openssl: %s" % made.stderr.decode(errors="replace").strip())
        _signers[session] = (key, certificate)
    return _signers[session]


def sign(path):
    """Signs `path` in place with osslsigncode."""
    key, certificate = signer()
    signed = path + ".signed"
    done = subprocess.run(["osslsigncode", "sign", "-certs", certificate, "-key", key,
                           "-n", "Packwright test setup", "-h", "sha256", "-in", path, "-out", signed],
                          capture_output=True, timeout=60)
    check(done.returncode == 0, "osslsigncode sign %s: %s"
          % (os.path.basename(path), done.stdout.decode(errors="replace").strip()))
    os.replace(signed, path)


def verified(path):
    """True when osslsigncode verifies `path`'s signature, trusting the run's certificate."""
    _, certificate = signer()
    done = subprocess.run(["osslsigncode", "verify", "-CAfile", certificate,
                           "-TSA-CAfile", certificate, "-in", path], capture_output=True, timeout=60)
    return done.returncode == 0 and b"Signature verification: ok" in done.stdout


def certificate_table(path):
    """(offset, size) of the certificate table the security directory entry gives, read from
    the PE32 optional header: its data directory starts 96 bytes in, entry 4."""
    data = read_bytes(path)
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    return struct.unpack_from("<II", data, pe + 24 + 96 + 4 * 8)


def check_signed(path, records_end):
    """`path` verifies, and its table is the signer's: after the records and the padding to
    a multiple of 8, up to the end of the file."""
    check(verified(path), "%s does not verify" % os.path.basename(path))
    offset, size = certificate_table(path)
    check_equal((offset, offset + size), ((records_end + 7) // 8 * 8, len(read_bytes(path))),
                "certificate table of %s" % os.path.basename(path))


def compiled_setup(folder, commands):
    """setup.exe in `folder`, compiled by packwright.exe -c from `commands`, with the
    fixtures beside it; returns its path after checking the report's last line."""
    session.copy_program(folder)
    setup = session.copy_program(folder, "setup.exe")
    copy_fixtures(folder)
    with open(os.path.join(folder, "commands.txt"), "w") as f:
        f.write(commands)
    report, code = compile_run(["-c", "setup.exe", "commands.txt"], folder)
    check_equal(code, 1, "compiler exit code")
    check(report.endswith("Success : Command file processed\r\r\n"), "compiler: %r" % report)
    return setup


def install_all(setup, names, picked, report, licence=None, information=()):
    """Runs `setup` as the installer for a new Palm Desktop user: agrees to the licence (when
    it has one), checks that the file choice offers exactly `names`, picks `picked`, closes
    each information text, checks the report; returns the user's directory."""
    _, (directory,) = install_palm_desktop(["Ann"])
    program = session.start_program(setup, cwd=os.path.dirname(setup))
    if licence is not None:
        agree_licence(licence)
    pick_files(open_file_choice(names), picked)
    session.click(open_users(["Ann"]), IDOK)
    for text in information:
        dialog = session.wait_dialog()
        check_equal(session.text(dialog, IDC_MESSAGE_TEXT), text, "information text")
        session.click(dialog, IDOK)
        check(session.gone(dialog), "information text still open")
    finish_report(program, report)
    return directory


def test_signed_setup_verifies_and_installs_exactly_its_files():
    folder = session.temp_dir("signed-setup")
    setup = compiled_setup(folder, "~LICENSE\nSigned licence\n~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    records_end = len(read_bytes(setup))
    sign(setup)
    check_signed(setup, records_end)
    directory = install_all(setup, ["hello-v1.prc", "ToDoDB.pdb"], [0, 1],
                            "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n",
                            licence="Signed licence\r\n")
    check_installed(directory, {name: fixture_bytes(name) for name in PALM_FILES}, "installed")
    check(verified(setup), "the setup no longer verifies after its run")


def test_setup_signed_after_a_cut_append_offers_exactly_its_files():
    # An append cut 264 bytes into its header, then signed: the header keeps its name, length
    # and type, and the signer's padding and table would complete it into a third file.
    folder = session.temp_dir("signed-cut")
    setup = compiled_setup(folder, "~ADD\nhello-v1.prc\nToDoDB.pdb\n")
    with open(setup, "ab") as f:
        f.write(setup_format.record(REC_FILE, "late.prc", fixture_bytes("hello-v1.prc"))[:264])
    sign(setup)
    check(verified(setup), "the signed setup does not verify")
    directory = install_all(setup, ["hello-v1.prc", "ToDoDB.pdb"], [0, 1],
                            "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n")
    check_installed(directory, {name: fixture_bytes(name) for name in PALM_FILES}, "installed")


def test_signed_bare_program_is_the_builder_and_makes_unsigned_setups():
    folder = session.temp_dir("signed-builder")
    exe = session.copy_program(folder)
    copy_fixtures(folder)
    sign(exe)
    check_signed(exe, STUB_LENGTH)
    program = session.start_program(exe, cwd=folder)
    dialog = session.wait_dialog()
    check_equal(session.text(dialog, IDC_BUTTON_BUILDER), "&New Setup", "button 3 of a signed bare program")
    check_equal([session.visible(dialog, b) for b in (IDOK, IDCANCEL, IDC_BUTTON_BUILDER)],
                [True, False, True], "visibility of buttons 1, 2, 3")
    check_equal(session.text(dialog, IDC_MESSAGE_TEXT), "", "text area")
    setup = os.path.join(folder, "setup.exe")
    for path in (setup, os.path.join(folder, "hello-v1.prc")):
        session.click(dialog, IDC_BUTTON_BUILDER)
        file_dialog, _ = session.wait_owned(dialog)
        session.set_text(file_dialog, FILE_NAME_FIELD, win_path(path))
        session.click(file_dialog, IDOK)
        check(session.gone(file_dialog), "file dialog still open")
        if path == setup:
            wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
            check(read_bytes(setup) == program_bytes(), "New Setup did not write the unsigned program")
    # The new setup was never signed: no removal to report.
    wait_text(dialog, IDC_MESSAGE_TEXT, "hello-v1.prc (added)\r\r\n")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "builder exit code")
    check_records(parse_setup(setup), file_records("hello-v1.prc"), "setup.exe")
    directory = install_all(setup, ["hello-v1.prc"], [0], "hello-v1.prc (installed)\r\r\n")
    check_installed(directory, {"hello-v1.prc": fixture_bytes("hello-v1.prc")}, "installed")


def test_compile_onto_signed_setup_removes_the_signature_once():
    folder = session.temp_dir("signed-compile")
    setup = compiled_setup(folder, "~ADD\nhello-v1.prc\n")
    sign(setup)
    shutil.copyfile(os.path.join(FIXTURES, "ToDoDB.pdb"), os.path.join(folder, "MemoCopy.pdb"))
    with open(os.path.join(folder, "more.txt"), "w") as f:
        f.write("~INFORMATION\nSign the setup again.\n~ADD\nToDoDB.pdb\nMemoCopy.pdb\n")
    report, code = compile_run(["-c", "setup.exe", "more.txt"], folder)
    check_equal(report, SIGNATURE_REMOVED + "ToDoDB.pdb (added)\r\r\nMemoCopy.pdb (added)\r\r\n"
                "Success : Command file processed\r\r\n", "report")
    check_equal(code, 1, "exit code")
    # parse_setup also checks that the first 102400 bytes are the bare program's again,
    # PE checksum included, and that nothing follows the last record.
    check_records(parse_setup(setup),
                  file_records("hello-v1.prc") + [(REC_INFORMATION, "", b"Sign the setup again.\n")]
                  + file_records("ToDoDB.pdb") + [(REC_FILE, "MemoCopy.pdb", fixture_bytes("ToDoDB.pdb"))],
                  "setup.exe after the compile")
    check(not verified(setup), "a setup whose signature was removed still verifies")
    records_end = len(read_bytes(setup))
    # The record appended last is reached.
    directory = install_all(setup, ["hello-v1.prc", "ToDoDB.pdb", "MemoCopy.pdb"], [2],
                            "MemoCopy.pdb (installed)\r\r\n", information=["Sign the setup again.\r\n"])
    check_installed(directory, {"MemoCopy.pdb": fixture_bytes("ToDoDB.pdb")}, "installed")
    sign(setup)
    check_signed(setup, records_end)


def test_failed_compile_onto_signed_setup_keeps_its_signature():
    folder = session.temp_dir("signed-failed")
    setup = compiled_setup(folder, "~ADD\nhello-v1.prc\n")
    sign(setup)
    before = read_bytes(setup)
    with open(os.path.join(folder, "more.txt"), "w") as f:
        f.write("~ADD\nmissing.prc\n")
    report, _ = compile_run(["-c", "setup.exe", "more.txt"], folder)
    check(report.startswith("Packwright Error - Could not open file.\r\r\nmissing.prc\r\r\n \r\r\n"),
          "report %r" % report)
    check("signature" not in report, "report %r tells of a removed signature" % report)
    check(read_bytes(setup) == before, "the signed setup changed")
    check(verified(setup), "the setup no longer verifies")
