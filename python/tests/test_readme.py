"""The examples of python/README.md, run as doctests."""

import doctest
import os
import re

import quilla60

README = os.path.join(os.path.dirname(__file__), "..", "README.md")


def test_readme_examples():
    with open(README, encoding="utf-8") as file:
        text = file.read()
    # A package built without the speech back end cannot run the speaking section's examples.
    if not hasattr(quilla60._quilla60, "_speak"):
        text = re.sub(r"(?ms)^## Speaking\n.*?(?=^## )", "", text)
    parser = doctest.DocTestParser()
    test = parser.get_doctest(text, {}, os.path.basename(README), README, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS)
    runner.run(test)
    failures, tried = runner.summarize(verbose=False)
    assert tried >= 10
    assert failures == 0
