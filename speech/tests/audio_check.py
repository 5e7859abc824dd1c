#!/usr/bin/env python3
"""Speaks texts through the module and espeak-ng with the test host, and checks the WAV and the
times: well formed, longer for longer texts, pauses as silence where they stand, every word timed
in order, bookmarks before their words, texts without words, 1 MB of text, espeak-ng missing.
Usage: audio_check.py SPEAK_TEXT OUTPUT_DIR"""
import array
import json
import os
import shutil
import subprocess
import sys
import wave

SPEAK, OUT = sys.argv[1], sys.argv[2]
ESC = b"\x1b"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def speak(name, text, env=None, wav=None):
    """Runs the host on text; returns (exit status, stderr, report or None, wav path)."""
    path = os.path.join(OUT, name + ".txt")
    with open(path, "wb") as f:
        f.write(text)
    wav = wav if wav is not None else os.path.join(OUT, name + ".wav")
    report = os.path.join(OUT, name + ".json")
    run = subprocess.run([SPEAK, path, wav, report], capture_output=True, env=env, timeout=600)
    data = None
    if run.returncode == 0:
        with open(report) as f:
            data = json.load(f)
    return run.returncode, run.stderr.decode(errors="replace"), data, wav


def samples_of(path, what):
    """The WAV's samples, after checking its format with Python's wave module and sox."""
    with wave.open(path, "rb") as w:
        check(w.getnchannels() == 1 and w.getsampwidth() == 2, what + ": not 16-bit mono")
        rate, frames = w.getframerate(), w.getnframes()
        data = array.array("h", w.readframes(frames))
    check(len(data) == frames, what + ": fewer samples than the header says")
    check(os.path.getsize(path) == 44 + 2 * frames, what + ": file size does not match the header")
    if shutil.which("sox"):
        info = subprocess.run(["sox", "--i", "-s", path], capture_output=True, text=True)
        check(info.returncode == 0 and int(info.stdout.strip() or -1) == frames, what + ": sox reads it otherwise")
    return rate, data


def events_of(report):
    """Every event of the text in order, with its message's text."""
    return [e for m in report["messages"] for e in m["events"]]


def longest_quiet(data, start, end, level=64):
    """The longest run of samples below level between two sample indexes: (length, first)."""
    best, best_at, run, at = 0, start, 0, start
    for i in range(max(start, 0), min(end, len(data))):
        if -level < data[i] < level:
            if run == 0:
                at = i
            run += 1
            if run > best:
                best, best_at = run, at
        else:
            run = 0
    return best, best_at


def check_times(name, report):
    events = events_of(report)
    words = [e for e in events if e["kind"] == 2]
    check(words, name + ": no word events")
    last = 0.0
    for i, e in enumerate(events):
        if e["kind"] not in (2, 8):
            continue
        if not check("start" in e and "end" in e, "%s: event %d (kind %d) has no time" % (name, i, e["kind"])):
            continue
        check(e["start"] >= last - 1e-6, "%s: event %d starts at %.1f, before %.1f" % (name, i, e["start"], last))
        check(e["end"] >= e["start"], "%s: event %d ends before it starts" % (name, i))
        check(e["end"] <= report["ms"] + 1e-6, "%s: event %d ends after the audio" % (name, i))
        last = e["start"]
        if e["kind"] == 8:
            after = [w for w in events[i + 1:] if w["kind"] == 2]
            before = [w for w in events[:i] if w["kind"] == 2]
            if after:
                check(e["start"] <= after[0]["start"] + 1e-6, "%s: bookmark %d after its word" % (name, e["value"]))
            if before:
                check(e["start"] >= before[-1]["end"] - 1e-6, "%s: bookmark %d before the word ahead of it ends" % (name, e["value"]))


def examples():
    folder = "examples"
    for file in sorted(os.listdir(folder)):
        if not file.endswith(".txt"):
            continue
        with open(os.path.join(folder, file), "rb") as f:
            status, err, report, wav = speak("example-" + file[:-4], f.read())
        if not check(status == 0, "%s: exit %d: %s" % (file, status, err)):
            continue
        rate, data = samples_of(wav, file)
        check(rate == report["sampleRate"], file + ": sample rate differs from the speaker's")
        check(abs(len(data) * 1000.0 / rate - report["ms"]) < 1, file + ": WAV length differs from the clock")
        check(max(abs(s) for s in data) > 1000, file + ": no sound")
        check_times(file, report)


def growing_length():
    sentence = b"The quick brown fox jumps over the lazy dog. "
    lengths = []
    for n in (1, 3, 9):
        status, err, report, wav = speak("grow-%d" % n, sentence * n)
        if check(status == 0, "grow %d: exit %d: %s" % (n, status, err)):
            lengths.append(len(samples_of(wav, "grow %d" % n)[1]))
    if len(lengths) == 3:
        check(lengths[0] < lengths[1] < lengths[2], "lengths do not grow with the text: %s" % lengths)
        check(lengths[2] > 2 * lengths[1], "nine sentences take less than twice three: %s" % lengths)


def pauses():
    cases = [("long", b"One two three. " + ESC + b"\\PAU=1500\\Four five six.", 1500),
             ("short", b"Seven eight " + ESC + b"H1200nine ten.", 1200)]
    for name, text, ms in cases:
        status, err, report, wav = speak("pause-" + name, text)
        if not check(status == 0, "pause %s: exit %d: %s" % (name, status, err)):
            continue
        rate, data = samples_of(wav, "pause " + name)
        events = events_of(report)
        index = next(i for i, e in enumerate(events) if e["kind"] == 32)
        pause = events[index]
        check(pause["value"] == ms, "pause %s: value %d" % (name, pause["value"]))
        before = [e for e in events[:index] if e["kind"] == 2][-1]
        after = [e for e in events[index:] if e["kind"] == 2][0]
        quiet, at = longest_quiet(data, int(before["start"] * rate / 1000), int(after["start"] * rate / 1000) + 1)
        check(quiet >= ms * rate // 1000, "pause %s: longest silence between its words %.0f ms, not %d"
              % (name, quiet * 1000.0 / rate, ms))
        # The silence covers the place the pause reports.
        check(at <= pause["start"] * rate / 1000 + 1 and at + quiet >= pause["end"] * rate / 1000 - 1,
              "pause %s: the silence is not where the pause stands" % name)
        check_times("pause " + name, report)
    # The same words without the pause are shorter by at least the pause.
    status, err, report, wav = speak("pause-none", b"One two three. Four five six.")
    with_pause = speak("pause-long", cases[0][1])[3]
    if check(status == 0, "no pause: exit %d" % status):
        check(len(samples_of(with_pause, "pause")[1]) - len(samples_of(wav, "no pause")[1]) >= 1500 * 22050 // 1000 * 0.9,
              "the pause does not lengthen the audio by its length")


def bookmarks():
    text = b"Start " + ESC + b"N1here, " + ESC + b"\\MRK=22\\then " + ESC + b"N3" + ESC + b"R8faster words."
    status, err, report, wav = speak("bookmarks", text)
    if check(status == 0, "bookmarks: exit %d: %s" % (status, err)):
        samples_of(wav, "bookmarks")
        marks = [e for e in events_of(report) if e["kind"] == 8]
        check([m["value"] for m in marks] == [1, 22, 3], "bookmarks: %s" % [m["value"] for m in marks])
        check_times("bookmarks", report)


def no_words():
    for name, text, ms in [("empty", b"", 0), ("pause-only", ESC + b"\\PAU=400\\", 400), ("blank", b"   \n\n  \n", 0)]:
        status, err, report, wav = speak("nowords-" + name, text)
        if not check(status == 0, "%s: exit %d: %s" % (name, status, err)):
            continue
        rate, data = samples_of(wav, name)
        check(len(data) >= ms * rate // 1000, "%s: %d samples, shorter than its pauses" % (name, len(data)))
        check(all(s == 0 for s in data), name + ": sound in a text without words")


def one_megabyte():
    with open("examples/sentences.txt", "rb") as f:
        prose = f.read()
    text = (prose * (1 + (1 << 20) // len(prose)))[: 1 << 20]
    # About twenty hours of speech: the samples are counted, not written.
    status, err, report, _ = speak("megabyte", text, wav="-")
    if check(status == 0, "1 MB: exit %d: %s" % (status, err)):
        check(report["ms"] > 3600 * 1000, "1 MB: only %.0f s of speech" % (report["ms"] / 1000))
        check_times("1 MB", report)


def missing_espeak():
    existing = os.path.join(OUT, "missing.wav")
    with open(existing, "wb") as f:
        f.write(b"earlier")
    env = dict(os.environ, QUILLA60_ESPEAK_LIBRARY="/nonexistent/libespeak-ng.so.1")
    status, err, _, _ = speak("missing", b"Hello.", env=env, wav=existing)
    check(status == 4 and "libespeak-ng1" in err, "no library: exit %d, %r" % (status, err))
    empty = os.path.join(OUT, "no-data")
    os.makedirs(os.path.join(empty, "espeak-ng-data"), exist_ok=True)
    env = dict(os.environ, QUILLA60_ESPEAK_DATA=empty)
    status, err, _, _ = speak("missing", b"Hello.", env=env, wav=existing)
    check(status == 4 and "espeak-ng-data" in err, "no data: exit %d, %r" % (status, err))
    with open(existing, "rb") as f:
        check(f.read() == b"earlier", "a failed run changed the earlier WAV")


def main():
    os.makedirs(OUT, exist_ok=True)
    for test in (examples, growing_length, pauses, bookmarks, no_words, missing_espeak, one_megabyte):
        before = len(failures)
        test()
        print("%s: %s" % (test.__name__, "ok" if len(failures) == before else "FAILED"))
    for failure in failures:
        print("  " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
