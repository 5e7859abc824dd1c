#!/usr/bin/env python3
"""Opens tppcat's --html page of every case in headless Chromium and checks the DOM it built.

For each case of cases.txt the page's messages, events and in-band sequences, counted in the
DOM that Chromium dumps and in the page's summary, must equal those of tppcat --json. The page
must name no other file or address. The page of examples/tour.txt is kept with a screenshot in
the output folder. Exits 77 (skipped) where Chromium is not installed.
Usage: html_check.py OUTPUT_DIR TPPCAT [RUNNER]   (run from the source tree)
"""
import concurrent.futures
import html.parser
import json
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]


class DomCounts(html.parser.HTMLParser):
    """Counts the marks inside <main> by class, and reads the summary figures by id."""

    def __init__(self):
        super().__init__()
        self.in_main = False
        self.counts = {"messages": 0, "events": 0, "inband": 0}
        self.summary = {}
        self.reading = None
        self.external = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        for name in ("src", "href", "srcset", "action", "data"):
            if name in attributes:
                self.external.append(f"<{tag} {name}={attributes[name]}>")
        if tag == "main":
            self.in_main = True
        classes = (attributes.get("class") or "").split()
        if self.in_main:
            self.counts["messages"] += "n" in classes
            self.counts["events"] += "ev" in classes
            self.counts["inband"] += "ib" in classes
        if tag == "dd" and attributes.get("id") in self.counts:
            self.reading = attributes["id"]
            self.summary[self.reading] = ""

    def handle_endtag(self, tag):
        if tag == "main":
            self.in_main = False
        if tag == "dd":
            self.reading = None

    def handle_data(self, data):
        if self.reading:
            self.summary[self.reading] += data


def chromium_command(profile, *arguments):
    command = ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return command + list(arguments)


def json_counts(tppcat, arguments):
    out = subprocess.run(tppcat + ["--json"] + arguments, capture_output=True, check=True).stdout
    counts = {"messages": 0, "events": 0, "inband": 0}
    for line in out.decode("utf-8").splitlines():
        message = json.loads(line)
        counts["messages"] += 1
        counts["events"] += len(message["events"])
        counts["inband"] += len(message["inBand"])
    return counts


def check_case(name, arguments, tppcat, scratch):
    """Returns the failures of one case."""
    page = os.path.join(scratch, name + ".html")
    made = subprocess.run(tppcat + ["--html", page] + arguments, capture_output=True)
    if made.returncode != 0:
        return [f"{name}: tppcat --html: exit status {made.returncode}: {made.stderr.decode()[:300]}"]
    expected = json_counts(tppcat, arguments)
    with open(page, encoding="utf-8") as file:
        source = file.read()
    dump = subprocess.run(chromium_command(os.path.join(scratch, name + ".profile"), "--dump-dom",
                                           "file://" + page), capture_output=True, timeout=120)
    if dump.returncode != 0 or b"<main>" not in dump.stdout:
        return [f"{name}: chromium --dump-dom: exit status {dump.returncode}: {dump.stderr.decode()[-300:]}"]
    dom = DomCounts()
    dom.feed(dump.stdout.decode("utf-8"))
    failures = []
    for what, count in expected.items():
        if dom.counts[what] != count:
            failures.append(f"{name}: the page shows {dom.counts[what]} {what}, --json has {count}")
        if dom.summary.get(what) != str(count):
            failures.append(f"{name}: the summary says {dom.summary.get(what)} {what}, --json has {count}")
    if dom.external or "url(" in source or "@import" in source:
        failures.append(f"{name}: the page refers to other files: {dom.external[:3]}")
    print(f"{name}: {expected['messages']} messages, {expected['events']} events, "
          f"{expected['inband']} in-band, {len(source)} bytes of HTML")
    return failures


def screenshot(output, tppcat, scratch):
    page = os.path.join(output, "tour.html")
    picture = os.path.join(output, "tour.png")
    if os.path.exists(picture):
        os.remove(picture)
    subprocess.run(tppcat + ["--html", page, "examples/tour.txt"], check=True)
    subprocess.run(chromium_command(os.path.join(scratch, "shot.profile"), "--window-size=1280,800",
                                    "--hide-scrollbars", f"--screenshot={picture}", "file://" + page),
                   capture_output=True, timeout=120)
    with open(picture, "rb") as file:
        header = file.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        return [f"no screenshot in {picture}"]
    width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
    print(f"screenshot of the tour's page: {picture} ({width}x{height})")
    return []


def main():
    output, tppcat = sys.argv[1], sys.argv[2:]
    if shutil.which("chromium") is None:
        print("SKIP: chromium is not installed (scripts/setup page installs it); the pages were not opened")
        return SKIPPED
    os.makedirs(output, exist_ok=True)
    cases = []
    with open("tools/tppcat/tests/cases.txt", encoding="utf-8") as file:
        for line in file:
            if line.strip() and not line.startswith("#"):
                name, options, inputs = line.rstrip("\n").split("|")
                cases.append((name, shlex.split(options) + shlex.split(inputs)))
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            results = [pool.submit(check_case, name, arguments, tppcat, scratch) for name, arguments in cases]
            results.append(pool.submit(screenshot, output, tppcat, scratch))
            for result in results:
                failures += result.result()
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(failures)} failures" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
