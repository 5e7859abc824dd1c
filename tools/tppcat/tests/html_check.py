#!/usr/bin/env python3
"""Opens tppcat's --html page of every case in headless Chromium and checks the DOM it built.

For each case of cases.txt the page's messages, events and in-band sequences, counted in the
DOM that Chromium dumps and in the page's summary, must equal those of tppcat --json; each
message's row must show its output text as --json has it (code page 437 decoded, control bytes
named, in-band sequences as marks) and why it ended, the last one "the end of the text". The
page must name no other file or address. A text of 1 MB must give a page of at most 10 MB. The
page of examples/tour.txt is kept with screenshots in the output folder: one that must not be
blank, one with a mark focused whose panel must show beside the mark (not in a corner of the
window). Exits 77 (skipped) where Chromium is not installed.
Usage: html_check.py OUTPUT_DIR TPPCAT [RUNNER]   (run from the source tree)
"""
import concurrent.futures
import html.parser
import json
import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

CONTROL_NAMES = ["NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "TAB", "LF", "VT", "FF", "CR",
                 "SO", "SI", "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC",
                 "FS", "GS", "RS", "US"]
PAGE_LIMIT = 10_000_000  # bytes of HTML for a text of 1 MB

SKIPPED = 77
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                  "--disable-background-networking", "--disable-component-update", "--disable-sync"]


class DomCounts(html.parser.HTMLParser):
    """Counts the marks inside <main> by class, reads the summary figures by id, and collects each
    message row's output text (without its marks) and its reason."""

    def __init__(self):
        super().__init__()
        self.in_main = False
        self.counts = {"messages": 0, "events": 0, "inband": 0}
        self.summary = {}
        self.reading = None
        self.external = []
        self.stack = []        # the classes of the open elements
        self.outputs = []      # per message row: its output text
        self.reasons = []      # per message row: why it ended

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
            in_header_row = any("hr" in open_classes for open_classes in self.stack)
            if tag == "div" and "o" in classes and not in_header_row:
                self.outputs.append("")
            if "why" in classes:
                self.reasons.append("")
        if tag == "dd" and attributes.get("id") in self.counts:
            self.reading = attributes["id"]
            self.summary[self.reading] = ""
        if tag not in ("meta", "link", "br", "img", "hr", "input", "wbr"):  # no end tag
            self.stack.append(classes)

    def handle_endtag(self, tag):
        if tag == "main":
            self.in_main = False
        if tag == "dd":
            self.reading = None
        if self.stack:
            self.stack.pop()

    def handle_data(self, data):
        if self.reading:
            self.summary[self.reading] += data
        if not self.in_main:
            return
        inside = [c for classes in self.stack for c in classes]
        if "why" in inside:
            self.reasons[-1] += data
        elif "o" in inside and "k" not in inside and "hr" not in inside:
            self.outputs[-1] += data


def expected_output(message):
    """The row's output text as the page shows it: in-band sequences left out (they are marks),
    control bytes by name, a line end also breaking the line."""
    text, shown, at = message["text"], "", 0
    in_band = {item["position"]: len(item["sequence"]) for item in message["inBand"]}
    while at < len(text):
        if at in in_band:
            at += in_band[at]
            continue
        c = text[at]
        if ord(c) < 0x20 or c == "\x7f":
            shown += "DEL" if c == "\x7f" else CONTROL_NAMES[ord(c)]
            if c == "\n" and at + 1 < len(text):
                shown += "\n"
        else:
            shown += c
        at += 1
    return shown


def chromium_command(profile, *arguments):
    command = ["chromium", *CHROMIUM_FLAGS, f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return command + list(arguments)


def json_messages(tppcat, arguments):
    out = subprocess.run(tppcat + ["--json", "--brief"] + arguments, capture_output=True, check=True).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def counts_of(messages):
    return {"messages": len(messages), "events": sum(len(m["events"]) for m in messages),
            "inband": sum(len(m["inBand"]) for m in messages)}


def check_case(name, arguments, tppcat, scratch, size_limit=None):
    """Returns the failures of one case."""
    page = os.path.join(scratch, name + ".html")
    made = subprocess.run(tppcat + ["--html", "-o", page] + arguments, capture_output=True)
    if made.returncode != 0:
        return [f"{name}: tppcat --html: exit status {made.returncode}: {made.stderr.decode()[:300]}"]
    messages = json_messages(tppcat, arguments)
    expected = counts_of(messages)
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
    if len(dom.outputs) != len(messages) or len(dom.reasons) != len(messages):
        failures.append(f"{name}: {len(dom.outputs)} output cells and {len(dom.reasons)} reasons "
                        f"for {len(messages)} messages")
    else:
        for message, shown in zip(messages, dom.outputs):
            if shown != expected_output(message):
                failures.append(f"{name}: message {message['message']} shows {shown!r}, "
                                f"--json has {expected_output(message)!r}")
                break
        if any(not reason.strip() for reason in dom.reasons):
            failures.append(f"{name}: a message without a reason")
        if dom.reasons and dom.reasons[-1] != "the end of the text":
            failures.append(f"{name}: the last message ended by {dom.reasons[-1]!r}")
    if size_limit and len(source.encode("utf-8")) > size_limit:
        failures.append(f"{name}: a page of {len(source.encode('utf-8'))} bytes, more than {size_limit}")
    print(f"{name}: {expected['messages']} messages, {expected['events']} events, "
          f"{expected['inband']} in-band, {len(source)} bytes of HTML")
    return failures


def read_png(path):
    """The pixels of an 8-bit RGB or RGBA PNG as (width, height, rows of (r, g, b))."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at, idat = 8, b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    if depth != 8 or colour not in (2, 6):
        raise ValueError(f"PNG of depth {depth}, colour type {colour}")
    step = 3 if colour == 2 else 4
    raw, stride, rows, previous = zlib.decompress(idat), width * step, [], bytearray(width * step)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up, corner = previous[i], previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def take_screenshot(tppcat_page, picture, profile):
    if os.path.exists(picture):
        os.remove(picture)
    subprocess.run(chromium_command(profile, "--window-size=1280,800", "--hide-scrollbars",
                                    f"--screenshot={picture}", "file://" + tppcat_page),
                   capture_output=True, timeout=120)
    return read_png(picture)


def screenshot(output, tppcat, scratch):
    """The tour's page, as it opens and with one output mark focused (its panel shown)."""
    page = os.path.abspath(os.path.join(output, "tour.html"))
    subprocess.run(tppcat + ["--html", "-o", page, "examples/tour.txt"], check=True)
    failures = []
    try:
        width, height, rows = take_screenshot(page, os.path.join(output, "tour.png"),
                                              os.path.join(scratch, "shot.profile"))
    except (OSError, ValueError) as error:
        return [f"no screenshot of {page}: {error}"]
    colours = {pixel for row in rows for pixel in row}
    background = max(colours, key=lambda colour: sum(row.count(colour) for row in rows[::8]))
    inked = sum(1 for row in rows for pixel in row if pixel != background) / (width * height)
    print(f"screenshot of the tour's page: {width}x{height}, {len(colours)} colours, {inked:.0%} not background")
    if len(colours) < 50 or inked < 0.05:
        failures.append(f"the screenshot of the tour's page looks blank: {len(colours)} colours, {inked:.1%} inked")

    # The panel of a focused mark: where the page with a mark focused differs from the page as it
    # opens. It must open beside the mark, among the rows, not at the bottom of the window.
    # autofocus on the first prosody mark focuses it.
    with open(page, encoding="utf-8") as file:
        source = file.read()
    mark = source.index('class="k ev pr"', source.index("<main>"))
    focused = os.path.abspath(os.path.join(output, "tour-focused.html"))
    with open(focused, "w", encoding="utf-8") as file:
        file.write(source[:mark] + "autofocus " + source[mark:])
    try:
        _, _, focused_rows = take_screenshot(focused, os.path.join(output, "tour-focused.png"),
                                             os.path.join(scratch, "focus.profile"))
    except (OSError, ValueError) as error:
        return failures + [f"no screenshot of {focused}: {error}"]
    changed = [(x, y) for y, (row, focused_row) in enumerate(zip(rows, focused_rows))
               for x, (pixel, focused_pixel) in enumerate(zip(row, focused_row)) if pixel != focused_pixel]
    if len(changed) < 20000:
        failures.append(f"no panel in the screenshot with a focused mark ({len(changed)} pixels changed)")
    else:
        top, bottom = min(y for _, y in changed), max(y for _, y in changed)
        left, right = min(x for x, _ in changed), max(x for x, _ in changed)
        print(f"panel of the focused mark: x {left} to {right}, y {top} to {bottom}")
        if top < 200 or bottom > 650 or bottom - top > 400 or right > width - 4:
            failures.append(f"the panel is not beside its mark: x {left} to {right}, y {top} to {bottom}")
    return failures


def big_page(tppcat, scratch):
    """A text of 1 MB of prose (the GPL that every Debian system holds, else the examples' short
    sentences) gives a page of at most 10 MB, with every message."""
    prose = b""
    if os.path.exists("/usr/share/common-licenses/GPL-3"):
        with open("/usr/share/common-licenses/GPL-3", "rb") as file:
            prose = file.read()
    for name in ("sentences", "abbreviations", "hello", "accents", "read-modes") if not prose else ():
        with open(f"examples/{name}.txt", "rb") as file:
            prose += file.read()
    text = os.path.join(scratch, "big.txt")
    with open(text, "wb") as file:
        file.write((prose * (1_000_000 // len(prose) + 1))[:1_000_000])
    return check_case("1 MB", [text], tppcat, scratch, size_limit=PAGE_LIMIT)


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
            results.append(pool.submit(big_page, tppcat, scratch))
            for result in results:
                failures += result.result()
    for failure in failures:
        print("FAIL: " + failure)
    print(f"{len(failures)} failures" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
