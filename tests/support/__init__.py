"""tests.support: the one Python support module that every test and tool uses to build
and read setups and to run under Wine.

    checks        Failure, check, check_equal and small file helpers
    setup_format  the format's constants, the record builder and the setup reader
    resource_ids  the program's control ids, read from resources/resource_ids.h
    harness       one Xvfb display, one Wine prefix and the GUI driver (driver.exe)
    palm_desktop  the stand-in Palm Desktop's installer
    dialogs       the steps of a GUI test through the program's dialogs
    runner        the one test runner: PASS or FAIL per test, then "N passed, M failed"

The import rule: every Python test and tool runs as a module from the repository's root
(`python3 -m tests.cli.test_cli ...`, `python3 -m tools.bench ...`) and imports what it
shares by its package path (`from tests.support import setup_format`, `from tools import
web_server`). Nothing edits sys.path. Python 3 standard library only."""
