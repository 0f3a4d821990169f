"""test_library_search.py: a setup usually runs from a downloads folder, where anyone can
leave a DLL named like a system one. Libraries loaded on demand must come from the system
folder, never from the program's own: the program says so first thing in WinMain. Each test
plants tests/gui/planted_dll_win32.cpp beside the program under system names, with a Wine
DLL override that prefers a native copy, runs the program through a whole builder or
installer run, and looks for the markers the planted library leaves when it is loaded."""
import os
import shutil
import subprocess

from tests.support import harness
from tests.support.checks import PALM_FILES, check, check_equal, fixture_bytes, read_bytes
from tests.support.dialogs import (LICENCE, agree_licence, check_installed, check_records,
                                   copy_fixtures, file_records, finish_report, fixture_record,
                                   install_palm_desktop, open_file_choice, open_users,
                                   parse_setup, pick_files, text_record, wait_text, write_setup)
from tests.support.harness import win_path
from tests.support.resource_ids import FILE_NAME_FIELD, IDC_BUTTON_BUILDER, IDC_MESSAGE_TEXT, IDOK
from tests.support.setup_format import REC_INFORMATION, REC_LICENSE

session = None

# Names the planted library takes. msimg32.dll is loaded on demand when a themed control is
# first drawn (uxtheme.dll imports it delay-loaded), in every run; winmm.dll is the name the
# planted library itself looks for by name, as a library loaded on demand is looked for.
PLANTED = ("msimg32.dll", "winmm.dll")
MARKER = ".loaded"
# Libraries the program's imports pull in while it is being loaded (uxtheme.dll under Wine)
# are out of any call's reach: they come before WinMain. Windows takes those from its list
# of known system DLLs. They are not planted here, nor is ole32.dll, which Wine's imm32.dll
# loads on demand the way msimg32.dll is (see below) and without which no file dialog opens.
#
# Known Wine/Windows difference: Wine 8 resolves the delay-loaded imports of its own DLLs
# through the search path the process started with, the program's folder first, and not the
# one SetDefaultDllDirectories set; so uxtheme's msimg32.dll comes from the folder all the
# same. Windows loads a delay-loaded import through LoadLibraryExA, which keeps to the system
# folder once the program has said so. The check stays: that marker is the one allowed, and
# what it reports must show the restriction in force. When the planted msimg32.dll is
# loaded, it looks for winmm.dll by name in that same process: that search, made after the
# program's start as every load on demand is, must find the system's winmm.dll, and the
# planted winmm.dll must never be loaded.
LOADED_BY_WINE_REGARDLESS = "msimg32.dll"
SYSTEM_PROBE_PATH = r"c:\windows\system32\winmm.dll"


def plant(folder):
    for name in PLANTED:
        shutil.copyfile(os.path.join(session.build_dir, "planted.dll"), os.path.join(folder, name))


def start_with_native_preferred(exe, cwd):
    """Starts `exe` as harness.Session.start_program does, with Wine told to prefer a native
    copy of each planted library to its own."""
    env = dict(session.env)
    env["WINEDLLOVERRIDES"] += "".join(";%s=n,b" % name[:-4] for name in PLANTED)
    process = subprocess.Popen(["wine", exe], env=env, cwd=cwd, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    program = harness.Program(process, os.path.basename(exe))
    session.programs.append(program)
    return program


def check_nothing_loaded_from(folder, what):
    markers = {name[:-len(MARKER)]: read_bytes(os.path.join(folder, name)).decode("cp1252")
               for name in os.listdir(folder) if name.endswith(MARKER)}
    taken = sorted(name for name in markers if name != LOADED_BY_WINE_REGARDLESS)
    check(not taken, "%s: loaded from the program's folder: %s"
          % (what, "; ".join("%s (%r)" % (name, markers[name]) for name in taken)))
    report = markers.get(LOADED_BY_WINE_REGARDLESS)
    if report is not None:
        probe = report.splitlines()[-1]
        check(probe.lower() == "probe winmm.dll: " + SYSTEM_PROBE_PATH,
              "%s: a library loaded by name after the start came from %r, not the system folder"
              % (what, probe))


def choose_in_file_dialog(dialog, path):
    """Presses the builder's third button and answers its file dialog with `path` (Linux)."""
    session.click(dialog, IDC_BUTTON_BUILDER)
    file_dialog, _ = session.wait_owned(dialog)
    session.set_text(file_dialog, FILE_NAME_FIELD, win_path(path))
    session.click(file_dialog, IDOK)
    check(session.gone(file_dialog), "file dialog still open")


def test_builder_run_loads_no_library_from_its_folder():
    folder = session.temp_dir("planted-builder")
    exe = session.copy_program(folder)
    copy_fixtures(folder)
    plant(folder)
    program = start_with_native_preferred(exe, folder)
    dialog = session.wait_dialog()
    setup = os.path.join(folder, "setup.exe")
    choose_in_file_dialog(dialog, setup)
    wait_text(dialog, IDC_BUTTON_BUILDER, "&Add File")
    choose_in_file_dialog(dialog, os.path.join(folder, "hello-v1.prc"))
    wait_text(dialog, IDC_MESSAGE_TEXT, "hello-v1.prc (added)\r\r\n")
    session.click(dialog, IDOK)
    check_equal(program.exit_code(), 0, "exit code")
    check_records(parse_setup(setup), file_records("hello-v1.prc"), "setup.exe")
    check_nothing_loaded_from(folder, "builder")


def test_installer_run_loads_no_library_from_its_folder():
    _, (directory,) = install_palm_desktop(["Ann"])
    folder = session.temp_dir("planted-setup")
    setup = write_setup(os.path.join(folder, "setup.exe"), [
        text_record(REC_LICENSE, LICENCE),
        text_record(REC_INFORMATION, "Information\n"),
        fixture_record("hello-v1.prc"), fixture_record("ToDoDB.pdb")])
    plant(folder)
    program = start_with_native_preferred(setup, folder)
    agree_licence()
    pick_files(open_file_choice(["hello-v1.prc", "ToDoDB.pdb"]), [0, 1])
    session.click(open_users(["Ann"]), IDOK)
    information = session.wait_dialog()
    check_equal(session.text(information, IDC_MESSAGE_TEXT), "Information\r\n", "information text")
    session.click(information, IDOK)
    check(session.gone(information), "information still open")
    finish_report(program, "hello-v1.prc (installed)\r\r\nToDoDB.pdb (installed)\r\r\n")
    check_installed(directory, {name: fixture_bytes(name) for name in PALM_FILES}, "installed")
    check_nothing_loaded_from(folder, "installer")
