#!/usr/bin/env python3
"""Runs the examples of docs/tags.md through tppcat and compares what it prints with the output
written under each example, so that the tag reference cannot drift from the module.

An example is a fenced block whose info string is `input`, optionally followed by tppcat options
(```input --readmode word), and right after it a block whose info string is `output`. In the
input, <ESC> stands for the escape byte 0x1B, every other character stands for its byte in
Windows-1252, and each line ends with a line feed. The output is what tppcat prints for that
text, without its first line (the file name).

Usage: tag_examples.py [--update] TPPCAT [RUNNER...]   (run from the source tree; RUNNER: wine)
--update writes tppcat's output into the document in place of the old one (review the diff).
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

DOCUMENT = "docs/tags.md"
FENCE = re.compile(r"^```(\S*)(.*)$")


def blocks(lines):
    """(info, options, first body line, body lines) of every fenced block, in order."""
    found, index = [], 0
    while index < len(lines):
        match = FENCE.match(lines[index])
        if not match or not match.group(1):
            index += 1
            continue
        start = index + 1
        end = start
        while end < len(lines) and lines[end] != "```":
            end += 1
        if end == len(lines):
            raise SystemExit(f"{DOCUMENT}:{index + 1}: the block opened here is never closed")
        found.append((match.group(1), match.group(2).strip(), start, lines[start:end]))
        index = end + 1
    return found


def examples(lines):
    """(line, options, input text, expected lines, where the expected lines are) of each example."""
    found = []
    all_blocks = blocks(lines)
    for i, (info, options, start, body) in enumerate(all_blocks):
        if info != "input":
            continue
        if i + 1 >= len(all_blocks) or all_blocks[i + 1][0] != "output":
            raise SystemExit(f"{DOCUMENT}:{start}: an input block without an output block after it")
        text = "".join(line + "\n" for line in body).replace("<ESC>", "\x1b")
        _, _, out_start, out_body = all_blocks[i + 1]
        found.append((start, shlex.split(options), text, out_body, (out_start, out_start + len(out_body))))
    return found


def run(tppcat, options, text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "example.txt")
        with open(path, "wb") as file:
            file.write(text.encode("cp1252"))
        result = subprocess.run(tppcat + options + [path], capture_output=True)
    if result.returncode != 0:
        return None, f"tppcat exited with {result.returncode}: {result.stderr.decode(errors='replace').strip()}"
    printed = result.stdout.decode("utf-8").replace("\r\n", "\n").split("\n")
    if printed and printed[-1] == "":
        printed.pop()
    return printed[1:], None  # the first line names the file


def main():
    arguments = sys.argv[1:]
    update = bool(arguments) and arguments[0] == "--update"
    if update:
        arguments = arguments[1:]
    if not arguments:
        raise SystemExit(__doc__)
    tppcat = arguments[1:] + [arguments[0]]  # the runner (wine) goes first

    with open(DOCUMENT, encoding="utf-8") as file:
        lines = file.read().split("\n")
    cases = examples(lines)
    if len(cases) < 30:
        print(f"FAIL: {DOCUMENT} has only {len(cases)} examples")
        return 1

    failures, replacements = 0, []
    for line, options, text, expected, span in cases:
        printed, error = run(tppcat, options, text)
        if error:
            print(f"FAIL {DOCUMENT}:{line}: {error}")
            failures += 1
            continue
        replacements.append((span, printed))
        if printed != expected and not update:
            failures += 1
            print(f"FAIL {DOCUMENT}:{line}: tppcat prints another output")
            for n in range(max(len(printed), len(expected))):
                want = expected[n] if n < len(expected) else "(nothing)"
                got = printed[n] if n < len(printed) else "(nothing)"
                if want != got:
                    print(f"  line {n + 1} of the output\n    written: {want}\n    printed: {got}")
                    break

    if update:
        for (start, end), printed in reversed(replacements):
            lines[start:end] = printed
        # Whole or not at all: written beside the document, then moved over it.
        folder = os.path.dirname(os.path.abspath(DOCUMENT))
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", dir=folder, delete=False) as file:
            file.write("\n".join(lines))
        os.chmod(file.name, 0o644)
        os.replace(file.name, DOCUMENT)
        print(f"{DOCUMENT}: {len(replacements)} outputs written")
        return 1 if failures else 0

    if failures:
        print(f"{failures} of {len(cases)} examples of {DOCUMENT} differ from the module")
        return 1
    print(f"{len(cases)} examples of {DOCUMENT} give the output written under them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
