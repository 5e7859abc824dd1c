#!/usr/bin/env python3
"""The Python package's row of scripts/bench: list(quilla60.read(corpus)) against tppcat.

Usage: read_speed.py CORPUS TPPCAT [ROUNDS]. Each is taken at its best of ROUNDS runs (default 5):
tppcat's own speed inside stdGetMessage (its --stats line), and the whole of
list(quilla60.read(text)) for the corpus as bytes (Windows-1252), as a str, and as a str with
one character outside Windows-1252, which sends the whole text through the input layer.
"""

import re
import subprocess
import sys
import time

import quilla60


def tppcat_speed(tppcat, corpus):
    result = subprocess.run([tppcat, "--stats", corpus], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            text=True, check=True)
    return float(re.search(r"([0-9.]+) MB/s", result.stderr).group(1))


def python_speed(text, size):
    start = time.perf_counter()
    messages = list(quilla60.read(text))
    seconds = time.perf_counter() - start
    assert messages
    return size / seconds / 1e6


def main(corpus, tppcat, rounds=5):
    data = open(corpus, "rb").read()
    text = data.decode("cp1252", errors="replace")
    layered = "\u2192" + text
    best = {"tppcat": 0.0, "bytes": 0.0, "str": 0.0, "str through the input layer": 0.0}
    for _ in range(int(rounds)):
        best["tppcat"] = max(best["tppcat"], tppcat_speed(tppcat, corpus))
        best["bytes"] = max(best["bytes"], python_speed(data, len(data)))
        best["str"] = max(best["str"], python_speed(text, len(data)))
        best["str through the input layer"] = max(best["str through the input layer"],
                                                  python_speed(layered, len(data)))
    print("python: list(quilla60.read(corpus)), %.1f MB, best of %s" % (len(data) / 1e6, rounds))
    print("  %-34s %8.1f MB/s" % ("tppcat (inside stdGetMessage)", best["tppcat"]))
    for name in ("bytes", "str", "str through the input layer"):
        print("  %-34s %8.1f MB/s  %4.2f of tppcat" % ("read(" + name + ")", best[name], best[name] / best["tppcat"]))


if __name__ == "__main__":
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__.strip().splitlines()[2])
    main(*sys.argv[1:])
