"""checks.py: the failure every test and tool raises when something is not as expected,
the checks that raise it with what was seen, and small helpers over files."""
import os
import re

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(REPO, "tests", "data", "palm")
PALM_FILES = ("hello-v1.prc", "ToDoDB.pdb")


class Failure(Exception):
    """A test expectation or a harness step failed; the message says what was seen."""


def check(condition, message):
    if not condition:
        raise Failure(message)


def shown(value):
    """repr of `value`, its middle left out when it is long."""
    text = repr(value)
    return text if len(text) < 400 else text[:200] + "..." + text[-100:]


def check_equal(actual, expected, what):
    if actual != expected:
        raise Failure("%s: expected %s, got %s" % (what, shown(expected), shown(actual)))


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def fixture_bytes(name):
    """The bytes of the real Palm file `name` in tests/data/palm."""
    return read_bytes(os.path.join(FIXTURES, name))


def snapshot(folder):
    """Names and bytes of every file in `folder`, to show that a run wrote nothing."""
    return {name: read_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder))}


def text_area_columns():
    """The characters of a line the installer's text areas show, as the compiler warns with."""
    with open(os.path.join(REPO, "builder", "text_area.h")) as f:
        return int(re.search(r"TEXT_AREA_COLUMNS = (\d+)", f.read()).group(1))
