#!/usr/bin/env python3
"""Checks tppcat's progress line: drawn on a terminal for a long text and cleared at the end,
never with -q, never on a pipe, never for a short text, and the output itself unchanged.
Usage: progress_check.py TPPCAT   (run from the source tree)
"""
import os
import pty
import subprocess
import sys
import tempfile


def run(tppcat, arguments, terminal):
    """Runs tppcat with standard error on a new terminal (or a pipe); returns (stdout, stderr, status)."""
    if not terminal:
        done = subprocess.run(tppcat + arguments, capture_output=True)
        return done.stdout, done.stderr, done.returncode
    master, slave = pty.openpty()
    process = subprocess.Popen(tppcat + arguments, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=slave)
    os.close(slave)
    seen = b""
    out = process.stdout.read()
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closes with the program
            break
        if not chunk:
            break
        seen += chunk
    os.close(master)
    return out, seen, process.wait()


def main():
    tppcat = sys.argv[1:]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        long_text = os.path.join(scratch, "long.txt")
        with open("examples/sentences.txt", "rb") as file:
            sentences = file.read()
        with open(long_text, "wb") as file:
            file.write(sentences * (5_000_000 // len(sentences) + 1))
        plain, _, status = run(tppcat, ["--json", "--brief", long_text], terminal=False)
        if status != 0:
            failures.append(f"the long text: exit status {status}")

        out, line, status = run(tppcat, ["--json", "--brief", long_text], terminal=True)
        text = line.decode("utf-8", "replace")
        if status != 0 or out != plain:
            failures.append(f"with the progress line the output changed (exit status {status})")
        if "MB read" not in text or "MB/s" not in text or "messages" not in text:
            failures.append(f"no progress line on the terminal: {text[:200]!r}")
        # The last thing on the terminal blanks the line and returns to its start.
        last = text.rstrip("\r").rsplit("\r", 1)[-1] if text else ""
        if not text.endswith("\r") or last.strip(" ") != "":
            failures.append(f"the progress line is not cleared at the end: {text[-120:]!r}")
        print(f"progress on a terminal: {text.count(chr(13)) - 1} redraws, e.g. {text.split(chr(13))[1]!r}")

        for arguments, terminal, why in [(["-q", long_text], True, "-q"),
                                         (["--quiet", long_text], True, "--quiet"),
                                         ([long_text], False, "standard error a pipe"),
                                         (["examples/tour.txt"], True, "a short text")]:
            _, seen, status = run(tppcat, arguments, terminal)
            if status != 0 or seen:
                failures.append(f"{why}: exit status {status}, standard error {seen[:200]!r}")
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(failures)} failures" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
