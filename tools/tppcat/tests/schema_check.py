#!/usr/bin/env python3
"""Validates tppcat --json against tools/tppcat/tppcat-message.schema.json with Debian's
python3-jsonschema: every line of every case, with the real module and with the stand-in that
delivers every kind of event, in full and with --brief (which must equal the full form without
bytes and counts). Objects broken on purpose must fail, so that the check itself can fail.
Exits 77 (skipped) where python3-jsonschema is not installed.
Usage: schema_check.py FAKE_MODULE TPPCAT [RUNNER]   (run from the source tree)
"""
import copy
import json
import shlex
import subprocess
import sys

SKIPPED = 77
SCHEMA = "tools/tppcat/tppcat-message.schema.json"


def cases(path, extra):
    with open(path, encoding="utf-8") as file:
        for line in file:
            if line.strip() and not line.startswith("#"):
                name, options, inputs = line.rstrip("\n").split("|")
                yield name, extra + shlex.split(options) + shlex.split(inputs)


def lines(tppcat, arguments):
    out = subprocess.run(tppcat + arguments, capture_output=True, check=True, stdin=subprocess.DEVNULL).stdout
    return [json.loads(line) for line in out.decode("utf-8").splitlines()]


def broken_on_purpose(message):
    """Objects that the schema must reject, each made from a valid one."""
    def without(key):
        changed = copy.deepcopy(message)
        del changed[key]
        return changed

    def changed(edit):
        changed = copy.deepcopy(message)
        edit(changed)
        return changed

    yield "no events", without("events")
    yield "bytes without counts", without("counts")
    yield "an unknown field", changed(lambda m: m.update(extra=1))
    yield "a byte beyond 255", changed(lambda m: m["bytes"].append(256))
    yield "message 0", changed(lambda m: m.update(message=0))
    yield "an event without its kind", changed(lambda m: m["events"][0].pop("kind"))
    yield "an event of a kind it does not name", changed(lambda m: m["events"][0].update(kind=99))
    yield "an unknown event field", changed(lambda m: m["events"][0].update(colour="red"))


def main():
    fake, tppcat = sys.argv[1], sys.argv[2:]
    try:
        import jsonschema
    except ImportError:
        print("SKIP: python3-jsonschema is not installed (scripts/setup installs it)")
        return SKIPPED
    with open(SCHEMA, encoding="utf-8") as file:
        schema = json.load(file)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures, checked, kinds = [], 0, set()
    all_cases = list(cases("tools/tppcat/tests/cases.txt", [])) + \
        [("fake " + name, arguments) for name, arguments in cases("tools/tppcat/tests/fake-cases.txt", ["--lib", fake])]
    for name, arguments in all_cases:
        full = lines(tppcat, ["--json"] + arguments)
        brief = lines(tppcat, ["--json", "--brief"] + arguments)
        for form, messages in (("--json", full), ("--json --brief", brief)):
            for message in messages:
                checked += 1
                kinds.update(event["kindName"] for event in message["events"])
                for error in validator.iter_errors(message):
                    failures.append(f"{name} {form} message {message.get('message')}: {error.message} "
                                    f"at {'/'.join(map(str, error.absolute_path))}")
        trimmed = [{key: value for key, value in message.items() if key not in ("bytes", "counts")} for message in full]
        if brief != trimmed:
            failures.append(f"{name}: --brief is not --json without bytes and counts")
        if any(len(message["bytes"]) != message["length"] for message in full):
            failures.append(f"{name}: a message whose bytes do not number its length")
    missing = {"header", "word", "bookmark", "prosody", "pause", "wait", "unknown"} - kinds
    if missing:
        failures.append(f"no case delivers the event kinds {sorted(missing)}")
    sample = next(message for message in lines(tppcat, ["--json", "--lib", fake, "examples/hello.txt"])
                  if message["events"] and message["bytes"])
    for what, message in broken_on_purpose(sample):
        if validator.is_valid(message):
            failures.append(f"the schema accepts a message with {what}")
    for failure in failures[:40]:
        print("FAIL: " + failure)
    print(f"{len(failures)} failures in {checked} messages" if failures else
          f"all passed: {checked} messages of {len(all_cases)} cases valid, {len(list(broken_on_purpose(sample)))} "
          "broken ones rejected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
