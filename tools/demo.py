"""demo.py: the program's whole job, end to end, under Wine: compiles examples/commands.txt
into a setup, confirms the report, installs the stand-in Palm Desktop, then runs the setup
as an installer through its licence, file choice, user choice, information text and report.
Saves a screenshot of each dialog and prints where the setup and the installed files are.

    python3 -m tools.demo --build build/windows --out build/demo

Uses the machine's display when DISPLAY is set, a private Xvfb otherwise.
"""
import argparse
import os
import shutil

from tests.support import harness, palm_desktop
from tests.support.checks import FIXTURES, PALM_FILES, REPO
from tests.support.dialogs import CHOICE_CAPTION
from tests.support.resource_ids import IDC_FILE_LIST, IDC_MESSAGE_TEXT, IDC_USER_LIST, IDOK


class DemoSession(harness.Session):
    """A session that shows its windows on the machine's own display when there is one."""

    def _start_display(self):
        if os.environ.get("DISPLAY"):
            self.display = os.environ["DISPLAY"]
            return
        super()._start_display()


def confirm(session, window, name, button=IDOK):
    """Saves a screenshot of `window`, presses `button` and waits for the window to go."""
    picture = session.screenshot(name)
    if picture:
        print("  screenshot: %s" % picture)
    session.click(window, button)
    session.gone(window)


def compile_setup(session, work):
    """Runs the command-file compiler on the example; returns the setup's path."""
    for name in PALM_FILES:
        shutil.copyfile(os.path.join(FIXTURES, name), os.path.join(work, name))
    shutil.copyfile(os.path.join(REPO, "examples", "commands.txt"), os.path.join(work, "commands.txt"))
    setup = session.copy_program(work, "setup.exe")
    print("Compiling examples/commands.txt into %s" % setup)
    program = session.start_program(session.packwright, ["-c", "setup.exe", "commands.txt"], cwd=work)
    report = session.wait_dialog()
    print("  report: %r" % session.text(report, IDC_MESSAGE_TEXT))
    confirm(session, report, "1-command-report")
    print("  exit code %d" % program.exit_code())
    return setup


def install_palm_desktop(session, work):
    """Installs the stand-in Palm Desktop with one user whose folder lies under `work`."""
    user_folder = os.path.join(work, "palm-user")
    palm_desktop.install_palm_desktop(session, [("Demo User", user_folder)])
    return os.path.join(user_folder, "install")


def run_installer(session, setup):
    """Runs the setup as an installer, confirming each of its dialogs."""
    print("Running %s as an installer" % setup)
    program = session.start_program(setup)
    licence = session.wait_dialog()
    print("  licence: %r" % session.text(licence, IDC_MESSAGE_TEXT))
    confirm(session, licence, "2-licence")
    choice = session.wait_window(CHOICE_CAPTION, IDC_FILE_LIST)
    items = session.items(choice, IDC_FILE_LIST)
    print("  files offered: %s" % ", ".join(items))
    session.select(choice, IDC_FILE_LIST, *range(len(items)))
    confirm(session, choice, "3-file-choice")
    users = session.wait_window("Users", IDC_USER_LIST)
    print("  Palm Desktop users: %s" % ", ".join(session.items(users, IDC_USER_LIST)))
    confirm(session, users, "4-users")
    information = session.wait_dialog()
    print("  information: %r" % session.text(information, IDC_MESSAGE_TEXT))
    confirm(session, information, "5-information")
    report = session.wait_dialog()
    print("  report: %r" % session.text(report, IDC_MESSAGE_TEXT))
    confirm(session, report, "6-installer-report")
    print("  exit code %d" % program.exit_code())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(REPO, "build", "windows"))
    parser.add_argument("--out", default=os.path.join(REPO, "build", "demo"))
    args = parser.parse_args()
    work = os.path.abspath(args.out)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    session = DemoSession(args.build, screenshot_dir=os.path.join(work, "screenshots"))
    try:
        session.start()
        setup = compile_setup(session, work)
        install_folder = install_palm_desktop(session, work)
        run_installer(session, setup)
    finally:
        session.close()
    print("\nThe setup: %s (%d bytes)" % (setup, os.path.getsize(setup)))
    print("Installed into the Palm Desktop user's install folder, %s:" % install_folder)
    for name in sorted(os.listdir(install_folder)):
        print("  %s (%d bytes)" % (name, os.path.getsize(os.path.join(install_folder, name))))
    print("Screenshots: %s" % os.path.join(work, "screenshots"))


if __name__ == "__main__":
    main()
