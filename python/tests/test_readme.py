"""The examples of python/README.md, run as doctests."""

import doctest
import os

README = os.path.join(os.path.dirname(__file__), "..", "README.md")


def test_readme_examples():
    failures, tried = doctest.testfile(README, module_relative=False, optionflags=doctest.ELLIPSIS)
    assert tried >= 10
    assert failures == 0
