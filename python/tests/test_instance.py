"""quilla60.Instance: pieces as they come, "no text now", commands, reset, closing."""

import pytest

import quilla60
from conftest import signature, texts

TEXT = "The first sentence is here. A second one follows it. And a third ends the text."


@pytest.mark.parametrize("size", [1, 2, 3, 7, 64, 10000])
def test_pieces_of_any_size_give_the_messages_of_the_whole(size):
    whole = list(quilla60.read(TEXT, event_mask=quilla60.ALL_EVENTS))
    pieces = [TEXT[i:i + size] for i in range(0, len(TEXT), size)]
    with quilla60.Instance(pieces, event_mask=quilla60.ALL_EVENTS) as instance:
        assert signature(instance) == signature(whole)


def test_no_text_now_stops_iteration_and_reading_goes_on():
    pieces = ["The first sentence", None, " is here. A second", None, None, " one follows it."]
    with quilla60.Instance(pieces) as instance:
        got, rounds = [], 0
        while True:
            got.extend(m.text for m in instance)
            rounds += 1
            if not instance.waiting:
                break
        assert got == ["The first sentence is here.", "A second one follows it."]
        assert rounds >= 3


def test_get_message_answers_no_text_and_then_none():
    answers = iter(["Hello there.", None])

    def reader():
        return next(answers, "")

    with quilla60.Instance(reader) as instance:
        seen = []
        while True:
            message = instance.get_message()
            seen.append(message if message in (None, quilla60.NO_TEXT) else message.text)
            if message is None:
                break
        assert seen[-1] is None
        assert "Hello there." in seen
        assert quilla60.NO_TEXT in seen
        assert not quilla60.NO_TEXT and repr(quilla60.NO_TEXT) == "quilla60.NO_TEXT"


def test_bytes_pieces_and_file_like_readers(tmp_path):
    path = tmp_path / "text.txt"
    path.write_text("Line one ends here.\nLine two ends here.\n", encoding="cp1252")
    with open(path, "rb") as file, quilla60.Instance(file) as instance:
        assert texts(instance) == ["Line one ends here.", "Line two ends here."]
    with open(path, encoding="cp1252") as file, quilla60.Instance(file) as instance:
        assert texts(instance) == ["Line one ends here.", "Line two ends here."]


def test_next_text_after_the_end():
    with quilla60.Instance("One. Two.") as instance:
        assert texts(instance) == ["One.", "Two."]
        assert texts(instance) == []  # the whole text was served once
        assert texts(instance.read("Three.")) == ["Three."]
        assert texts(instance.read(b"Four.")) == ["Four."]


def test_positions_count_from_the_start_of_each_text():
    with quilla60.Instance(event_mask=["word"]) as instance:
        for text in ("Alpha beta.", "Gamma delta."):
            words = [text[e.source] for m in instance.read(text) for e in m.events
                     if e.kind == quilla60.EventKind.word]
            assert words == text.rstrip(".").split(" ")[:1] + [text.split(" ")[1]]


def test_read_mode_and_event_mask_properties():
    with quilla60.Instance() as instance:
        assert instance.read_mode == "sentence"
        assert instance.event_mask == quilla60.DEFAULT_EVENT_MASK
        instance.read_mode = "word"
        assert instance.read_mode == "word"
        instance.event_mask = ["word", quilla60.EventKind.pause]
        assert instance.event_mask == 2 | 32
        instance.event_mask = None
        assert instance.event_mask == quilla60.DEFAULT_EVENT_MASK
        instance.event_mask = quilla60.ALL_EVENTS
        assert texts(instance.read("Hi you.")) == ["Hi", " you."]
        with pytest.raises(ValueError):
            instance.read_mode = "words"
        with pytest.raises(TypeError):
            instance.event_mask = "word"
        assert instance.read_mode == "word"


def test_mode_change_takes_effect_with_the_next_message():
    with quilla60.Instance("One two. Three four.") as instance:
        assert instance.get_message().text == "One two."
        instance.read_mode = "word"
        assert texts(instance) == ["Three", " four."]


def test_reset_drops_the_rest_and_reads_on_from_the_reader():
    pieces = ["First sentence here. Second sentence here.", " Third sentence here."]
    with quilla60.Instance(pieces, event_mask=["word"]) as instance:
        assert instance.get_message().text == "First sentence here."
        instance.reset()
        rest = list(instance)
        assert texts(rest) == [" Third sentence here."]
        # Positions after the reset still point into the caller's text.
        whole = "".join(pieces)
        assert [whole[e.source] for e in rest[0].events if e.kind.name == "word"] == ["Third", "sentence", "here."]


def test_reset_between_texts_does_nothing():
    with quilla60.Instance("One.") as instance:
        instance.reset()
        assert texts(instance) == ["One."]


def test_context_manager_closes_and_handles_are_reused():
    with quilla60.Instance("x") as instance:
        handle = instance.handle
        assert 1 <= handle <= 64 and not instance.closed
        assert "handle" in repr(instance)
    assert instance.closed and "closed" in repr(instance)
    with quilla60.Instance("y") as again:
        assert again.handle == handle


def test_reader_property():
    with quilla60.Instance("Text.") as instance:
        assert instance.reader == "Text."
        pieces = ["One. ", "Two."]
        instance.reader = pieces
        assert instance.reader is pieces
        assert texts(instance) == ["One.", "Two."]


def test_user_dictionary_property_and_callable():
    with quilla60.Instance("Hello world.") as instance:
        instance.user_dictionary = lambda word: "earth" if word == "world" else None
        assert callable(instance.user_dictionary)
        assert texts(instance) == ["Hello earth."]
        instance.user_dictionary = None
        assert texts(instance.read("Hello world.")) == ["Hello world."]
        with pytest.raises(TypeError):
            instance.user_dictionary = 5


def test_spell_mode_in_band_sequences():
    text = b"Spell \x1b\\SPELL=ON\\abc\x1b\\SPELL=OFF\\ done."
    message = list(quilla60.read(text))[0]
    assert [s.meaning for s in message.in_band] == ["spelling toggle", "spelling toggle"]
