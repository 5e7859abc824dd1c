"""python3 -m quilla60 FILE: the messages of a file, one per line."""

import subprocess
import sys


def run(*args, **kwargs):
    return subprocess.run([sys.executable, "-m", "quilla60", *args], capture_output=True, text=True, **kwargs)


def test_messages_of_a_utf8_file(tmp_path):
    path = tmp_path / "in.txt"
    path.write_text("Dr. Smith left. He said «yes».\n", encoding="utf-8")
    result = run(str(path))
    assert result.returncode == 0, result.stderr
    assert result.stdout.splitlines() == ["Dr. Smith left.", "He said «yes»."]


def test_events_with_their_words(tmp_path):
    path = tmp_path / "in.txt"
    path.write_text("Hello there.", encoding="utf-8")
    result = run("--events", str(path))
    lines = result.stdout.splitlines()
    assert lines[0] == "Hello there."
    assert "  @0 word 'Hello'" in lines and "  @6 word 'there.'" in lines


def test_standard_input_and_read_mode():
    result = run("--read-mode", "word", "-", input="Hi you.")
    assert result.stdout.splitlines() == ["Hi", " you."]


def test_missing_file_and_bad_text_fail_cleanly(tmp_path):
    result = run(str(tmp_path / "absent.txt"))
    assert result.returncode == 1 and "absent.txt" in result.stderr and "Traceback" not in result.stderr
    bad = tmp_path / "bad.txt"
    bad.write_bytes(b"\xff\xfe broken")
    result = run(str(bad))
    assert result.returncode == 1 and "Traceback" not in result.stderr
    result = run("--bytes", str(bad))
    assert result.returncode == 0


def test_usage_error():
    result = run()
    assert result.returncode == 2 and "usage" in result.stderr
