"""A text of 10 MB reads in bounded memory: messages come one at a time, and the module's
working memory stays small whatever the length of the text."""

import os
import random
import subprocess
import sys
import textwrap

import quilla60

WORDS = ("the quick brown fox jumps over a lazy dog while Dr. Smith of No. 10 reads 3.5 pages "
         "at 9 a.m. and café owners sell crème brûlée for £4").split()


def generate(size, seed=7):
    """Sentences of varied length, with line and paragraph ends now and then."""
    rng = random.Random(seed)
    parts, total = [], 0
    while total < size:
        sentence = " ".join(rng.choice(WORDS) for _ in range(rng.randint(3, 30)))
        sentence = sentence[0].upper() + sentence[1:] + rng.choice([". ", "? ", "! ", ".\n", ".\n\n"])
        parts.append(sentence)
        total += len(sentence)
    return "".join(parts)


def test_ten_megabytes_in_pieces_keep_the_module_small():
    text = generate(10 * 1024 * 1024)
    step = 65536

    def pieces():
        for start in range(0, len(text), step):
            yield text[start:start + step]

    with quilla60.Instance(pieces(), event_mask=["word"]) as instance:
        messages = words = 0
        last_stop = 0
        for message in instance:
            messages += 1
            for event in message.events:
                if event.kind == quilla60.EventKind.word:
                    words += 1
                    assert event.source.start >= last_stop - 64
                    last_stop = event.source.stop
        live, peak = instance._memory()
    assert messages > 100000 and words > 1000000
    assert last_stop > len(text) - 100
    assert peak < 256 * 1024, "the module held %d bytes at most" % peak


def test_ten_megabytes_whole_in_bounded_process_memory():
    # In a fresh interpreter, so that the peak resident size is this run's own.
    program = textwrap.dedent("""
        import resource, sys
        sys.path[:0] = %r
        import quilla60, test_large
        text = test_large.generate(10 * 1024 * 1024)
        before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        count = sum(1 for _ in quilla60.read(text))
        after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        print(count, (after - before) // 1024)
    """ % ([os.path.dirname(__file__)] + sys.path,))
    out = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, check=True).stdout
    count, growth_mb = map(int, out.split())
    assert count > 100000
    # The text's Windows-1252 copy (10 MB) and little else: not the messages.
    assert growth_mb < 40, "resident size grew by %d MB" % growth_mb
