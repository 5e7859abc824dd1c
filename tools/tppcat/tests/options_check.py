#!/usr/bin/env python3
"""Checks that tppcat --help, the manual page and the README's options table name the same
options with the same argument names (--readmode MODE, --piece N, ...).
Usage: options_check.py TPPCAT [RUNNER]   (run from the source tree)
"""
import re
import subprocess
import sys

OPTION = r"(--[a-z0-9]+)(?: ([A-Z][A-Za-z.]*))?"


def from_help(tppcat):
    text = subprocess.run(tppcat + ["--help"], capture_output=True, check=True).stdout.decode()
    options = set()
    for line in text.splitlines():
        match = re.match(r"^\s+(?:-\w,)?" + OPTION, line)
        if match:
            argument = match.group(2) if match.group(2) not in ("Excludes", "Needs") else None
            options.add((match.group(1), argument))
    return options


def from_manual(path):
    options = set()
    with open(path, encoding="utf-8") as file:
        for line in file:
            match = re.match(r'^\.BI? \\-\\-([a-z0-9]+)(?: " ([^"]+)")?', line)
            if match:
                options.add(("--" + match.group(1), match.group(2)))
    return options


def from_readme(path):
    options, in_table = set(), False
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.startswith("| Option |"):
                in_table = True
            elif in_table and not line.startswith("|"):
                break
            elif in_table:
                first_cell = line.split("|")[1]
                for match in re.finditer("`" + OPTION + "`", first_cell.replace("`, `", "` `")):
                    options.add((match.group(1), match.group(2)))
    return options


def show(options):
    return ", ".join(sorted(name + (" " + argument if argument else "") for name, argument in options))


def main():
    sources = {"tppcat --help": from_help(sys.argv[1:]),
               "man/tppcat.1": from_manual("man/tppcat.1"),
               "README.md": from_readme("README.md")}
    failures = 0
    reference = sources["tppcat --help"]
    if len(reference) < 10:
        print(f"FAIL: tppcat --help lists only {show(reference)}")
        failures += 1
    for name, options in sources.items():
        if options != reference:
            print(f"FAIL: {name} and tppcat --help differ:\n  only in {name}: {show(options - reference)}\n"
                  f"  only in tppcat --help: {show(reference - options)}")
            failures += 1
    print(f"{failures} failures" if failures else f"all passed: {show(reference)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
