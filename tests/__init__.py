"""The project's tests. Every Python script of the repository runs as a module from the
repository's root, e.g. `python3 -m tests.gui.test_e2e --build build/windows`; what the
scripts share lives in tests.support."""
