"""quilla60.read(): messages, their text and raw bytes, events and settings, the user dictionary."""

import pytest

import quilla60
from conftest import texts

ESC = b"\x1b"


def test_readme_example():
    assert texts(quilla60.read("Dr. Smith left. He said yes.")) == ["Dr. Smith left.", "He said yes."]


def test_read_is_lazy_and_yields_messages():
    messages = quilla60.read("One. Two. Three.")
    assert iter(messages) is messages
    first = next(messages)
    assert isinstance(first, quilla60.Message)
    assert first.text == "One."
    assert texts(messages) == ["Two.", "Three."]


@pytest.mark.parametrize("mode, expected", [
    ("spell", ["H", "i", " y", "o", "u", "."]),
    ("word", ["Hi", " you."]),
    ("sentence", ["Hi you."]),
    ("terminator", ["Hi you."]),
])
def test_read_modes(mode, expected):
    assert texts(quilla60.read("Hi you.", read_mode=mode)) == expected


def test_str_and_bytes_give_the_same_messages():
    text = "Café au lait, £5. Naïve résumé."
    from_str = list(quilla60.read(text))
    from_bytes = list(quilla60.read(text.encode("cp1252")))
    assert from_str == from_bytes
    assert [m.raw for m in from_str] == [m.raw for m in from_bytes]


def test_text_is_code_page_437_of_raw():
    messages = list(quilla60.read("Café. Zoë."))
    for message in messages:
        assert message.text == message.raw.decode("cp437")
    assert "é" in messages[0].text


def test_empty_texts_give_no_message():
    assert list(quilla60.read("")) == []
    assert list(quilla60.read(b"")) == []


def test_header_first_and_word_events_only_when_asked():
    default = list(quilla60.read("Hello there."))
    assert [e.kind for e in default[0].events] == [quilla60.EventKind.header]
    header = default[0].header
    assert header.kind is quilla60.EventKind.header
    assert header.value == 0x101
    assert header.setting == {"type": "ordinary"}
    full = list(quilla60.read("Hello there.", event_mask=quilla60.ALL_EVENTS))
    assert [e.kind.name for e in full[0].events] == ["header", "word", "word"]
    assert [e.position for e in full[0].events] == [0, 0, 6]


def test_event_mask_from_kinds_and_names():
    text = b"Hello " + ESC + b"R5there."
    by_int = list(quilla60.read(text, event_mask=quilla60.EventKind.word | quilla60.EventKind.prosody))
    by_kinds = list(quilla60.read(text, event_mask={quilla60.EventKind.word, quilla60.EventKind.prosody}))
    by_names = list(quilla60.read(text, event_mask=["word", "prosody"]))
    assert by_int == by_kinds == by_names
    assert [e.kind.name for e in by_names[0].events] == ["header", "word", "prosody", "word"]
    no_prosody = list(quilla60.read(text, event_mask=["word"]))
    assert [e.kind.name for e in no_prosody[0].events] == ["header", "word", "word"]


@pytest.mark.parametrize("tag, kind, setting, value", [
    (ESC + b"R5", "prosody", {"setting": "rate", "level": 5}, 0x00350004),
    (ESC + b"V5", "prosody", {"setting": "volume", "level": 5}, 0x00050001),
    (ESC + b"\\MRK=7\\", "bookmark", {"bookmark": 7}, 7),
])
def test_tags_give_decoded_events(tag, kind, setting, value):
    text = b"Say " + tag + b"this now."
    message = list(quilla60.read(text))[0]
    event = [e for e in message.events if e.kind.name == kind][0]
    assert event.setting == setting
    assert event.value == value
    assert text[event.source] == tag
    assert (event.src_start, event.src_len) == (event.source.start, event.source.stop - event.source.start)


def test_in_band_sequences():
    message = list(quilla60.read(b"Now " + ESC + b"P3wait."))[0]
    assert [(s.meaning, s.raw) for s in message.in_band] == [("P 3", b"\x11P3")]
    sequence = message.in_band[0]
    assert message.raw[sequence.position:sequence.position + 3] == b"\x11P3"
    assert sequence.text == "\x11P3"


def test_counts_match_event_positions():
    message = list(quilla60.read("One two three.", event_mask=quilla60.ALL_EVENTS))[0]
    assert len(message.counts) == len(message.raw)
    expected = [0] * len(message.raw)
    for event in message.events:
        expected[event.position] += 1
    assert list(message.counts) == expected


def test_word_sources_in_bytes_and_str():
    text = "Dr. Smith left. He said yes."
    words = [text[e.source] for m in quilla60.read(text, event_mask=["word"]) for e in m.events
             if e.kind == quilla60.EventKind.word]
    assert words == ["Dr.", "Smith", "left.", "He", "said", "yes."]
    raw = text.encode()
    words = [raw[e.source] for m in quilla60.read(raw, event_mask=["word"]) for e in m.events
             if e.kind == quilla60.EventKind.word]
    assert words == [b"Dr.", b"Smith", b"left.", b"He", b"said", b"yes."]


def test_user_dictionary_dict_replaces_words_in_any_case():
    got = texts(quilla60.read("I met Mr. Jones at the BBC.",
                              user_dictionary={"BBC": "British Broadcasting Corporation", "jones": b"Johnes"}))
    assert got == ["I met Mr. Johnes at the British Broadcasting Corporation."]


def test_user_dictionary_callable_is_asked_each_word():
    asked = []

    def lookup(word):
        asked.append(word)
        return "planet" if word == "world" else None

    assert texts(quilla60.read("Hello world.", user_dictionary=lookup)) == ["Hello planet."]
    assert "Hello" in asked and "world" in asked


def test_repr_and_equality():
    a = list(quilla60.read("Same text."))
    b = list(quilla60.read("Same text."))
    assert a == b and a[0] != list(quilla60.read("Other text."))[0]
    assert a[0] != "Same text."
    assert "Same text." in repr(a[0])
    assert "header" in repr(a[0].events[0])


def test_version_banner():
    assert quilla60.version().startswith("QUILLA60")
    assert quilla60.version().endswith("\n\n")


def test_help_is_readable():
    import pydoc
    page = pydoc.render_doc(quilla60, renderer=pydoc.plaintext)
    for name in ("read", "Instance", "Message", "Event", "EventKind", "Error"):
        assert name in page
    assert quilla60.read.__doc__ and quilla60.Instance.__doc__ and quilla60.Message.text.__doc__


def test_stub_names_every_public_name():
    import ast
    import os
    stub = os.path.join(os.path.dirname(quilla60.__file__), "__init__.pyi")
    tree = ast.parse(open(stub, encoding="utf-8").read())
    names = {node.name for node in tree.body if isinstance(node, (ast.ClassDef, ast.FunctionDef))}
    names |= {target.id for node in tree.body if isinstance(node, ast.AnnAssign) for target in [node.target]}
    assert set(quilla60.__all__) <= names
    members = {node.name for cls in tree.body if isinstance(cls, ast.ClassDef) and cls.name == "Event"
               for node in cls.body if isinstance(node, ast.FunctionDef)}
    assert {name for name in dir(quilla60.Event) if not name.startswith("_")} <= members
