"""quilla60.speak: the samples, the WAV, the times of words, pauses and bookmarks, bad arguments,
texts without words, espeak-ng missing, and threads."""

import io
import os
import subprocess
import sys
import threading
import time
import wave

import pytest

import quilla60
from conftest import in_threads, signature

ESC = "\x1b"
BUILT = hasattr(quilla60._quilla60, "_speak")
needs_speech = pytest.mark.skipif(not BUILT, reason="built without the speech back end (libespeak-ng-dev)")


def level(speech, start_ms, end_ms):
    """The loudest sample between two times."""
    rate = speech.sample_rate
    part = speech.samples[int(start_ms * rate / 1000):int(end_ms * rate / 1000)]
    return max((abs(s) for s in part), default=0)


def check_times(speech):
    """Every word timed, within the audio, in order; bookmarks likewise."""
    last = 0.0
    for word in speech.words:
        assert 0 <= word.start <= word.end <= speech.duration + 1, word
        assert word.start >= last, "word %r starts before the word before it" % word.text
        last = word.start
    marks = [b.time for b in speech.bookmarks]
    assert marks == sorted(marks) and all(0 <= t <= speech.duration + 1 for t in marks)


@needs_speech
def test_samples_grow_with_the_text():
    sentence = "The quick brown fox jumps over the lazy dog. "
    lengths = [len(quilla60.speak(sentence * n).samples) for n in (1, 3, 9)]
    assert lengths[0] > 0
    assert lengths[0] < lengths[1] < lengths[2]
    assert lengths[2] > 2 * lengths[1]
    speech = quilla60.speak(sentence)
    assert level(speech, 0, speech.duration) > 1000
    assert len(speech) == len(speech.samples) == len(speech.pcm) // 2
    assert speech.duration == pytest.approx(len(speech) * 1000 / speech.sample_rate)


@needs_speech
@pytest.mark.parametrize("text, words", [
    ("Zoë said: ça va.", ["Zoë", "said:", "ça", "va."]),
    ("Ελληνικά → 東京 and “quotes”. Naïve café!", None),
    ("Dr. Smith left at 5 p.m. on Tuesday. He said yes.", None),
    ("Line one\nline two,\r\n\tand three. " * 3, None),
])
def test_word_sources_and_times_in_a_str(text, words):
    speech = quilla60.speak(text)
    assert speech.words
    for word in speech.words:
        assert word.source is not None
        assert text[word.source] == word.text
        assert word.text.strip() == word.text and word.text
    if words is not None:
        assert [w.text for w in speech.words] == words
    check_times(speech)
    # The words come in the text's order, each after the last.
    starts = [w.source.start for w in speech.words]
    assert starts == sorted(starts)


@needs_speech
def test_words_of_bytes_are_decoded_from_windows_1252():
    text = b"Caf\xe9 ol\xe9, " + ESC.encode() + b"R7faster now."
    speech = quilla60.speak(text)
    assert [w.text for w in speech.words] == ["Café", "olé,", "faster", "now."]
    assert [text[w.source] for w in speech.words][0] == b"Caf\xe9"
    check_times(speech)


@needs_speech
@pytest.mark.parametrize("text, ssml, ms", [
    ("One two three. " + ESC + "\\PAU=1500\\Four five six.", False, 1500),
    ("Seven eight " + ESC + "H1200nine ten.", False, 1200),
    ('<speak>Wait <break time="700ms"/>for it.</speak>', True, 700),
])
def test_a_pause_is_silence_where_it_stands(text, ssml, ms):
    speech = quilla60.speak(text, ssml=ssml)
    assert [p.ms for p in speech.pauses] == [ms]
    pause = speech.pauses[0]
    assert pause.end - pause.start >= ms - 1
    assert level(speech, pause.start, pause.end) == 0
    before = [w for w in speech.words if w.start <= pause.start]
    after = [w for w in speech.words if w.start >= pause.end]
    assert before and after, "the pause is not between words"
    assert level(speech, before[0].start, before[-1].end) > 1000
    check_times(speech)


@needs_speech
def test_bookmarks_come_at_the_word_they_precede():
    ssml = '<speak>Start here, <mark name="middle"/>then faster words.<mark name="end"/></speak>'
    speech = quilla60.speak(ssml, ssml=True)
    assert [(b.name, ssml[b.source]) for b in speech.bookmarks] == [
        ("middle", '<mark name="middle"/>'), ("end", '<mark name="end"/>')]
    then = next(w for w in speech.words if w.text == "then")
    here = next(w for w in speech.words if w.text == "here,")
    assert here.start <= speech.bookmarks[0].time <= then.start
    assert speech.bookmarks[1].time >= speech.words[-1].start
    marks = quilla60.speak("Start " + ESC + "\\MRK=22\\then stop.").bookmarks
    assert [(m.value, m.name) for m in marks] == [(22, None)]
    check_times(speech)


@needs_speech
def test_messages_are_those_read_gives():
    text = "Dr. Smith left. He said " + ESC + "R8yes, " + ESC + "\\PAU=200\\then no."
    speech = quilla60.speak(text, read_mode="word")
    assert signature(speech.messages) == signature(quilla60.read(text, read_mode="word",
                                                                event_mask=quilla60.ALL_EVENTS))
    assert len(speech.messages) > 2
    assert {w.message for w in speech.words} == set(range(len(speech.messages))) - {
        i for i, m in enumerate(speech.messages) if not any(e.kind == quilla60.EventKind.word for e in m.events)}


@needs_speech
def test_the_wav_is_well_formed(tmp_path):
    speech = quilla60.speak("Hello there, world. " + ESC + "\\PAU=300\\Goodbye.")
    data = speech.wav()
    with wave.open(io.BytesIO(data)) as wav:
        assert (wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) == (1, 2, speech.sample_rate)
        assert wav.getnframes() == len(speech.samples)
        assert wav.readframes(wav.getnframes()) == speech.pcm
    path = tmp_path / "out.wav"
    path.write_bytes(b"earlier")
    speech.save(path)
    assert path.read_bytes() == data
    assert os.listdir(tmp_path) == ["out.wav"]
    speech.save(str(tmp_path / "again.wav"))
    assert (tmp_path / "again.wav").read_bytes() == data


@needs_speech
def test_a_failed_save_leaves_nothing_behind(tmp_path):
    speech = quilla60.speak("Hello.")
    with pytest.raises(OSError):
        speech.save(tmp_path / "no-such-folder" / "out.wav")
    folder = tmp_path / "folder.wav"
    folder.mkdir()
    with pytest.raises(OSError):
        speech.save(folder)
    assert folder.is_dir() and os.listdir(tmp_path) == ["folder.wav"]


@needs_speech
@pytest.mark.parametrize("text, ssml, least_ms", [
    ("", False, 0),
    (b"", False, 0),
    ("   \n\n  \n", False, 0),
    (ESC + "\\PAU=400\\", False, 400),
    ("<speak></speak>", True, 0),
])
def test_no_words_gives_silence(text, ssml, least_ms):
    speech = quilla60.speak(text, ssml=ssml)
    assert speech.words == []
    assert speech.duration >= least_ms
    assert all(s == 0 for s in speech.samples)
    with wave.open(io.BytesIO(speech.wav())) as wav:
        assert wav.getnframes() == len(speech.samples)


@needs_speech
def test_a_user_dictionary_is_used_and_the_words_stay_the_callers():
    plain = quilla60.speak("The BBC said so.")
    spelled = quilla60.speak("The BBC said so.", user_dictionary={"BBC": "British Broadcasting Corporation"})
    assert [w.text for w in spelled.words][:2] == ["The", "BBC"]
    assert spelled.duration > plain.duration
    check_times(spelled)


@pytest.mark.parametrize("args, kwargs, error", [
    ((5,), {}, TypeError),
    ((None,), {}, TypeError),
    ((["a list"],), {}, TypeError),
    ((), {}, TypeError),
    (("x", "word"), {}, TypeError),
    (("x",), {"read_mode": "Sentence"}, ValueError),
    (("x",), {"read_mode": 2}, TypeError),
    (("x",), {"ssml": "yes"}, TypeError),
    (("x",), {"event_mask": 0xFFFF}, TypeError),
    (("x",), {"user_dictionary": 7}, TypeError),
    (("x",), {"user_dictionary": {1: "a"}}, TypeError),
    (("x",), {"user_dictionary": {"": "a"}}, ValueError),
    (("x",), {"user_dictionary": {"snow": "\u2603"}}, ValueError),
    (("bad \udc80 surrogate",), {}, ValueError),
])
def test_bad_arguments(args, kwargs, error):
    with pytest.raises(error):
        quilla60.speak(*args, **kwargs)


@needs_speech
def test_bad_ssml_and_a_failing_dictionary_raise():
    with pytest.raises(quilla60.InputError):
        quilla60.speak("<speak>Unclosed <s>tag.</speak>", ssml=True)

    def broken(word):
        raise KeyError(word)
    with pytest.raises(KeyError):
        quilla60.speak("Some words.", user_dictionary=broken)

    def reentrant(word):
        quilla60.speak("inner")
    with pytest.raises(RuntimeError):
        quilla60.speak("Some words.", user_dictionary=reentrant)
    assert quilla60.speak("Still works.").words


def run_python(code, **env):
    return subprocess.run([sys.executable, "-c", code], env=dict(os.environ, **env), capture_output=True, text=True,
                          timeout=120)


CODE = """
import quilla60
try:
    quilla60.speak("Hello.")
except quilla60.SpeechError as error:
    print("SpeechError:", error)
print([m.text for m in quilla60.read("Dr. Smith left. He said yes.")])
"""


@needs_speech
@pytest.mark.parametrize("setting, package", [
    ({"QUILLA60_ESPEAK_LIBRARY": "/nonexistent/libespeak-ng.so.1"}, "libespeak-ng1"),
    ({"QUILLA60_ESPEAK_DATA": "EMPTY"}, "espeak-ng-data"),
])
def test_espeak_missing_is_a_clear_error_and_reading_still_works(tmp_path, setting, package):
    (tmp_path / "espeak-ng-data").mkdir()
    setting = {k: str(tmp_path) if v == "EMPTY" else v for k, v in setting.items()}
    run = run_python(CODE, **setting)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert lines[0].startswith("SpeechError:") and package in lines[0]
    assert lines[1] == "['Dr. Smith left.', 'He said yes.']"


@pytest.mark.skipif(BUILT, reason="built with the speech back end")
def test_without_the_back_end_speak_says_what_the_build_lacked():
    with pytest.raises(quilla60.SpeechError, match="libespeak-ng-dev"):
        quilla60.speak("Hello.")
    assert [m.text for m in quilla60.read("One. Two.")] == ["One.", "Two."]


@needs_speech
def test_threads_speaking_at_once_get_what_one_gets():
    texts = ["Dr. Smith left at 5 p.m. on Tuesday. " * 5, ("Zoë said: ça va, " + ESC + "\\PAU=250\\naïve. ") * 5,
             '<speak>Hello <break time="200ms"/>there <mark name="m"/>friend.</speak>']

    # espeak-ng's audio of one text differs a little from run to run (by up to half a percent
    # between a process's first run of a text and the later ones), so the words and marks are
    # compared exactly and the lengths and times within a percent.
    def result(text):
        speech = quilla60.speak(text, ssml=text.startswith("<speak>"))
        check_times(speech)
        return speech

    def same(one, other):
        slack = one.duration / 100
        return ([(w.text, w.source) for w in one.words] == [(w.text, w.source) for w in other.words]
                and [b.name for b in one.bookmarks] == [b.name for b in other.bookmarks]
                and [p.ms for p in one.pauses] == [p.ms for p in other.pauses]
                and abs(one.duration - other.duration) <= slack
                and all(abs(a.start - b.start) <= slack for a, b in zip(one.words, other.words)))

    expected = [result(text) for text in texts]
    results = in_threads(4, lambda number: [result(text) for _ in range(3) for text in texts])
    for got_all in results:
        assert len(got_all) == 3 * len(texts)
        for got, wanted in zip(got_all, expected * 3):
            assert same(got, wanted), (got, wanted)


@needs_speech
def test_other_threads_run_while_it_speaks():
    text = "The quick brown fox jumps over the lazy dog. " * 400
    stamps, done = [], threading.Event()

    def ticker():
        while not done.is_set():
            stamps.append(time.monotonic())
            time.sleep(0.001)

    thread = threading.Thread(target=ticker)
    thread.start()
    try:
        start = time.monotonic()
        quilla60.speak(text)
        end = time.monotonic()
    finally:
        done.set()
        thread.join()
    # Most of the call is espeak-ng at work (the module's reading and the Python objects take a
    # few ms at its ends): the other thread ran in its middle half.
    quarter = (end - start) / 4
    assert any(start + quarter < stamp < end - quarter for stamp in stamps)


def test_stub_and_help_cover_speech():
    import ast
    import pydoc
    stub = os.path.join(os.path.dirname(quilla60.__file__), "__init__.pyi")
    tree = ast.parse(open(stub, encoding="utf-8").read())
    classes = {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}
    for cls in (quilla60.Speech, quilla60.Word, quilla60.Bookmark, quilla60.Pause):
        members = {node.name for node in classes[cls.__name__].body if isinstance(node, ast.FunctionDef)}
        members |= {node.target.id for node in classes[cls.__name__].body if isinstance(node, ast.AnnAssign)}
        public = {name for name in dir(cls) if not name.startswith("_")} | set(getattr(cls, "__slots__", ()))
        assert public <= members, cls
    speech_fields = {"sample_rate", "messages", "words", "bookmarks", "pauses"}
    assert speech_fields <= {node.target.id for node in classes["Speech"].body if isinstance(node, ast.AnnAssign)}
    page = pydoc.render_doc(quilla60, renderer=pydoc.plaintext)
    assert "speak(" in page and "SpeechError" in page and "libespeak-ng1" in quilla60.speak.__doc__
