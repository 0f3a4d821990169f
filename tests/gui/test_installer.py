"""test_installer.py: runs setups as installers under Wine against the stand-in Palm
Desktop, through the licence, the file choice, the users dialog and the report."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gui_checks import *  # noqa: E402,F401,F403

session = None
