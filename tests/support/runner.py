"""runner.py: the one test runner. Every test_* function of the given modules runs once,
isolated from the others: PASS or FAIL per test, then one line "N passed, M failed", which
tools/test_all.sh adds up. A fault in a test itself fails that test, never the run."""
import time
import traceback

from tests.support.checks import Failure


class Tally:
    """PASS and FAIL lines as outcomes come in, and the closing count."""

    def __init__(self):
        self.passed = self.failed = 0

    def add(self, name, error=None):
        """Records `name` as passed, or as failed with `error` (text) when that is given."""
        if error is None:
            print("PASS %s" % name, flush=True)
            self.passed += 1
        else:
            print("FAIL %s: %s" % (name, error), flush=True)
            self.failed += 1

    def close(self):
        """Prints "N passed, M failed"; returns the exit status, 0 only when none failed."""
        print("%d passed, %d failed" % (self.passed, self.failed), flush=True)
        return 1 if self.failed else 0


def collect_tests(modules, word=None):
    """(name, function) of every test_* function defined in `modules`, in the order they are
    defined, keeping those whose name holds `word` when it is given."""
    return [(name, value) for module in modules for name, value in vars(module).items()
            if name.startswith("test_") and callable(value)
            and getattr(value, "__module__", None) == module.__name__
            and (not word or word in name)]


def outcome(call):
    """Runs `call`; None when it returned, else the text of what it raised: a Failure's
    message, or the traceback of any other exception."""
    try:
        call()
        return None
    except Failure as error:
        return str(error)
    except Exception:  # a fault in the test itself still must not stop the run
        return traceback.format_exc().strip()


def run_tests(tests, run_one, setup_error=None):
    """Runs each (name, function) of `tests` through `run_one(function)` and prints the
    outcomes and the run time; with `setup_error`, fails every test with it instead. Returns
    the exit status."""
    started = time.time()
    tally = Tally()
    for name, test in tests:
        tally.add(name, setup_error or outcome(lambda: run_one(test)))
    print("run time %.1f s" % (time.time() - started))
    return tally.close()
