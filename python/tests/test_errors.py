"""Bad arguments of every kind give ValueError or TypeError; refusals of the module give quilla60.Error."""

import gc

import pytest

import quilla60


class Weird:
    pass


@pytest.mark.parametrize("kwargs, error", [
    ({"text": 5}, TypeError),
    ({"text": None}, TypeError),
    ({"text": ["a list"]}, TypeError),
    ({"text": Weird()}, TypeError),
    ({"text": "x", "read_mode": "Sentence"}, ValueError),
    ({"text": "x", "read_mode": ""}, ValueError),
    ({"text": "x", "read_mode": 2}, TypeError),
    ({"text": "x", "read_mode": None}, TypeError),
    ({"text": "x", "event_mask": -1}, ValueError),
    ({"text": "x", "event_mask": 1 << 32}, ValueError),
    ({"text": "x", "event_mask": 10 ** 40}, ValueError),
    ({"text": "x", "event_mask": 1.5}, TypeError),
    ({"text": "x", "event_mask": "word"}, TypeError),
    ({"text": "x", "event_mask": ["nosuchkind"]}, ValueError),
    ({"text": "x", "event_mask": [3]}, TypeError),
    ({"text": "x", "event_mask": True}, TypeError),
    ({"text": "x", "user_dictionary": 7}, TypeError),
    ({"text": "x", "user_dictionary": ["a", "b"]}, TypeError),
    ({"text": "x", "user_dictionary": {1: "a"}}, TypeError),
    ({"text": "x", "user_dictionary": {"a": 1}}, TypeError),
    ({"text": "x", "user_dictionary": {"": "a"}}, ValueError),
    ({"text": "x", "user_dictionary": {"a\0b": "a"}}, ValueError),
    ({"text": "x", "user_dictionary": {"snow": "\u2603"}}, ValueError),
    ({"text": "x", "user_dictionary": {"long": "y" * 513}}, ValueError),
    ({"text": "x", "ssml": "yes"}, TypeError),
    ({"text": "x", "ssml": 1}, TypeError),
])
def test_bad_arguments_of_read(kwargs, error):
    text = kwargs.pop("text")
    with pytest.raises(error):
        quilla60.read(text, **kwargs)


def test_unknown_keyword_and_positional_settings():
    with pytest.raises(TypeError):
        quilla60.read("x", mode="word")
    with pytest.raises(TypeError):
        quilla60.read("x", "word")
    with pytest.raises(TypeError):
        quilla60.read()


@pytest.mark.parametrize("reader, error", [
    (5, TypeError),
    (3.5, TypeError),
    (object(), TypeError),
])
def test_bad_readers_of_instance(reader, error):
    with pytest.raises(error):
        quilla60.Instance(reader)


@pytest.mark.parametrize("pieces, error", [
    ([5], TypeError),
    (["text", b"bytes"], TypeError),
    ([object()], TypeError),
])
def test_bad_pieces_raise_when_read(pieces, error):
    with quilla60.Instance(iter(pieces)) as instance:
        with pytest.raises(error):
            list(instance)


def test_reader_exception_reaches_the_caller_and_keeps_what_was_delivered():
    def pieces():
        yield "First sentence. Second"
        raise KeyError("the reader broke")

    with quilla60.Instance(pieces()) as instance:
        got = []
        with pytest.raises(KeyError):
            for message in instance:
                got.append(message.text)
        # Nothing is lost: what the module delivered in the failed call comes next, and the
        # finished generator then ends the text.
        rest = []
        while True:
            message = instance.get_message()
            if not isinstance(message, quilla60.Message):
                break
            rest.append(message.text)
        assert got + rest == ["First sentence.", "Second"]


def test_dictionary_exception_reaches_the_caller():
    def lookup(word):
        raise ZeroDivisionError(word)

    with pytest.raises(ZeroDivisionError):
        list(quilla60.read("Hello world.", user_dictionary=lookup))


@pytest.mark.parametrize("answer, error", [(3, TypeError), ("\u2603", ValueError), ("z" * 600, ValueError)])
def test_bad_dictionary_answers(answer, error):
    with pytest.raises(error):
        list(quilla60.read("Hello world.", user_dictionary=lambda word: answer))


def test_str_that_is_not_unicode_is_a_value_error():
    with pytest.raises(ValueError):
        quilla60.read("lone \ud800 surrogate")
    with quilla60.Instance(["fine. ", "lone \udfff"]) as instance:
        with pytest.raises(ValueError):
            list(instance)


def test_closed_instance_is_a_value_error():
    instance = quilla60.Instance("Text.")
    instance.close()
    instance.close()
    assert instance.closed and instance.handle == 0
    for call in (instance.get_message, instance.reset, lambda: instance.read_mode,
                 lambda: setattr(instance, "read_mode", "word"), lambda: setattr(instance, "event_mask", 3)):
        with pytest.raises(ValueError):
            call()
    with pytest.raises(ValueError):
        next(instance)


def test_sixty_fifth_instance_is_refused_by_the_module():
    gc.collect()
    opened = []
    try:
        with pytest.raises(quilla60.Error) as refused:
            for _ in range(65):
                opened.append(quilla60.Instance("x"))
        assert refused.value.status == quilla60.Status.OPEN
        assert len(opened) <= 64
        opened.pop().close()
        opened.append(quilla60.Instance("x"))  # a handle is free again
    finally:
        for instance in opened:
            instance.close()


def test_dictionary_change_while_a_text_is_in_progress_is_refused():
    with quilla60.Instance("One. Two. Three.") as instance:
        assert instance.get_message().text == "One."
        with pytest.raises(quilla60.Error) as refused:
            instance.user_dictionary = {"Two": "Deux"}
        assert refused.value.status == quilla60.Status.BUSY
        assert instance.user_dictionary is None
        assert [m.text for m in instance] == ["Two.", "Three."]
        # Between texts the change is taken.
        instance.user_dictionary = {"Two": "Deux"}
        assert [m.text for m in instance.read("One. Two.")] == ["One.", "Deux."]


def test_calling_back_into_quilla60_from_a_reader_is_a_runtime_error():
    other = quilla60.Instance("Other.")

    def pieces():
        other.get_message()
        yield "never"

    try:
        with quilla60.Instance(pieces()) as instance:
            with pytest.raises(RuntimeError):
                list(instance)
    finally:
        other.close()


def test_error_carries_status():
    error = quilla60.Error("refused", -7)
    assert error.status is quilla60.Status.BUSY and str(error) == "refused"
    assert isinstance(error, Exception)


def _uninitialised(cls):
    return cls.__new__(cls)


@pytest.mark.parametrize("call", [
    lambda: _uninitialised(quilla60.Instance).get_message(),
    lambda: next(_uninitialised(quilla60.Instance)),
    lambda: _uninitialised(quilla60.Instance).close(),
    lambda: _uninitialised(quilla60.Instance).read_mode,
    lambda: setattr(_uninitialised(quilla60.Instance), "reader", "x"),
    lambda: repr(_uninitialised(quilla60.Instance)),
    lambda: quilla60.Message(),
    lambda: quilla60.Event(),
    lambda: quilla60.InBand(),
    lambda: _uninitialised(quilla60.Message).text,
    lambda: _uninitialised(quilla60.Message).events,
    lambda: _uninitialised(quilla60.Message) == _uninitialised(quilla60.Message),
    lambda: _uninitialised(quilla60.Event).kind,
    lambda: _uninitialised(quilla60.Event).source,
    lambda: _uninitialised(quilla60.InBand).meaning,
    lambda: quilla60.Message.text.fget(3),
    lambda: quilla60._quilla60._Instance.get_message(5),
    lambda: quilla60._quilla60._Instance(1, 2, 3, 4),
])
def test_objects_never_initialised_raise_type_error(call):
    with pytest.raises(TypeError):
        call()


def test_subclass_must_initialise_its_instance():
    class Forgetful(quilla60.Instance):
        def __init__(self):
            pass

    with pytest.raises(TypeError):
        Forgetful()


def test_abandoned_reads_give_their_instances_back():
    for _ in range(200):
        assert next(quilla60.read("First. Second.")).text == "First."
    unstarted = [quilla60.read("Never read.") for _ in range(10)]
    del unstarted
    gc.collect()
    with quilla60.Instance("Still room.") as instance:
        assert [m.text for m in instance] == ["Still room."]
