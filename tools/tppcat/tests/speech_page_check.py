#!/usr/bin/env python3
"""Checks tppcat --speak: the WAV alone, the times in --json, and the --html --speak page in
headless Chromium: opened at a time given in its address (#t=MS), the word spoken then must be
the one highlighted, with the words of its message, and the screenshot must not be blank.
Exits 77 (skipped) where espeak-ng or Chromium is not installed.
Usage: speech_page_check.py OUTPUT_DIR TPPCAT   (run from the source tree)"""
import base64
import html.parser
import io
import json
import os
import re
import signal
import struct
import subprocess
import sys
import tempfile
import time
import wave
import zlib

SKIPPED = 77
CHROMIUM_FLAGS = ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                  "--disable-component-update", "--disable-sync", "--mute-audio"]
TOUR = "examples/tour.txt"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def chromium(profile, *arguments):
    command = ["chromium", *CHROMIUM_FLAGS, "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # Chromium refuses to run as root with its sandbox
    return subprocess.run(command + list(arguments), capture_output=True, timeout=120)


class SpokenWords(html.parser.HTMLParser):
    """The page's spoken words (.sw) with their times, text and classes, and its audio source."""

    def __init__(self):
        super().__init__()
        self.words, self.audio, self.open, self.rows = [], None, [], {}

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag == "audio" and "speech" in (attributes.get("class") or "").split() and self.audio is None:
            self.audio = attributes.get("src")
        classes = (attributes.get("class") or "").split()
        if "data-m" in attributes and "sw" not in classes:
            self.rows[attributes["data-m"]] = "sm" in classes
        if tag == "span":
            if "sw" in classes:
                self.words.append({"s": float(attributes["data-s"]), "e": float(attributes["data-e"]),
                                   "m": attributes["data-m"], "classes": classes, "text": ""})
                self.open.append(self.words[-1])
            else:
                self.open.append(None)

    def handle_endtag(self, tag):
        if tag == "span" and self.open:
            self.open.pop()

    def handle_data(self, data):
        for word in self.open:
            if word is not None:
                word["text"] += data


def parse(page_html):
    parser = SpokenWords()
    parser.feed(page_html)
    return parser


def png_colours(path):
    """The number of distinct pixel colours of an 8-bit RGB or RGBA PNG (Chromium's screenshots)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return 0
    at, idat, width, height, channels = 8, b"", 0, 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {2: 3, 6: 4}.get(colour, 0)
            if depth != 8 or not channels:
                return 0
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, previous, colours = zlib.decompress(idat), width * channels, bytearray(width * channels), set()
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            a = row[x - channels] if x >= channels else 0
            b = previous[x]
            c = previous[x - channels] if x >= channels else 0
            if kind == 1:
                row[x] = (row[x] + a) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + b) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[x] = (row[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        if y % 4 == 0:
            colours.update(bytes(row[i:i + 3]) for i in range(0, stride, channels * 4))
        previous = row
    return len(colours)


def json_words(tppcat):
    """The tour's word and bookmark events from --json --speak, in order, with their source text."""
    run = subprocess.run(tppcat + ["--json", "--speak", TOUR], capture_output=True)
    if not check(run.returncode == 0, "--json --speak: exit %d: %s" % (run.returncode, run.stderr.decode())):
        return []
    with open(TOUR, "rb") as f:
        source = f.read()
    words = []
    for number, line in enumerate(run.stdout.decode().splitlines()):
        for event in json.loads(line)["events"]:
            if event["kind"] == 2:
                check("start" in event and "end" in event, "--json --speak: a word without times")
                text = source[event["srcStart"]:event["srcStart"] + event["srcLen"]]
                words.append({"s": event.get("start", -1), "e": event.get("end", -1), "text": text.decode("cp1252"),
                              "m": number})
            elif event["kind"] == 8:
                check("time" in event, "--json --speak: a bookmark without its time")
    starts = [w["s"] for w in words]
    check(starts == sorted(starts), "--json --speak: word times go backwards")
    return words


def spelled_in_each_encoding(output, tppcat):
    """A spelled stretch with letters outside ASCII sounds the same whatever the input's encoding
    or form: it is spelled from the bytes the module read, not from the file's."""
    words = "caf\u00e9 na\u00efve"
    text = "The code is \x1b\\SPELL=ON\\" + words + "\x1b\\SPELL=OFF\\ now.\n"
    forms = {
        "windows-1252": text.encode("cp1252"),
        "utf-8": text.encode("utf-8"),
        "utf-16": b"\xff\xfe" + text.encode("utf-16-le"),
        "ssml": ('<speak>The code is <say-as interpret-as="characters">caf&#233; na\u00efve</say-as> now.</speak>'
                 .encode("utf-8")),
    }
    frames = {}
    for name, data in forms.items():
        path, wav = os.path.join(output, "spelled-%s.txt" % name), os.path.join(output, "spelled-%s.wav" % name)
        with open(path, "wb") as f:
            f.write(data)
        run = subprocess.run(tppcat + ["--speak", "-o", wav, path], capture_output=True)
        if check(run.returncode == 0, "--speak %s: exit %d: %s" % (name, run.returncode, run.stderr.decode())):
            with wave.open(wav, "rb") as w:
                frames[name] = w.getnframes()
    check(len(set(frames.values())) == 1, "a spelled stretch sounds different by encoding: %r" % frames)


def interrupted(output, tppcat):
    """A run stopped by SIGTERM while it speaks leaves neither the WAV nor its temporary file."""
    with open("examples/sentences.txt", "rb") as f:
        prose = f.read()
    text = os.path.join(output, "long.txt")
    with open(text, "wb") as f:
        f.write(prose * (1 + 500000 // len(prose)))  # about ten hours of speech
    target = os.path.join(output, "interrupted.wav")
    run = subprocess.Popen(tppcat + ["--speak", "-o", target, text], stderr=subprocess.PIPE)
    deadline = time.time() + 20
    while time.time() < deadline and not [n for n in os.listdir(output) if n.startswith("interrupted.wav.")]:
        time.sleep(0.05)
    time.sleep(0.3)
    run.send_signal(signal.SIGTERM)
    run.wait(timeout=60)
    left = [n for n in os.listdir(output) if n.startswith("interrupted.wav")]
    check(run.returncode == -signal.SIGTERM, "interrupted: exit %s" % run.returncode)
    check(not left, "an interrupted --speak -o left %s" % left)


def main():
    output, tppcat = sys.argv[1], sys.argv[2:]
    os.makedirs(output, exist_ok=True)
    wav_path, frames = os.path.join(output, "tour.wav"), -1
    run = subprocess.run(tppcat + ["--speak", "-o", wav_path, TOUR], capture_output=True)
    if run.returncode == 4 and b"espeak-ng" in run.stderr:
        print("skipped: " + run.stderr.decode().strip())
        return SKIPPED
    if check(run.returncode == 0, "--speak -o: exit %d: %s" % (run.returncode, run.stderr.decode())):
        with wave.open(wav_path, "rb") as w:
            check(w.getnchannels() == 1 and w.getsampwidth() == 2 and w.getnframes() > w.getframerate() * 5,
                  "--speak -o: not a WAV of the tour")
            frames = w.getnframes()
        # The same WAV on standard output, written once complete.
        streamed = subprocess.run(tppcat + ["--speak", TOUR], capture_output=True)
        if check(streamed.returncode == 0, "--speak to standard output: exit %d" % streamed.returncode):
            with wave.open(io.BytesIO(streamed.stdout), "rb") as w:
                check(w.getnframes() == frames, "--speak on standard output differs from -o's WAV")
    # Without espeak-ng: an error that names the package, and no output file.
    missing = os.path.join(output, "missing.wav")
    env = dict(os.environ, QUILLA60_ESPEAK_LIBRARY="/nonexistent/libespeak-ng.so.1")
    run = subprocess.run(tppcat + ["--speak", "-o", missing, TOUR], capture_output=True, env=env)
    check(run.returncode == 4 and b"libespeak-ng1" in run.stderr and not os.path.exists(missing),
          "without espeak-ng: exit %d, %r" % (run.returncode, run.stderr))
    interrupted(output, tppcat)
    spelled_in_each_encoding(output, tppcat)
    words = json_words(tppcat)

    page = os.path.join(output, "tour-speech.html")
    run = subprocess.run(tppcat + ["--html", "--speak", "-o", page, TOUR], capture_output=True)
    if not check(run.returncode == 0, "--html --speak: exit %d: %s" % (run.returncode, run.stderr.decode())):
        return report()
    with open(page, encoding="utf-8") as f:
        built = parse(f.read())
    check(len(built.words) == len(words), "the page has %d spoken words, --json %d" % (len(built.words), len(words)))
    for mine, theirs in zip(built.words, words):
        check(abs(mine["s"] - theirs["s"]) < 1 and abs(mine["e"] - theirs["e"]) < 1,
              "the page's times of %r differ from --json's" % theirs["text"])
    if check(built.audio and built.audio.startswith("data:audio/wav;base64,"), "the page embeds no WAV"):
        audio = base64.b64decode(built.audio.split(",", 1)[1])
        with wave.open(io.BytesIO(audio), "rb") as w:
            check(w.getnframes() == frames, "the page's audio differs from --speak's WAV")

    if not any(os.access(os.path.join(d, "chromium"), os.X_OK) for d in os.environ["PATH"].split(os.pathsep)):
        print("Chromium not installed: the page was not opened")
        return report()
    # Moments in the middle of words of different messages, and in a pause, where no word is lit.
    chosen = [words[i] for i in (2, len(words) // 2, len(words) - 1) if words[i]["e"] - words[i]["s"] >= 20]
    with tempfile.TemporaryDirectory() as profile:
        for word in chosen:
            ms = int((word["s"] + word["e"]) / 2)
            dom = chromium(profile, "--virtual-time-budget=3000", "--dump-dom",
                           "file://" + os.path.abspath(page) + "#t=%d" % ms).stdout.decode("utf-8", "replace")
            shown = parse(dom)
            lit = [w for w in shown.words if "on" in w["classes"]]
            if check(len(lit) == 1, "at %d ms %d words are highlighted, not one" % (ms, len(lit))):
                check(lit[0]["text"].strip() == word["text"].strip(),
                      "at %d ms the page highlights %r, not %r" % (ms, lit[0]["text"], word["text"]))
                message = [w for w in shown.words if "sm" in w["classes"]]
                same = [w for w in shown.words if w["m"] == lit[0]["m"]]
                check(message == same and lit[0] in message, "at %d ms the message's words are not all marked" % ms)
                check(shown.rows.get(lit[0]["m"]) == True, "at %d ms the message's row is not marked" % ms)
            check(re.search(r'data-ms="%d"' % ms, dom), "at %d ms the page did not read its time" % ms)
        picture = os.path.join(output, "tour-speech.png")
        ms = int((chosen[0]["s"] + chosen[0]["e"]) / 2) if chosen else 0
        chromium(profile, "--window-size=1200,900", "--hide-scrollbars", "--virtual-time-budget=3000",
                 "--screenshot=" + picture, "file://" + os.path.abspath(page) + "#t=%d" % ms)
        colours = png_colours(picture) if os.path.exists(picture) else 0
        check(colours >= 16, "the screenshot %s is blank (%d colours)" % (picture, colours))
        print("screenshot of the spoken tour: %s (%d colours)" % (picture, colours))
    return report()


def report():
    for failure in failures:
        print("FAILED: " + failure)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
