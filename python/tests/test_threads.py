"""Eight Python threads, each with its own instances, get what one thread gets."""

import threading

import quilla60
from conftest import in_threads, signature

ESC = "\x1b"
TEXTS = [
    "Dr. Smith left at 5 p.m. on Tuesday. He said yes, and then no. " * 20,
    ("Rate " + ESC + "R7now and " + ESC + "\\MRK=3\\a mark. Pause " + ESC + "P2here. ") * 20,
    "Café crème, naïve façade; £12.50 or €13. The end.\nA new line. " * 20,
    "Ελληνικά → 東京 and “quotes”. Zoë said no. " * 20,
    '<speak>' + '<s>Hello <break time="200ms"/>there <mark name="m"/>friend.</s>' * 20 + '</speak>',
]


def run_one(text):
    """A text read whole, in pieces through a Python reader, and with a callable dictionary."""
    ssml = text.startswith("<speak>")
    whole = signature(quilla60.read(text, event_mask=quilla60.ALL_EVENTS, ssml=ssml))
    pieces = [text[i:i + 37] for i in range(0, len(text), 37)]
    with quilla60.Instance(pieces, event_mask=quilla60.ALL_EVENTS, ssml=ssml) as instance:
        pieced = signature(instance)
    lookup = signature(quilla60.read(text, user_dictionary=lambda w: "Doctor" if w == "Dr." else None, ssml=ssml))
    return whole, pieced, lookup


def test_eight_threads_agree_with_one():
    expected = [run_one(text) for text in TEXTS]
    for whole, pieced, _ in expected:
        assert whole == pieced
    results = in_threads(8, lambda number: [run_one(text) for _ in range(5) for text in TEXTS])
    assert len(results) == 8
    for got in results:
        assert got == expected * 5


def test_threads_sharing_one_instance_are_serialised():
    text = "One sentence here. " * 200
    expected = len(list(quilla60.read(text)))
    with quilla60.Instance(text) as instance:
        counts, errors = [], []

        def worker():
            n = 0
            try:
                for _ in instance:
                    n += 1
            except BaseException as error:
                errors.append(error)
            counts.append(n)

        threads = [threading.Thread(target=worker) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert errors == [] and sum(counts) == expected


def test_closing_while_other_threads_read_never_reaches_another_instance():
    # Threads reading one instance while another closes it get ValueError or their messages;
    # the instances opened meanwhile (which may take the freed handle) read only their own text.
    text = "Shared sentence here. " * 300
    for _ in range(10):
        shared = quilla60.Instance(text)
        outcomes, errors = [], []

        def reader():
            try:
                for message in shared:
                    assert message.text == "Shared sentence here."
                outcomes.append("ended")
            except ValueError:
                outcomes.append("closed")
            except BaseException as error:
                errors.append(error)

        def opener():
            try:
                for _ in range(5):
                    assert [m.text for m in quilla60.read("Own text.")] == ["Own text."]
            except BaseException as error:
                errors.append(error)

        threads = [threading.Thread(target=reader) for _ in range(3)] + [threading.Thread(target=opener)]
        for thread in threads:
            thread.start()
        shared.close()
        for thread in threads:
            thread.join()
        assert errors == []
        assert len(outcomes) == 3
