"""The project's tools. Python ones run as modules from the repository's root, e.g.
`python3 -m tools.demo`, and take what they share with the tests from tests.support."""
