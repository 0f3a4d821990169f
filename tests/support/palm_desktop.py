"""palm_desktop.py: the stand-in Palm Desktop (tools/instaide) installed into a harness
session's Wine prefix by tools/install_palm_desktop.sh, and taken away again. The stand-in
lists the users of its users.txt, each with the folder the installer writes below."""
import os
import subprocess

from tests.support.checks import REPO, check

INSTALL_SCRIPT = os.path.join(REPO, "tools", "install_palm_desktop.sh")
PALM_KEY = r"HKCU\Software\U.S. Robotics\Pilot Desktop\Core"


def library_path(session, library="InstAide.dll"):
    """The built stand-in library `library` (InstAideBroken.dll lacks its functions)."""
    return os.path.join(session.build_dir, "tools", "instaide", library)


def install_palm_desktop(session, users, library="InstAide.dll", install_folders=True):
    """Installs the stand-in library `library` with `users`, pairs (name, Linux folder); the
    folders and their "install" folders are made unless install_folders is False."""
    command = ["sh", INSTALL_SCRIPT] + ([] if install_folders else ["--no-install-folder"])
    command += [session.prefix, library_path(session, library)]
    command += ["%s=%s" % pair for pair in users]
    result = subprocess.run(command, env=session.env, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    check(result.returncode == 0, "install_palm_desktop.sh failed: %s"
          % result.stdout.decode(errors="replace").strip())


def users_file(session):
    """The stand-in's users.txt in the prefix."""
    return os.path.join(session.prefix, "drive_c", "Palm", "users.txt")


def write_users(session, lines):
    """Replaces the stand-in's users.txt with `lines` (text, Windows-1252, CR LF)."""
    with open(users_file(session), "wb") as f:
        f.write(b"".join(line.encode("cp1252") + b"\r\n" for line in lines))


def remove_palm_desktop(session):
    """Deletes the registry key the installer looks for (absent already is fine)."""
    subprocess.run(["wine", "reg", "delete", PALM_KEY, "/f"], env=session.env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    query = subprocess.run(["wine", "reg", "query", PALM_KEY], env=session.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    check(query.returncode != 0, "the Palm Desktop key is still there")
